// The header of an event file as typed fields, decoded once from the stored bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <kvo/layout.h>

namespace kvo {

struct Date {
    std::int32_t year;  // in full, as stored (1960 to 2010 in a valid file)
    std::int32_t month;
    std::int32_t day;
};

// A time of day as stored: no field is checked against a real clock (hour 24, second 60 and
// negative values pass a file's checks).
struct ClockTime {
    std::int32_t hour, minute, second, tenths;
};

// What the header report shows, field by field. An absent value is one the report shows as
// "?"; a version 2 header has none of the version 3 fields.
struct Header {
    std::int16_t version;                     // 2 or 3
    Date start_date;
    ClockTime start_time;
    ClockTime end_time;                       // as stored, without the wrap past midnight
    std::int32_t sample_count;
    std::int32_t duration_seconds;            // whole seconds from start to end (the rate's divisor)
    std::optional<double> sampling_rate;      // sample_count / duration_seconds; absent when 0 s
    std::string comment;                      // decoded, trailing blanks removed; may be empty
    std::int16_t ad_base;
    std::optional<std::int16_t> ad_bits;      // absent when 0 or version 2
    std::int16_t data_minimum;
    std::int16_t data_maximum;
    std::string sensor_location;              // may be empty
    double sensor_latitude;                   // degrees
    double sensor_longitude;
    unsigned char sensor_orientation;         // the stored byte, 0 included
    std::optional<double> event_latitude;     // absent when not given (or version 2)
    std::optional<double> event_longitude;    // present exactly when event_latitude is
    std::optional<ClockTime> event_time;      // hour, minute, second, tenths; absent when not shown
    std::string magnitude_type;               // decoded text, as the report prints it; empty in
                                              // version 2
    std::optional<std::int16_t> magnitude_tenths;  // absent when 0 or version 2
    std::optional<std::int16_t> depth_tenths;      // absent when 0 or version 2
};

// Turns a validated prefix and header into typed fields. No I/O, no failure.
Header decode_header(const FilePrefix& prefix, const EventHeader& header, std::int32_t sample_count);

}  // namespace kvo
