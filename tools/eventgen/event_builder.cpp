/*
 * Builds event files in memory as a prefix, a header and sample data, which file_bytes joins in
 * that order and write_file stores. The put overloads are picked by the type of the field, and
 * each writes that type's encoding at the field's offset. The count in the header and the data are
 * set separately, so a caller can make them agree or disagree. example_event starts from
 * valid_event, then adds a synthetic seismogram and a fuller header.
 */
#include "event_builder.h"

#include <algorithm>
#include <fstream>

namespace kvo::eventgen {
namespace {

// Low byte first whatever the host's own order: 0x1234 is stored as 34 12.
void put_le16(unsigned char* bytes, std::uint16_t value) {
    bytes[0] = static_cast<unsigned char>(value & 0xFFu);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

// A small deterministic generator (xorshift32) so that files are the same on every host.
std::uint32_t next_random(std::uint32_t& state) {
    // The state must not be 0, since every step would then give 0 again.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Roughly normal noise from the sum of four uniform values, in [-2, 2).
double noise(std::uint32_t& state) {
    double sum = 0.0;
    // Dropping 8 bits leaves 24, and 16777216 is 2 to the 24th, so each term lies in [0, 1) and is
    // exact in a double.
    for (int i = 0; i < 4; ++i) sum += static_cast<double>(next_random(state) >> 8) / 16777216.0;
    return sum - 2.0;
}

// One damped resonance, y[n] = a*y[n-1] - b*y[n-2] + x[n]: only additions and multiplications,
// so the result is the same wherever IEEE doubles are.
struct Resonator {
    // With a*a below 4*b the output oscillates, and with b below 1 it dies away by a factor of
    // sqrt(b) per step, about 0.9975 for b = 0.995.
    double a;
    double b;
    double y1 = 0.0;
    double y2 = 0.0;
    double step(double x) {
        const double y = a * y1 - b * y2 + x;
        // The older value has to move on before y1 is overwritten.
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace

std::vector<std::int16_t> ramp(std::int32_t count, std::int32_t first) {
    std::vector<std::int16_t> samples;
    for (std::int32_t i = 0; i < count; ++i) {
        // Going through 16 unsigned bits makes the ramp wrap: from 32767 the next sample is
        // -32768.
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(first + i)));
    }
    return samples;
}

// The span is fixed at 10:00:00 to 10:00:10 whatever the count, and the samples are all zero. A
// negative count is still written to the file's count fields but gets no data; without the max it
// would turn into a huge size.
EventImage valid_event(std::int16_t version, std::int32_t sample_count) {
    using namespace header_field;
    EventImage image{};
    image.prefix.bytes[0] = prefix_marker;
    put(image, header_version, version);
    put(image, start_year, 2005);
    put(image, start_month, 3);
    put(image, start_day, 14);
    put(image, start_hour, 10);
    put(image, end_hour, 10);
    put(image, end_second, 10);
    set_sample_count(image, sample_count);
    image.data.assign(static_cast<std::size_t>(std::max(sample_count, 0)) * sample_size, 0);
    return image;
}

void put(EventImage& image, ByteField field, std::uint8_t value) {
    image.header.bytes[field.offset] = value;
}

void put(EventImage& image, SignedByteField field, std::int8_t value) {
    image.header.bytes[field.offset] = static_cast<unsigned char>(value);
}

// Negative values are stored in two's complement: -120 becomes 88 FF.
void put(EventImage& image, Int16Field field, std::int16_t value) {
    put_le16(image.header.bytes.data() + field.offset, static_cast<std::uint16_t>(value));
}

void put(EventImage& image, Uint16Field field, std::uint16_t value) {
    put_le16(image.header.bytes.data() + field.offset, value);
}

void put_span(EventImage& image, StoredClock start, StoredClock end) {
    using namespace header_field;
    put(image, start_hour, start.hour);
    put(image, start_minute, start.minute);
    put(image, start_second, start.second);
    put(image, start_tenths, start.tenths);
    put(image, end_hour, end.hour);
    put(image, end_minute, end.minute);
    put(image, end_second, end.second);
    put(image, end_tenths, end.tenths);
}

// The two halves are separate 16-bit integers, the second two bytes after the first: {-120, 374}
// is stored as 88 FF 76 01.
void put(EventImage& image, CoordinatePairField field, CoordinatePair value) {
    put(image, Int16Field{field.offset}, value.whole);
    put(image, Int16Field{field.offset + 2}, value.thousandths);
}

// Each character takes the low byte of its own word, so "ML" gives 4D 00 4C 00. Short text is
// filled up with zeros; long text is cut at the field's size, with no terminator.
void put(EventImage& image, WordTextField field, const std::string& text) {
    for (std::size_t i = 0; i < field.chars; ++i) {
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        put_le16(image.header.bytes.data() + field.offset + 2 * i, c);
    }
}

void put(EventImage& image, SwappedTextField field, const std::string& text) {
    for (std::size_t i = 0; i < field.bytes; ++i) {
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        // The xor swaps the two bytes of each pair: "ABC" in a four-byte field is stored as 42 41
        // 00 43. The field's size must be even, or the last character would land one byte beyond
        // it.
        image.header.bytes[field.offset + (i ^ 1u)] = c;
    }
}

void put_long_sample_count(EventImage& image, std::int32_t count) {
    const auto value = static_cast<std::uint32_t>(count);
    for (std::size_t i = 0; i < 4; ++i) {
        image.prefix.bytes[prefix_field::long_sample_count.offset + i] =
            static_cast<unsigned char>(value >> (8 * i));
    }
}

// The bound keeps the biased count below long_count_follows, so a short count cannot be mistaken
// for that marker. Larger and negative counts go to the prefix, -1 as FF FF FF FF. The short form
// clears the prefix count, so no earlier long count lingers. The sample data is not touched.
void set_sample_count(EventImage& image, std::int32_t count) {
    if (count >= 0 && count < long_count_follows - short_count_bias) {
        put(image, header_field::short_sample_count,
            static_cast<std::uint16_t>(count + short_count_bias));
        put_long_sample_count(image, 0);
    } else {
        put(image, header_field::short_sample_count, long_count_follows);
        put_long_sample_count(image, count);
    }
}

// Replaces the data only; the stored count changes through set_sample_count.
void set_samples(EventImage& image, const std::vector<std::int16_t>& samples) {
    image.data.assign(samples.size() * sample_size, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        put_le16(image.data.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
    }
}

std::vector<unsigned char> file_bytes(const EventImage& image) {
    std::vector<unsigned char> bytes(image.prefix.bytes.begin(), image.prefix.bytes.end());
    bytes.insert(bytes.end(), image.header.bytes.begin(), image.header.bytes.end());
    bytes.insert(bytes.end(), image.data.begin(), image.data.end());
    return bytes;
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the state returned below also covers a write that fails only
    // at that point, as well as a failed open.
    file.close();
    return static_cast<bool>(file);
}

std::vector<std::int16_t> synthetic_seismogram(std::int32_t sample_count, std::uint32_t seed) {
    // A seed of 0 would lock the generator at 0, so a fixed nonzero state replaces it.
    std::uint32_t state = seed == 0 ? 0x9E3779B9u : seed;
    // Resonances near 1.5 Hz (P) and 0.8 Hz (S) at 100 samples per second, slowly damped.
    Resonator p_wave{1.9731, 0.9950};
    Resonator s_wave{1.9911, 0.9970};
    // For 4000 samples the kicks start at 1000 and 2000 and last 20 and 40 samples; after that the
    // resonators ring on by themselves.
    const std::int32_t p_arrival = sample_count / 4;
    const std::int32_t s_arrival = sample_count / 2;
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(std::max(sample_count, 0)));
    for (std::int32_t n = 0; n < sample_count; ++n) {
        // Every noise call advances the shared state, so the order of these draws is part of the
        // result: changing it changes the file for a given seed.
        const double p_kick = (n >= p_arrival && n < p_arrival + 20) ? 40.0 * noise(state) : 0.0;
        const double s_kick = (n >= s_arrival && n < s_arrival + 40) ? 60.0 * noise(state) : 0.0;
        const double value = 30.0 * noise(state) + p_wave.step(p_kick) + s_wave.step(s_kick);
        // Clipping comes before the cast because converting a double outside the 16-bit range is
        // undefined.
        const double clipped = std::min(32767.0, std::max(-32768.0, value));
        samples.push_back(static_cast<std::int16_t>(clipped));
    }
    return samples;
}

// Needs at least one sample, because the minimum and maximum are read through iterators that point
// at nothing when the data is empty.
EventImage example_event(std::int32_t sample_count, std::uint32_t seed) {
    using namespace header_field;
    EventImage image = valid_event(3, sample_count);
    const std::vector<std::int16_t> samples = synthetic_seismogram(sample_count, seed);
    set_samples(image, samples);
    // A 100-per-second recording that starts at 10:21:30.0; the P arrival is the event time.
    const std::int32_t start = (10 * 60 + 21) * 60 + 30;
    const std::int32_t end = start + sample_count / 100;
    // A quarter of the samples at 100 per second is sample_count / 400 seconds. With 4000 samples
    // the event falls at 10:21:40 and the end at 10:22:10.
    const std::int32_t event = start + sample_count / 400;
    const auto field16 = [](std::int32_t value) { return static_cast<std::int16_t>(value); };
    put(image, start_year, 2004);
    put(image, start_month, 9);
    put(image, start_day, 28);
    put(image, start_hour, 10);
    put(image, start_minute, 21);
    put(image, start_second, 30);
    // The hour wraps at midnight, while the header's date stays that of the start.
    put(image, end_hour, field16(end / 3600 % 24));
    put(image, end_minute, field16(end / 60 % 60));
    put(image, end_second, field16(end % 60));
    put(image, ad_base, 0);
    put(image, ad_bits, 16);
    put(image, data_minimum, *std::min_element(samples.begin(), samples.end()));
    put(image, data_maximum, *std::max_element(samples.begin(), samples.end()));
    put(image, sensor_orientation, 'Z');
    put(image, sensor_latitude, {35, 815});
    put(image, sensor_longitude, {-120, 374});
    put(image, sensor_location, "PARKFIELD VINE");
    put(image, comment_v3, "Synthetic test event made by make_event_file");
    put(image, event_time_flag, 0);
    put(image, event_time_kind, 'U');
    put(image, event_hour, static_cast<std::int8_t>(event / 3600 % 24));
    put(image, event_minute, field16(event / 60 % 60));
    put(image, event_second, field16(event % 60));
    put(image, event_tenths, 3);
    put(image, magnitude_type, "ML");
    put(image, magnitude_tenths, 60);
    put(image, depth_tenths, 79);
    put(image, event_latitude, {35, 818});
    put(image, event_longitude, {-120, 366});
    return image;
}

}  // namespace kvo::eventgen
