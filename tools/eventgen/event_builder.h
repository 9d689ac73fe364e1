// Builds event files byte by byte for the tests, the examples and the benchmark.
//
// An EventImage is the prefix, the header and the data block as they will be stored. It starts
// from a valid file; tests then change single fields (or raw bytes) to make the case they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <kvo/layout.h>

namespace kvo::eventgen {

struct EventImage {
    FilePrefix prefix;
    EventHeader header;
    std::vector<unsigned char> data;  // the bytes after the header, samples and any extra byte
};

// A valid file: version 2 or 3, recorded 2005-03-14 from 10:00:00.0 to 10:00:10.0, with
// `sample_count` zero samples (stored in the short count when it fits, else the long one).
EventImage valid_event(std::int16_t version, std::int32_t sample_count);

void put(EventImage& image, ByteField field, std::uint8_t value);
void put(EventImage& image, SignedByteField field, std::int8_t value);
void put(EventImage& image, Int16Field field, std::int16_t value);
void put(EventImage& image, Uint16Field field, std::uint16_t value);
void put(EventImage& image, CoordinatePairField field, CoordinatePair value);
void put(EventImage& image, WordTextField field, const std::string& text);
void put(EventImage& image, SwappedTextField field, const std::string& text);
void put_long_sample_count(EventImage& image, std::int32_t count);

// The start's and the end's time of day, as stored (hour, minute, second, tenths).
struct StoredClock {
    std::int16_t hour, minute, second, tenths;
};
void put_span(EventImage& image, StoredClock start, StoredClock end);

// Stores the count the way a recorder does: short form below 65435, long form above.
void set_sample_count(EventImage& image, std::int32_t count);

// `count` samples counting up from `first`, each taken as an int16 (32767 is followed by -32768).
std::vector<std::int16_t> ramp(std::int32_t count, std::int32_t first);

// Replaces the data block with these samples, little-endian.
void set_samples(EventImage& image, const std::vector<std::int16_t>& samples);

// The whole file as stored.
std::vector<unsigned char> file_bytes(const EventImage& image);

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes);

// A plausible seismogram: background noise, then a P and a stronger S arrival that ring down.
// Deterministic on every host for the same arguments.
std::vector<std::int16_t> synthetic_seismogram(std::int32_t sample_count, std::uint32_t seed);

// The example event: version 3 with a comment, sensor location, event time and magnitude.
EventImage example_event(std::int32_t sample_count, std::uint32_t seed);

}  // namespace kvo::eventgen
