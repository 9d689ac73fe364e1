// The typed header: every field the report shows, decoded from the stored bytes.
#include <kvo/header.h>

#include "header_decoders.h"
#include "header_times.h"

namespace kvo {
namespace {

using namespace header_field;

// A version 3 field that stores 0 for "not given"; absent in a version 2 header, whose bytes
// there are comment.
std::optional<std::int16_t> given_version3_value(const EventHeader& header, Int16Field field) {
    // The version is tested before the value, since comment bytes read as a number could be
    // anything.
    if (!is_version3(header)) return std::nullopt;
    const std::int16_t value = field_value(header, field);
    if (value == 0) return std::nullopt;
    return value;
}

// Takes the four stored values as they are, without a range check; date_times later finds out
// through dated whether they make a real time.
ClockTime clock_time(const EventHeader& header, Int16Field hour, Int16Field minute,
                     Int16Field second, Int16Field tenths) {
    return {field_value(header, hour), field_value(header, minute), field_value(header, second),
            field_value(header, tenths)};
}

// The event position counts as given when any of its four words is nonzero.
bool event_position_given(const EventHeader& header) {
    // Read before the version is known to be 3; for version 2 these are not coordinates, and the
    // test below then discards them.
    const CoordinatePair latitude = field_value(header, event_latitude);
    const CoordinatePair longitude = field_value(header, event_longitude);
    return is_version3(header) && (latitude.whole != 0 || latitude.thousandths != 0 ||
                                   longitude.whole != 0 || longitude.thousandths != 0);
}

// Needs both the flag and the kind: an event time of another kind is treated as absent.
bool event_time_shown(const EventHeader& header) {
    return is_version3(header) && field_value(header, event_time_flag) != no_event_time &&
           field_value(header, event_time_kind) == event_time_kind_shown;
}

// The event time's day: the one that puts it nearest the start.
UtcTime nearest_the_start(const UtcTime& start, const UtcTime& on_start_day) {
    // In tenths of a second, the unit of tenths_between: 432000.
    constexpr std::int64_t half_day = 12 * 60 * 60 * 10;
    const std::int64_t after = tenths_between(start, on_start_day);
    // A start at 00:00:05 and an event at 23:59:58 lie 863930 tenths apart on the same day, more
    // than half a day, so the event belongs to the day before, 7 s ahead of the start.
    if (after > half_day) return previous_day(on_start_day);
    // The equal sign settles an exact tie: an event 12 hours from the start is placed after it,
    // never before.
    if (after <= -half_day) return next_day(on_start_day);
    return on_start_day;
}

// Turns the stored clock times into full times. Only the start has a stored date, so the end and
// the event take their day from it.
void date_times(Header& decoded) {
    decoded.start_utc = dated(decoded.start_date, decoded.start_time);
    // Without a real start there is no day to count from, so the end and event stay undated as
    // well.
    if (!decoded.start_utc) return;
    const UtcTime& start = *decoded.start_utc;
    const Date start_day{start.year, start.month, start.day};
    // An end that is no real time leaves only end_utc empty; the event is still dated.
    if (const std::optional<UtcTime> end = dated(start_day, decoded.end_time)) {
        // The end is dated on the start's day first and moved on by one when the recording ran
        // past midnight.
        const bool next = ends_next_day(decoded.start_time, decoded.end_time);
        decoded.end_utc = next ? next_day(*end) : *end;
    }
    if (decoded.event_time) {
        if (const std::optional<UtcTime> event = dated(start_day, *decoded.event_time)) {
            decoded.event_utc = nearest_the_start(start, *event);
        }
    }
}

}  // namespace

// Decodes every field once, for version 2 and version 3 headers alike; what only version 3 stores
// is left empty for version 2. Times that are not real do not fail the decoding: the clock values
// are kept as stored and their dated forms stay empty.
Header decode_header(const FilePrefix& /*prefix*/, const EventHeader& header,
                     std::int32_t sample_count) {
    const bool version3 = is_version3(header);
    Header decoded{};
    decoded.version = field_value(header, header_version);
    decoded.start_date = {field_value(header, start_year), field_value(header, start_month),
                          field_value(header, start_day)};
    decoded.start_time = clock_time(header, start_hour, start_minute, start_second, start_tenths);
    decoded.end_time = clock_time(header, end_hour, end_minute, end_second, end_tenths);
    decoded.sample_count = sample_count;
    decoded.duration_seconds = duration_seconds(header);
    // The export divides by this span to get the rate, and refuses it there when it is zero or
    // negative.
    decoded.duration_tenths = duration_tenths(header);
    decoded.sampling_rate = sample_rate(header, sample_count);
    // The two versions keep the comment in different fields, and version 3 uses part of the older
    // one's bytes for its added fields.
    decoded.comment = version3 ? decode_text(header, comment_v3) : decode_text(header, comment_v2);
    decoded.ad_base = field_value(header, ad_base);
    decoded.ad_bits = given_version3_value(header, ad_bits);
    decoded.data_minimum = field_value(header, data_minimum);
    decoded.data_maximum = field_value(header, data_maximum);
    decoded.sensor_location = decode_text(header, sensor_location);
    decoded.sensor_latitude = coordinate_to_degrees(field_value(header, sensor_latitude));
    decoded.sensor_longitude = coordinate_to_degrees(field_value(header, sensor_longitude));
    decoded.sensor_orientation = field_value(header, sensor_orientation);
    // Latitude and longitude are set together, so a position with one coordinate at 0 still counts
    // as given.
    if (event_position_given(header)) {
        decoded.event_latitude = coordinate_to_degrees(field_value(header, event_latitude));
        decoded.event_longitude = coordinate_to_degrees(field_value(header, event_longitude));
    }
    if (event_time_shown(header)) {
        decoded.event_time = ClockTime{field_value(header, event_hour),
                                       field_value(header, event_minute),
                                       field_value(header, event_second),
                                       field_value(header, event_tenths)};
    }
    if (version3) decoded.magnitude_type = decode_text(header, magnitude_type);
    decoded.magnitude_tenths = given_version3_value(header, magnitude_tenths);
    decoded.depth_tenths = given_version3_value(header, depth_tenths);
    // Must come after the start date and all clock times are decoded, since it reads them from the
    // result.
    date_times(decoded);
    return decoded;
}

}  // namespace kvo
