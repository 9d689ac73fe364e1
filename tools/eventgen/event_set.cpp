#include "event_set.h"

namespace kvo::eventgen {
namespace {

using namespace header_field;

// Version 2: a word-text comment that covers the bytes where a version 3 header keeps its
// A/D bits, event time and magnitude, and a recording that runs past midnight.
EventImage v2_past_midnight() {
    EventImage image = example_event(3000, 11);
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
    EventImage image = valid_event(2, 100);
    put(image, start_hour, -1);
    put(image, start_tenths, -3);
    put(image, end_hour, 0);
    put(image, end_minute, 0);
    put(image, end_second, 3);
    put(image, sensor_orientation, 0);
    put(image, ad_base, -2048);
    set_samples(image, {-32768, 32767, -1, 0, 1, 255, 256, -256, 12345, -12345});
    return image;
}

// Version 3 with a long sample count (past the short form's reach) and full-scale samples.
EventImage v3_long_count() {
    EventImage image = example_event(200000, 3);
    std::vector<std::int16_t> samples = synthetic_seismogram(200000, 3);
    for (std::size_t i = 0; i < samples.size(); i += 997) {
        samples[i] = (i / 997) % 2 == 0 ? std::int16_t{-32768} : std::int16_t{32767};
    }
    set_samples(image, samples);
    put(image, end_minute, 55);
    put(image, end_second, 7);
    return image;
}

// Version 3 with nothing optional given: no event time, position, magnitude, depth or bits.
EventImage v3_nothing_given() {
    EventImage image = example_event(1000, 5);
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
    EventImage image = example_event(1000, 9);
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
    EventImage image = example_event(500, 13);
    put(image, end_hour, 10);
    put(image, end_minute, 21);
    put(image, end_second, 30);
    put(image, end_tenths, 9);
    image.data.resize(321 * 2 + 1);
    return image;
}

// Version 3 with a slow rate: 382 samples over 10948 whole seconds (3 h 2 min 28 s), a rate
// whose decimal form never ends.
EventImage v3_slow_rate() {
    EventImage image = example_event(382, 17);
    put(image, start_tenths, 7);
    put(image, end_hour, 13);
    put(image, end_minute, 23);
    put(image, end_second, 58);
    put(image, end_tenths, 7);
    put(image, sensor_orientation, 'E');
    return image;
}

// A header that fails the year test: only the message is printed.
EventImage v3_invalid_year() {
    EventImage image = example_event(200, 1);
    put(image, start_year, 2011);
    return image;
}

}  // namespace

EventImage full_v3_event() {
    EventImage image = valid_event(3, 100);
    set_samples(image, ramp(100, -50));
    put(image, start_year, 1999);
    put(image, start_month, 12);
    put(image, start_day, 31);
    put(image, start_hour, 23);
    put(image, start_minute, 59);
    put(image, start_second, 50);
    put(image, start_tenths, 5);
    put(image, end_hour, 0);
    put(image, end_minute, 0);
    put(image, end_second, 10);
    put(image, end_tenths, 7);
    put(image, ad_base, 2048);
    put(image, ad_bits, 12);
    put(image, data_minimum, -50);
    put(image, data_maximum, 49);
    put(image, sensor_orientation, 'N');
    put(image, sensor_latitude, {37, 456});
    put(image, sensor_longitude, {-122, 250});
    put(image, sensor_location, "Station 7  ");
    put(image, comment_v3, "Aftershock, clear P onset");
    put(image, event_time_flag, 0);
    put(image, event_time_kind, 'U');
    put(image, event_hour, 23);
    put(image, event_minute, 59);
    put(image, event_second, 55);
    put(image, event_tenths, 2);
    put(image, magnitude_type, "Mw");
    put(image, magnitude_tenths, 45);
    put(image, depth_tenths, 120);
    put(image, event_latitude, {0, -500});
    put(image, event_longitude, {37, -456});
    return image;
}

EventImage plain_v2_event() {
    EventImage image = valid_event(2, 100);
    set_samples(image, ramp(100, -50));
    put(image, start_year, 2005);
    put(image, start_month, 3);
    put(image, start_day, 4);
    put(image, start_hour, 8);
    put(image, start_minute, 5);
    put(image, start_second, 0);
    put(image, end_hour, 8);
    put(image, end_minute, 5);
    put(image, end_second, 8);
    put(image, ad_base, -1);
    put(image, sensor_orientation, 'Z');
    put(image, sensor_latitude, {-33, 5});
    put(image, sensor_longitude, {151, 209});
    put(image, sensor_location, "Vault B");
    put(image, comment_v2, "Old recorder, version 2");
    // Bytes that are version 3 fields elsewhere must not show in a version 2 report.
    put(image, event_time_flag, 0);
    put(image, event_minute, 1);
    return image;
}

std::vector<NamedEvent> comparison_set() {
    return {
        {"v2_past_midnight.kvo", v2_past_midnight()},
        {"v2_empty_texts.kvo", v2_empty_texts()},
        {"v3_long_count.kvo", v3_long_count()},
        {"v3_nothing_given.kvo", v3_nothing_given()},
        {"v3_rounded_rate.kvo", v3_rounded_rate()},
        {"v3_slow_rate.kvo", v3_slow_rate()},
        {"v3_zero_duration_short_data.kvo", v3_zero_duration_short_data()},
        {"v3_invalid_year.kvo", v3_invalid_year()},
    };
}

}  // namespace kvo::eventgen
