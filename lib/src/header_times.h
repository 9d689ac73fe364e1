// The header's times of day and dates: the clock check, the tenths-of-day sum, the day an end
// or event time falls on, for decode_header, the rate and the SAC writer.
#pragma once

#include <cstdint>
#include <optional>

#include <kvo/header.h>

namespace kvo {

// True when the stored values are a real time of day: 00:00:00.0 to 23:59:59.9 (the file's
// checks let hour 24, minute or second 60 and negative values pass).
bool is_clock_time(const ClockTime& time);

// The time of day in tenths of a second, as stored: any int16 fields fit in int32, and an hour
// may be given past 24 for the next day.
std::int32_t tenths_of_day(const ClockTime& time);

// The rule by which the rate is reckoned: the end lies on the day after the start exactly when
// its hour is below the start's (only the hours are compared).
bool ends_next_day(const ClockTime& start, const ClockTime& end);

// A stored date and time as a real UTC time (its day of the year filled), or none when either
// is no real date or time (31 February, month 13, hour 24 ...; a year outside 1 to 9999, which
// only a Header made by hand can hold). Never rolled over.
std::optional<UtcTime> dated(const Date& date, const ClockTime& time);

// The same time of day one day later, and one day earlier.
UtcTime next_day(const UtcTime& time);
UtcTime previous_day(const UtcTime& time);

// Tenths of a second from `from` to `to`, negative when `to` lies before; for years from 1 on.
std::int64_t tenths_between(const UtcTime& from, const UtcTime& to);

}  // namespace kvo
