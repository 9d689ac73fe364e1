/*
 * Turns stored dates and clock times into calendar times and measures the distance between them in
 * tenths of a second. dated is the way in: it refuses what is no real date or time and fills in
 * the day of the year, which next_day and previous_day keep in step and tenths_between relies on.
 * Distances come from counting both times from one origin, so month ends and leap days need no
 * special case there.
 */
#include "header_times.h"

namespace kvo {
namespace {

// 64 bits because the counts built on it reach about 3 * 10^12 by the year 9999.
constexpr std::int64_t tenths_per_day = 24 * 60 * 60 * 10;

bool is_leap_year(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// For a month of 1 to 12 only.
std::int32_t days_in_month(std::int32_t year, std::int32_t month) {
    static constexpr std::int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// 1 March 2024 gives 1 + 31 + 29 = 61.
std::int32_t day_of_year(std::int32_t year, std::int32_t month, std::int32_t day) {
    for (std::int32_t earlier = 1; earlier < month; ++earlier) {
        day += days_in_month(year, earlier);
    }
    return day;
}

// Days from 0001-01-01 (day 1) of the proleptic Gregorian calendar, for years from 1 on.
std::int64_t day_number(const UtcTime& time) {
    // The quotients count the leap days of the full years before: for 2024, 505 - 20 + 5 = 490.
    // The month and day are not read, only day_of_year.
    const std::int64_t years_before = time.year - 1;
    return years_before * 365 + years_before / 4 - years_before / 100 + years_before / 400 +
           time.day_of_year;
}

std::int64_t tenths_since_year_one(const UtcTime& time) {
    return day_number(time) * tenths_per_day +
           tenths_of_day({time.hour, time.minute, time.second, time.tenths});
}

}  // namespace

bool is_clock_time(const ClockTime& t) {
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
           t.second <= 59 && t.tenths >= 0 && t.tenths <= 9;
}

std::int32_t tenths_of_day(const ClockTime& t) {
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 10 + t.tenths;
}

bool ends_next_day(const ClockTime& start, const ClockTime& end) {
    return start.hour > end.hour;
}

std::optional<UtcTime> dated(const Date& date, const ClockTime& time) {
    // The month is tested before days_in_month is called, since its table has only twelve entries.
    const bool real_date = date.year >= 1 && date.year <= 9999 && date.month >= 1 &&
                           date.month <= 12 && date.day >= 1 &&
                           date.day <= days_in_month(date.year, date.month);
    if (!real_date || !is_clock_time(time)) return std::nullopt;
    return UtcTime{date.year, date.month, date.day, day_of_year(date.year, date.month, date.day),
                   time.hour, time.minute, time.second, time.tenths};
}

UtcTime next_day(const UtcTime& time) {
    UtcTime next = time;
    ++next.day;
    ++next.day_of_year;
    if (next.day > days_in_month(next.year, next.month)) {
        next.day = 1;
        // Only the turn of the year resets day_of_year; a new month just counts on, as from 59 to
        // 60 after 28 February 2023.
        if (++next.month > 12) {
            next.month = 1;
            next.day_of_year = 1;
            ++next.year;
        }
    }
    return next;
}

UtcTime previous_day(const UtcTime& time) {
    UtcTime previous = time;
    --previous.day;
    --previous.day_of_year;
    if (previous.day < 1) {
        // 1 March 2024 becomes 29 February, and 1 January becomes 31 December with day 365 or 366
        // of the year before. The month's length is looked up last, once month and year are final.
        if (--previous.month < 1) {
            previous.month = 12;
            --previous.year;
            previous.day_of_year = day_of_year(previous.year, 12, 31);
        }
        previous.day = days_in_month(previous.year, previous.month);
    }
    return previous;
}

std::int64_t tenths_between(const UtcTime& from, const UtcTime& to) {
    return tenths_since_year_one(to) - tenths_since_year_one(from);
}

}  // namespace kvo
