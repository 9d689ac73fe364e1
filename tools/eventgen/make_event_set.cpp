// Writes a set of varied event files into a folder: make_event_set FOLDER
//
// The set reaches every branch of the reader, the header decoders and the report (both header
// versions, both forms of the sample count, fields given and not given, negative coordinates,
// rates that need rounding, a short data block, an invalid header), so that the dumps of two
// builds of kvo2ascii, on different hosts, can be compared byte for byte.
#include <cstdio>
#include <string>
#include <vector>

#include "event_builder.h"

namespace {

using namespace kvo;
using namespace kvo::header_field;
using kvo::eventgen::EventImage;
using kvo::eventgen::put;

struct NamedEvent {
    const char* name;
    EventImage image;
};

// Version 2: a word-text comment that covers the bytes where a version 3 header keeps its
// A/D bits, event time and magnitude, and a recording that runs past midnight.
EventImage v2_past_midnight() {
    EventImage image = eventgen::example_event(3000, 11);
    put(image, header_version, 2);
    put(image, comment_v2, "Version 2 comment, long enough to run over the v3 fields at 88");
    put(image, start_hour, 23);
    put(image, start_minute, 59);
    put(image, start_second, 50);
    put(image, start_tenths, 5);
    put(image, end_hour, 0);
    put(image, end_minute, 0);
    put(image, end_second, 20);
    put(image, sensor_latitude, {0, -250});
    put(image, sensor_longitude, {0, 7});
    put(image, sensor_orientation, 'N');
    return image;
}

// Version 2 with empty texts, a zero orientation byte and negative times that still pass.
EventImage v2_empty_texts() {
    EventImage image = eventgen::valid_event(2, 100);
    put(image, start_hour, -1);
    put(image, start_tenths, -3);
    put(image, end_hour, 0);
    put(image, end_minute, 0);
    put(image, end_second, 3);
    put(image, sensor_orientation, 0);
    put(image, ad_base, -2048);
    eventgen::set_samples(image, {-32768, 32767, -1, 0, 1, 255, 256, -256, 12345, -12345});
    return image;
}

// Version 3 with a long sample count (past the short form's reach) and full-scale samples.
EventImage v3_long_count() {
    EventImage image = eventgen::example_event(200000, 3);
    std::vector<std::int16_t> samples = eventgen::synthetic_seismogram(200000, 3);
    for (std::size_t i = 0; i < samples.size(); i += 997) {
        samples[i] = (i / 997) % 2 == 0 ? std::int16_t{-32768} : std::int16_t{32767};
    }
    eventgen::set_samples(image, samples);
    put(image, end_minute, 55);
    put(image, end_second, 7);
    return image;
}

// Version 3 with nothing optional given: no event time, position, magnitude, depth or bits.
EventImage v3_nothing_given() {
    EventImage image = eventgen::example_event(1000, 5);
    put(image, event_time_flag, no_event_time);
    put(image, event_latitude, {0, 0});
    put(image, event_longitude, {0, 0});
    put(image, magnitude_tenths, 0);
    put(image, depth_tenths, 0);
    put(image, ad_bits, 0);
    put(image, comment_v3, "");
    put(image, sensor_location, "");
    return image;
}

// Version 3 whose event time is shown only by its kind, with negative tenths and a rate that
// has to be rounded (1000 samples in 3 seconds).
EventImage v3_rounded_rate() {
    EventImage image = eventgen::example_event(1000, 9);
    put(image, start_second, 30);
    put(image, end_minute, 21);
    put(image, end_second, 33);
    put(image, event_time_kind, 'X');
    put(image, magnitude_type, "mb");
    put(image, magnitude_tenths, -5);
    put(image, depth_tenths, -12);
    put(image, event_latitude, {0, -1});
    put(image, event_longitude, {179, 999});
    put(image, comment_v3, "Odd length comment.   ");
    return image;
}

// Version 3 with a duration under one whole second, and a data block that ends in an odd byte
// before the sample count is reached.
EventImage v3_zero_duration_short_data() {
    EventImage image = eventgen::example_event(500, 13);
    put(image, end_hour, 10);
    put(image, end_minute, 21);
    put(image, end_second, 30);
    put(image, end_tenths, 9);
    image.data.resize(321 * 2 + 1);
    return image;
}

// A header that fails the year test: only the message is printed.
EventImage v3_invalid_year() {
    EventImage image = eventgen::example_event(200, 1);
    put(image, start_year, 2011);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_event_set FOLDER\n", stderr);
        return 2;
    }
    const std::vector<NamedEvent> events = {
        {"v2_past_midnight.kvo", v2_past_midnight()},
        {"v2_empty_texts.kvo", v2_empty_texts()},
        {"v3_long_count.kvo", v3_long_count()},
        {"v3_nothing_given.kvo", v3_nothing_given()},
        {"v3_rounded_rate.kvo", v3_rounded_rate()},
        {"v3_zero_duration_short_data.kvo", v3_zero_duration_short_data()},
        {"v3_invalid_year.kvo", v3_invalid_year()},
    };
    for (const NamedEvent& event : events) {
        const std::string path = std::string(argv[1]) + "/" + event.name;
        if (!eventgen::write_file(path, eventgen::file_bytes(event.image))) {
            std::fprintf(stderr, "make_event_set: cannot write %s\n", path.c_str());
            return 1;
        }
        std::puts(event.name);
    }
    return 0;
}
