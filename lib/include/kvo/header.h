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

// A real UTC time (the file names no time zone), to the tenth of a second.
struct UtcTime {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t day_of_year;  // 1..366
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
    std::int32_t tenths;
};

// What the header report shows, field by field. An absent value is one the report shows as
// "?"; a version 2 header has none of the version 3 fields.
struct Header {
    std::int16_t version;                     // 2 or 3
    Date start_date;
    ClockTime start_time;
    ClockTime end_time;                       // as stored, without the wrap past midnight
    std::int32_t sample_count;
    std::int32_t duration_seconds;            // whole seconds from start to end (the report's
                                              // SPS divisor)
    std::int32_t duration_tenths;             // the exact span from start to end, in tenths of a
                                              // second (the exports' rate, export_rate)
    std::optional<double> sampling_rate;      // SPS: sample_count / duration_seconds, as the
                                              // report shows it; absent when 0 s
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

    // The times dated, once for every reader (the module, the SAC writer, the plan): absent
    // where the stored values are no real date or time (hour 24, minute or second 60, a
    // negative value, tenths outside 0 to 9, 31 February), never rolled over.
    std::optional<UtcTime> start_utc;
    // On the start's day, or the next when the end hour is below the start hour: the rule by
    // which duration_seconds and duration_tenths are reckoned (so an end earlier in the start's hour lies before the
    // start). Absent without start_utc.
    std::optional<UtcTime> end_utc;
    // The event's time of day on the day that puts it nearest the start, within 12 hours (an
    // origin minutes before a triggered recording is common); exactly 12 hours before counts
    // as 12 hours after. Absent without event_time or start_utc.
    std::optional<UtcTime> event_utc;
};

// Turns a validated prefix and header into typed fields. No I/O, no failure.
Header decode_header(const FilePrefix& prefix, const EventHeader& header, std::int32_t sample_count);

}  // namespace kvo
