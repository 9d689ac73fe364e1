/*
 * Checks that decoding an event header gives the right typed values, and that the dates put on its
 * clock times follow fixed rules. The decoding tests take a prepared event image, in some cases
 * overwrite header fields in its bytes, and pass it through decoded, which runs the header check
 * first because decode_header needs the sample count that the check returns. The parameterised
 * rows compare the start, end and event with dates worked out by hand. The calendar functions are
 * then called directly, without an image, and the last test covers the status texts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/param_names.h"

#include <kvo/header.h>
#include <kvo/reader.h>

#include "header_times.h"

#include "test_files.h"

namespace kvo {
namespace {

// The status is checked with EXPECT because gtest's ASSERT macros return without a value and
// cannot be used in a function that returns a Header. A refused header is therefore reported and
// still decoded, so later failures in the same test may only follow from this one.
Header decoded(const eventgen::EventImage& image) {
    const HeaderCheck check = check_event_header(image.prefix, image.header);
    EXPECT_EQ(Status::ok, check.status);
    return decode_header(image.prefix, image.header, check.sample_count);
}

// Compares the fields one by one, so a failure shows which of them differs. Nothing is checked for
// range here: a clock time is expected exactly as stored, even one that no real clock shows.
void expect_clock(const ClockTime& time, std::int32_t hour, std::int32_t minute,
                  std::int32_t second, std::int32_t tenths) {
    EXPECT_EQ(hour, time.hour);
    EXPECT_EQ(minute, time.minute);
    EXPECT_EQ(second, time.second);
    EXPECT_EQ(tenths, time.tenths);
}

// The values behind the report lines of testing::full_v3_report.
TEST(DecodeHeader, TypedFieldsOfAFullVersion3Header) {
    const Header header = decoded(testing::full_v3_event());
    EXPECT_EQ(3, header.version);
    EXPECT_EQ(1999, header.start_date.year);
    EXPECT_EQ(12, header.start_date.month);
    EXPECT_EQ(31, header.start_date.day);
    expect_clock(header.start_time, 23, 59, 50, 5);
    expect_clock(header.end_time, 0, 0, 10, 7);  // as stored, not wrapped past midnight
    EXPECT_EQ(100, header.sample_count);
    // From 23:59:50.5 to 00:00:10.7 is 20.2 s across midnight, and the duration keeps the whole
    // seconds only.
    EXPECT_EQ(20, header.duration_seconds);
    // The rate comes from the whole seconds: 100 samples / 20 s = 5.0, where 20.2 s would give
    // about 4.95.
    EXPECT_EQ(std::optional<double>(5.0), header.sampling_rate);
    EXPECT_EQ("Aftershock, clear P onset", header.comment);
    EXPECT_EQ(2048, header.ad_base);
    EXPECT_EQ(std::optional<std::int16_t>(12), header.ad_bits);
    EXPECT_EQ(-50, header.data_minimum);
    EXPECT_EQ(49, header.data_maximum);
    EXPECT_EQ("Station 7", header.sensor_location);
    // EXPECT_EQ allows no tolerance on doubles, so the decoded value must be the very double the
    // literal gives; a value that had passed through a float would fail.
    EXPECT_EQ(37.456, header.sensor_latitude);
    EXPECT_EQ(-122.25, header.sensor_longitude);
    EXPECT_EQ('N', header.sensor_orientation);
    EXPECT_EQ(std::optional<double>(-0.5), header.event_latitude);
    EXPECT_EQ(std::optional<double>(36.544), header.event_longitude);
    // The ASSERT has to come first, since the next line dereferences the optional.
    ASSERT_TRUE(header.event_time.has_value());
    expect_clock(*header.event_time, 23, 59, 55, 2);
    EXPECT_EQ("Mw", header.magnitude_type);
    EXPECT_EQ(std::optional<std::int16_t>(45), header.magnitude_tenths);
    EXPECT_EQ(std::optional<std::int16_t>(120), header.depth_tenths);
}

// A version 2 header has none of the version 3 values, whatever its bytes there hold.
TEST(DecodeHeader, Version2HasNoVersion3Values) {
    eventgen::EventImage image = testing::plain_v2_event();
    const Header header = decoded(image);
    EXPECT_EQ(2, header.version);
    EXPECT_EQ("Old recorder, version 2", header.comment);
    EXPECT_EQ(8, header.duration_seconds);
    EXPECT_FALSE(header.ad_bits.has_value());
    EXPECT_FALSE(header.event_latitude.has_value());
    EXPECT_FALSE(header.event_longitude.has_value());
    EXPECT_FALSE(header.event_time.has_value());
    // The magnitude type is a plain string, so its absence shows as empty text and not as an empty
    // optional.
    EXPECT_EQ("", header.magnitude_type);
    EXPECT_FALSE(header.magnitude_tenths.has_value());
    EXPECT_FALSE(header.depth_tenths.has_value());
}

// The event hour is a signed byte; a duration under a second has no rate.
TEST(DecodeHeader, SignedEventHourAndNoRateUnderASecond) {
    eventgen::EventImage image = testing::full_v3_event();
    // Read as unsigned, this byte would come back as 255. The hour is kept as stored even though
    // it is no real hour.
    eventgen::put(image, header_field::event_hour, std::int8_t{-1});
    // The image starts at 23:59:50.5, so this end at 23:59:51.4 leaves 0.9 s, which is 0 whole
    // seconds. A rate would then need a division by zero, hence the empty optional expected below.
    eventgen::put(image, header_field::end_hour, 23);
    eventgen::put(image, header_field::end_minute, 59);
    eventgen::put(image, header_field::end_second, 51);
    eventgen::put(image, header_field::end_tenths, 4);
    const Header header = decoded(image);
    ASSERT_TRUE(header.event_time.has_value());
    EXPECT_EQ(-1, header.event_time->hour);
    EXPECT_EQ(0, header.duration_seconds);
    EXPECT_FALSE(header.sampling_rate.has_value());
}

// --- the dated times: the start, the end on its day or the next, the event nearest the start ---

struct DatedCase {
    const char* name;
    std::int16_t year, month, day;
    ClockTime start, end, event;
    // The days the end and the event fall on (their times of day are as stored), or absent.
    std::optional<Date> end_date, event_date;
    // Rows whose start is itself no real date or time set this to false. With no dated start there
    // is nothing to date the end and event from, so those rows also expect none for both.
    bool start_dated = true;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of DatedCase.
// Failures then show the row's name instead of its raw bytes.
void PrintTo(const DatedCase& row, std::ostream* os) { *os << row.name; }

class DatedTimes : public ::testing::TestWithParam<DatedCase> {};

// Checks one dated time against the expected date, where an empty date means that no time may be
// present. The clock is compared as stored, because dating picks the day and leaves the time of
// day alone.
void expect_dated(const std::optional<UtcTime>& time, const std::optional<Date>& date,
                  const ClockTime& clock, const char* what) {
    // Once both are known to be present or absent together, the single test of date below also
    // guards the dereferences of time. A failed ASSERT leaves only this helper, so the caller
    // still checks its other times.
    ASSERT_EQ(date.has_value(), time.has_value()) << what;
    if (!date) return;
    EXPECT_EQ(date->year, time->year) << what;
    EXPECT_EQ(date->month, time->month) << what;
    EXPECT_EQ(date->day, time->day) << what;
    expect_clock({time->hour, time->minute, time->second, time->tenths}, clock.hour,
                 clock.minute, clock.second, clock.tenths);
}

TEST_P(DatedTimes, AreDatedOnceByTheirRules) {
    using namespace header_field;
    const DatedCase& row = GetParam();
    // The full version 3 event is the base because it shows an event time; a version 2 image would
    // have none to date.
    eventgen::EventImage image = testing::full_v3_event();
    eventgen::put(image, start_year, row.year);
    eventgen::put(image, start_month, row.month);
    eventgen::put(image, start_day, row.day);
    // These two arrays and the two value arrays below run in the same order, hour to tenths,
    // because the loop pairs them by index.
    const Int16Field start_fields[] = {start_hour, start_minute, start_second, start_tenths};
    const Int16Field end_fields[] = {end_hour, end_minute, end_second, end_tenths};
    const std::int32_t start[] = {row.start.hour, row.start.minute, row.start.second,
                                  row.start.tenths};
    const std::int32_t end[] = {row.end.hour, row.end.minute, row.end.second, row.end.tenths};
    for (int i = 0; i < 4; ++i) {
        eventgen::put(image, start_fields[i], static_cast<std::int16_t>(start[i]));
        eventgen::put(image, end_fields[i], static_cast<std::int16_t>(end[i]));
    }
    // The event hour is written apart from the others because its field is one signed byte, while
    // the rest are 16-bit.
    eventgen::put(image, event_hour, static_cast<std::int8_t>(row.event.hour));
    eventgen::put(image, event_minute, static_cast<std::int16_t>(row.event.minute));
    eventgen::put(image, event_second, static_cast<std::int16_t>(row.event.second));
    eventgen::put(image, event_tenths, static_cast<std::int16_t>(row.event.tenths));
    const Header header = decoded(image);
    // The start has no date column of its own: when it is dated at all, its date must be the one
    // written into the header.
    expect_dated(header.start_utc, row.start_dated ? std::optional<Date>(Date{row.year, row.month,
                                                                         row.day})
                                              : std::nullopt,
                 row.start, "start");
    expect_dated(header.end_utc, row.end_date, row.end, "end");
    expect_dated(header.event_utc, row.event_date, row.event, "event");
}

constexpr std::optional<Date> none{};

// The end falls on the next day only when its hour is below the start's: 10:30 to 10:10 stays on
// the day, 10:00 to 9:59 moves on. The event takes the day that puts it more than 12 hours before
// the start at no time and at most 12 hours after. With a start at 23:59:50.5, an event at
// 00:00:03.0 is 863875 tenths early on the same day but 125 tenths late on the next, so the next
// day wins. At exactly 12 hours either way, the later day is taken.
INSTANTIATE_TEST_SUITE_P(
    Times, DatedTimes,
    ::testing::Values(
        DatedCase{"event 7 s before the start", 2005, 3, 14, {10, 0, 5, 0}, {10, 1, 5, 0},
                  {9, 59, 58, 0}, Date{2005, 3, 14}, Date{2005, 3, 14}},
        DatedCase{"end and event past midnight and the year", 1999, 12, 31, {23, 59, 50, 5},
                  {0, 0, 10, 7}, {0, 0, 3, 0}, Date{2000, 1, 1}, Date{2000, 1, 1}},
        DatedCase{"event before midnight, start after", 2000, 1, 1, {0, 0, 5, 0},
                  {0, 1, 0, 0}, {23, 59, 58, 0}, Date{2000, 1, 1}, Date{1999, 12, 31}},
        DatedCase{"end on 29 February", 2004, 2, 28, {23, 0, 0, 0}, {1, 0, 0, 0},
                  {23, 30, 0, 0}, Date{2004, 2, 29}, Date{2004, 2, 28}},
        DatedCase{"end on 1 March of a common year, event on 1 March 2000", 2000, 2, 29,
                  {23, 0, 0, 0}, {1, 0, 0, 0}, {0, 30, 0, 0}, Date{2000, 3, 1},
                  Date{2000, 3, 1}},
        DatedCase{"end on 1 March of a common year", 2005, 2, 28, {23, 0, 0, 0},
                  {1, 0, 0, 0}, {22, 0, 0, 0}, Date{2005, 3, 1}, Date{2005, 2, 28}},
        DatedCase{"end earlier in the start's hour lies before it", 2005, 3, 14,
                  {10, 30, 0, 0}, {10, 10, 0, 0}, {10, 10, 0, 0}, Date{2005, 3, 14},
                  Date{2005, 3, 14}},
        DatedCase{"an end hour below the start's wraps a whole day", 2005, 3, 14,
                  {10, 0, 0, 0}, {9, 59, 0, 0}, {9, 59, 0, 0}, Date{2005, 3, 15},
                  Date{2005, 3, 14}},
        DatedCase{"event exactly 12 hours after", 2005, 3, 14, {10, 0, 0, 0}, {10, 1, 0, 0},
                  {22, 0, 0, 0}, Date{2005, 3, 14}, Date{2005, 3, 14}},
        DatedCase{"event a tenth past 12 hours after: the day before", 2005, 3, 14,
                  {10, 0, 0, 0}, {10, 1, 0, 0}, {22, 0, 0, 1}, Date{2005, 3, 14},
                  Date{2005, 3, 13}},
        DatedCase{"event exactly 12 hours before: 12 hours after", 2005, 3, 14,
                  {12, 0, 0, 0}, {12, 1, 0, 0}, {0, 0, 0, 0}, Date{2005, 3, 14},
                  Date{2005, 3, 15}},
        DatedCase{"event a tenth under 12 hours before", 2005, 3, 14, {12, 0, 0, 0},
                  {12, 1, 0, 0}, {0, 0, 0, 1}, Date{2005, 3, 14}, Date{2005, 3, 14}},
        DatedCase{"end hour 24 and event second 60 are no real times", 2005, 3, 14,
                  {10, 0, 0, 0}, {24, 0, 0, 0}, {10, 0, 60, 0}, none, none},
        DatedCase{"end tenths 10 and a negative event hour", 2005, 3, 14, {10, 0, 0, 0},
                  {10, 1, 0, 10}, {-1, 0, 0, 0}, none, none},
        DatedCase{"end minute 60 and event tenths -1", 2005, 3, 14, {10, 0, 0, 0},
                  {10, 60, 0, 0}, {10, 0, 0, -1}, none, none},
        DatedCase{"end second -1 and event minute 60", 2005, 3, 14, {10, 0, 0, 0},
                  {10, 1, -1, 0}, {10, 60, 0, 0}, none, none},
        DatedCase{"start on 31 February: nothing dated", 2004, 2, 31, {10, 0, 0, 0},
                  {10, 1, 0, 0}, {10, 0, 30, 0}, none, none, false},
        DatedCase{"start second 60: nothing dated", 2005, 3, 14, {10, 0, 60, 0},
                  {10, 1, 0, 0}, {10, 0, 30, 0}, none, none, false}),
    testing::row_name<DatedCase>);

// A Header made by hand may hold any date: nothing outside a month's days is dated, and no
// month outside 1 to 12 is looked up.
TEST(Dated, RealDatesAndTimesOnly) {
    // Real days of the year begin at 1, which leaves 0 free to mark a row that must not be dated.
    struct Row { Date date; ClockTime time; std::int32_t day_of_year; };  // 0: not dated
    // The leap rows cover the whole Gregorian rule: 2004 and 2000 have a 29 February, while 2003
    // and 1900 do not. A valid one is day 31 + 29 = 60. The clock rows go one step outside each
    // range at both ends, and the last four hold the years to 1 to 9999.
    const Row rows[] = {
        {{2004, 2, 29}, {0, 0, 0, 0}, 60},    {{2003, 2, 29}, {0, 0, 0, 0}, 0},
        {{2000, 2, 29}, {0, 0, 0, 0}, 60},    {{1900, 2, 29}, {0, 0, 0, 0}, 0},
        {{2004, 12, 31}, {23, 59, 59, 9}, 366}, {{2005, 12, 31}, {0, 0, 0, 0}, 365},
        {{2004, 4, 30}, {0, 0, 0, 0}, 121},   {{2004, 4, 31}, {0, 0, 0, 0}, 0},
        {{2004, 1, 31}, {0, 0, 0, 0}, 31},    {{2004, 1, 32}, {0, 0, 0, 0}, 0},
        {{2004, 1, 0}, {0, 0, 0, 0}, 0},      {{2004, 13, 1}, {0, 0, 0, 0}, 0},
        {{2004, 0, 1}, {0, 0, 0, 0}, 0},      {{2004, -1, 1}, {0, 0, 0, 0}, 0},
        {{2004, 5, 1}, {24, 0, 0, 0}, 0},     {{2004, 5, 1}, {0, 60, 0, 0}, 0},
        {{2004, 5, 1}, {0, 0, 60, 0}, 0},     {{2004, 5, 1}, {0, 0, 0, 10}, 0},
        {{2004, 5, 1}, {-1, 0, 0, 0}, 0},     {{2004, 5, 1}, {0, -1, 0, 0}, 0},
        {{2004, 5, 1}, {0, 0, -1, 0}, 0},     {{2004, 5, 1}, {0, 0, 0, -1}, 0},
        {{1, 1, 1}, {0, 0, 0, 0}, 1},         {{9999, 12, 31}, {0, 0, 0, 0}, 365},
        {{0, 1, 1}, {0, 0, 0, 0}, 0},         {{10000, 1, 1}, {0, 0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        const std::optional<UtcTime> time = dated(row.date, row.time);
        const std::string what = std::to_string(row.date.year) + "-" +
                                 std::to_string(row.date.month) + "-" +
                                 std::to_string(row.date.day) + " " +
                                 std::to_string(row.time.hour);
        // Ends the test at the first row where the two disagree. The day of the year is compared
        // only for rows that were dated.
        ASSERT_EQ(row.day_of_year != 0, time.has_value()) << what;
        if (time) {
            EXPECT_EQ(row.day_of_year, time->day_of_year) << what;
        }
    }
}

// The day arithmetic of the end and event dates, over month, year and century ends.
TEST(Dated, NextAndPreviousDayAndTenthsBetween) {
    // Each pair is used in both directions, so next_day and previous_day must undo each other,
    // with the day of the year carried along and the time of day untouched.
    struct Row { UtcTime day, next; };
    const Row rows[] = {
        {{2004, 12, 31, 366, 23, 59, 59, 9}, {2005, 1, 1, 1, 23, 59, 59, 9}},
        {{2005, 12, 31, 365, 0, 0, 0, 0}, {2006, 1, 1, 1, 0, 0, 0, 0}},
        {{2000, 2, 28, 59, 1, 2, 3, 4}, {2000, 2, 29, 60, 1, 2, 3, 4}},
        {{2000, 2, 29, 60, 0, 0, 0, 0}, {2000, 3, 1, 61, 0, 0, 0, 0}},
        {{1900, 2, 28, 59, 0, 0, 0, 0}, {1900, 3, 1, 60, 0, 0, 0, 0}},
        {{2005, 4, 30, 120, 0, 0, 0, 0}, {2005, 5, 1, 121, 0, 0, 0, 0}},
        {{2005, 5, 30, 150, 0, 0, 0, 0}, {2005, 5, 31, 151, 0, 0, 0, 0}},
        {{2005, 1, 31, 31, 0, 0, 0, 0}, {2005, 2, 1, 32, 0, 0, 0, 0}},
        {{2005, 5, 1, 121, 0, 0, 0, 0}, {2005, 5, 2, 122, 0, 0, 0, 0}},
        {{2005, 11, 30, 334, 0, 0, 0, 0}, {2005, 12, 1, 335, 0, 0, 0, 0}},
    };
    // Joins all fields of a time into one string, so a single comparison covers them and a failure
    // prints both times whole. The clock part is tenths since midnight: 23:59:59.9 becomes 863999.
    const auto text = [](const UtcTime& t) {
        return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" +
               std::to_string(t.day) + " day " + std::to_string(t.day_of_year) + " " +
               std::to_string(((t.hour * 60 + t.minute) * 60 + t.second) * 10 + t.tenths);
    };
    for (const Row& row : rows) {
        EXPECT_EQ(text(row.next), text(next_day(row.day)));
        EXPECT_EQ(text(row.day), text(previous_day(row.next)));
        // A day is 24 * 3600 * 10 = 864000 tenths. The result is the second argument minus the
        // first, so swapping them turns the sign.
        EXPECT_EQ(864000, tenths_between(row.day, row.next)) << text(row.day);
        EXPECT_EQ(-864000, tenths_between(row.next, row.day)) << text(row.day);
    }
    // From 10:00:05.0 back to 9:59:58.0 is 7 s, or -70 tenths, although hour, minute and second
    // all differ.
    EXPECT_EQ(-70, tenths_between(UtcTime{2005, 3, 14, 73, 10, 0, 5, 0},
                                  UtcTime{2005, 3, 14, 73, 9, 59, 58, 0}));
    // 1960 to 2010: 50 years, 13 of them leap years (1960 ... 2008); 1600 to 2000 is 146097 days.
    EXPECT_EQ((50 * 365 + 13) * 864000LL, tenths_between(UtcTime{1960, 1, 1, 1, 0, 0, 0, 0},
                                                          UtcTime{2010, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(146097 * 864000LL, tenths_between(UtcTime{1600, 1, 1, 1, 0, 0, 0, 0},
                                                UtcTime{2000, 1, 1, 1, 0, 0, 0, 0}));
    // The 1999 years from 1 to 1999 hold 1999 * 365 = 729635 days, plus 499 - 19 + 4 = 484 leap
    // days, together 730119.
    EXPECT_EQ(730119 * 864000LL, tenths_between(UtcTime{1, 1, 1, 1, 0, 0, 0, 0},
                                                UtcTime{2000, 1, 1, 1, 0, 0, 0, 0}));
}

// No event time shown, no event date.
TEST(DatedTimes, NoEventTimeNoEventDate) {
    eventgen::EventImage image = testing::full_v3_event();
    // Only the flag changes. The event's clock fields keep their bytes, so this shows that the
    // flag alone decides whether there is an event time to date.
    eventgen::put(image, header_field::event_time_flag, -1);
    const Header header = decoded(image);
    EXPECT_TRUE(header.start_utc.has_value());
    EXPECT_FALSE(header.event_utc.has_value());
    EXPECT_FALSE(decoded(testing::plain_v2_event()).event_utc.has_value());
}

TEST(StatusText, EveryStatusHasItsOwnSentence) {
    std::set<std::string> texts;
    // The loop relies on read_error having the highest value and on the values running from 0
    // without gaps. A status added after it would not be checked until this line names the new
    // last one.
    const int last = static_cast<int>(Status::read_error);
    for (int value = 0; value <= last; ++value) {
        const std::string text = status_text(static_cast<Status>(value));
        EXPECT_FALSE(text.empty()) << value;
        EXPECT_EQ('.', text.back()) << value;
        // A set refuses a duplicate and returns false in second, which is how a sentence shared by
        // two statuses is caught.
        EXPECT_TRUE(texts.insert(text).second) << "repeated: " << text;
    }
    // A value past the last status must still yield a text, not a null pointer.
    EXPECT_NE(nullptr, status_text(static_cast<Status>(last + 1)));
}

}  // namespace
}  // namespace kvo
