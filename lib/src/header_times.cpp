#include "header_times.h"

namespace kvo {
namespace {

constexpr std::int64_t tenths_per_day = 24 * 60 * 60 * 10;

bool is_leap_year(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// For a month of 1 to 12 only.
std::int32_t days_in_month(std::int32_t year, std::int32_t month) {
    static constexpr std::int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

std::int32_t day_of_year(std::int32_t year, std::int32_t month, std::int32_t day) {
    for (std::int32_t earlier = 1; earlier < month; ++earlier) {
        day += days_in_month(year, earlier);
    }
    return day;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_era_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_era_year;
    return era * 146097 + day_of_era - 719468;
}

Date civil_from_days(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_era_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_era_year + 2) / 153;
    const std::int64_t day = day_of_era_year - (153 * shifted_month + 2) / 5 + 1;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    return {static_cast<std::int32_t>(year_of_era + era * 400 + (month <= 2)),
            static_cast<std::int32_t>(month), static_cast<std::int32_t>(day)};
}

std::int64_t tenths_since_epoch(const UtcTime& time) {
    return days_from_civil(time.year, time.month, time.day) * tenths_per_day +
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
    const bool real_date = date.month >= 1 && date.month <= 12 && date.day >= 1 &&
                           date.day <= days_in_month(date.year, date.month);
    if (!real_date || !is_clock_time(time)) return std::nullopt;
    return UtcTime{date.year, date.month, date.day, day_of_year(date.year, date.month, date.day),
                   time.hour, time.minute, time.second, time.tenths};
}

UtcTime days_later(const UtcTime& time, std::int32_t days) {
    const Date date = civil_from_days(days_from_civil(time.year, time.month, time.day) + days);
    return UtcTime{date.year, date.month, date.day, day_of_year(date.year, date.month, date.day),
                   time.hour, time.minute, time.second, time.tenths};
}

std::int64_t tenths_between(const UtcTime& from, const UtcTime& to) {
    return tenths_since_epoch(to) - tenths_since_epoch(from);
}

}  // namespace kvo
