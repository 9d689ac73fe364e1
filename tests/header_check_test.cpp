/*
 * Checks which headers check_event_header accepts, which status it gives for the others and which
 * sample count it reads. Each row of one table holds a function that edits an event image; the
 * parameterised test builds a valid image, applies the edit, runs the check and compares the
 * answer. The helpers set, short_count and long_count build such edits, so that a row can name a
 * field and a value. Limits are tested from both sides, such as year 1959 against 1960.
 */
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <functional>

#include <kvo/reader.h>

#include "event_builder.h"

namespace kvo {
namespace {

using eventgen::EventImage;

struct CheckCase {
    const char* name;
    std::function<void(EventImage&)> change;
    Status status;
    // Compared only when the expected status is ok, so the rows that expect a failure leave it at
    // 0.
    std::int32_t count = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const CheckCase& row, std::ostream* os) { *os << row.name; }

// The returned function can run after this call has ended, so it holds copies of field and value.
// The value is narrowed to int16: outside -32768 to 32767 the image would get another number than
// the row states.
std::function<void(EventImage&)> set(Int16Field field, int value) {
    return [=](EventImage& image) { eventgen::put(image, field, static_cast<std::int16_t>(value)); };
}

// The stored number is 100 more than the count it stands for: 200 reads as 100, and 199 fails
// because 99 is too few. The cast is to the unsigned type because 65534 does not fit in int16.
std::function<void(EventImage&)> short_count(int stored) {
    return [=](EventImage& image) {
        eventgen::put(image, header_field::short_sample_count, static_cast<std::uint16_t>(stored));
    };
}

// Both writes are needed: the long count is read only if the short field holds long_count_follows,
// as the row with an ignored long count of 7 shows. The long form has no offset, so 100 reads as
// 100.
std::function<void(EventImage&)> long_count(std::int32_t count) {
    return [=](EventImage& image) {
        eventgen::put(image, header_field::short_sample_count, long_count_follows);
        eventgen::put_long_sample_count(image, count);
    };
}

using namespace header_field;

// Date fields have a lower and an upper limit, and the day is held to 31 whatever the month. Time
// fields have only an upper limit, with 24 and 60 still accepted, so negative values pass. The
// count must lie in 100 to 250000 in either form. 0x000100C8 is 65536 + 200 = 65736; without its
// third byte it would be 200, also a legal count, so there only the compared count can show the
// error.
const std::vector<CheckCase> check_cases = {
    {"the builder's file", [](EventImage&) {}, Status::ok, 1000},
    {"marker not FD", [](EventImage& i) { i.prefix.bytes[0] = 0xFC; }, Status::wrong_marker},
    {"version 1", set(header_version, 1), Status::unknown_version},
    {"version 4", set(header_version, 4), Status::unknown_version},
    {"version 2", set(header_version, 2), Status::ok, 1000},
    {"year 1960", set(start_year, 1960), Status::ok, 1000},
    {"year 2010", set(start_year, 2010), Status::ok, 1000},
    {"year 1959", set(start_year, 1959), Status::start_year_out_of_range},
    {"year 2011", set(start_year, 2011), Status::start_year_out_of_range},
    {"month 0", set(start_month, 0), Status::start_month_out_of_range},
    {"month 1", set(start_month, 1), Status::ok, 1000},
    {"month 12", set(start_month, 12), Status::ok, 1000},
    {"month 13", set(start_month, 13), Status::start_month_out_of_range},
    {"day 0", set(start_day, 0), Status::start_day_out_of_range},
    {"day 1", set(start_day, 1), Status::ok, 1000},
    {"day 31 in February", [](EventImage& i) { set(start_month, 2)(i); set(start_day, 31)(i); }, Status::ok, 1000},
    {"day 32", set(start_day, 32), Status::start_day_out_of_range},
    {"start hour 24", set(start_hour, 24), Status::ok, 1000},
    {"start hour 25", set(start_hour, 25), Status::start_hour_out_of_range},
    {"start hour -1", set(start_hour, -1), Status::ok, 1000},
    {"start minute 60", set(start_minute, 60), Status::ok, 1000},
    {"start minute 61", set(start_minute, 61), Status::start_minute_out_of_range},
    {"start second 60", set(start_second, 60), Status::ok, 1000},
    {"start second 61", set(start_second, 61), Status::start_second_out_of_range},
    {"end hour 24", set(end_hour, 24), Status::ok, 1000},
    {"end hour 25", set(end_hour, 25), Status::end_hour_out_of_range},
    {"end minute 60", set(end_minute, 60), Status::ok, 1000},
    {"end minute 61", set(end_minute, 61), Status::end_minute_out_of_range},
    {"end second 60", set(end_second, 60), Status::ok, 1000},
    {"end second 61", set(end_second, 61), Status::end_second_out_of_range},
    {"end second -32768", set(end_second, -32768), Status::ok, 1000},
    {"tenths are not tested", set(start_tenths, 32767), Status::ok, 1000},
    {"short count 200 gives 100", short_count(200), Status::ok, 100},
    {"short count 199", short_count(199), Status::sample_count_out_of_range},
    {"short count 0", short_count(0), Status::sample_count_out_of_range},
    {"short count 65534 gives 65434", short_count(65534), Status::ok, 65434},
    {"long count 100", long_count(100), Status::ok, 100},
    {"long count 250000", long_count(250000), Status::ok, 250000},
    {"long count 99", long_count(99), Status::sample_count_out_of_range},
    {"long count 250001", long_count(250001), Status::sample_count_out_of_range},
    {"long count negative", long_count(-1), Status::sample_count_out_of_range},
    {"long count INT32_MIN", long_count(INT32_MIN), Status::sample_count_out_of_range},
    {"long count INT32_MAX", long_count(INT32_MAX), Status::sample_count_out_of_range},
    // Counts that a reader which drops or misplaces one of the four bytes takes for 200.
    {"long count out of range by its high byte only", long_count(0x010000C8), Status::sample_count_out_of_range},
    {"long count 65736 needs its third byte", long_count(0x000100C8), Status::ok, 65736},
    {"start hour -32768", set(start_hour, -32768), Status::ok, 1000},
    {"long count ignored when short count is set",
     [](EventImage& i) { eventgen::put_long_sample_count(i, 7); }, Status::ok, 1000},
    // The first check that fails is the answer.
    {"marker and version both wrong",
     [](EventImage& i) { i.prefix.bytes[0] = 0; set(header_version, 4)(i); }, Status::wrong_marker},
    {"end second and count both out of range",
     [](EventImage& i) { set(end_second, 61)(i); short_count(0)(i); },
     Status::end_second_out_of_range},
    {"start day and start hour both out of range",
     [](EventImage& i) { set(start_day, 0)(i); set(start_hour, 25)(i); },
     Status::start_day_out_of_range},
};

class HeaderCheckTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(HeaderCheckTable, Decides) {
    const CheckCase& row = GetParam();
    // The 1000 is what rows expect when their edit leaves the count alone, so change the two
    // together. A new image for each row keeps one edit from reaching the next.
    EventImage image = eventgen::valid_event(3, 1000);
    row.change(image);
    const HeaderCheck check = check_event_header(image.prefix, image.header);
    EXPECT_EQ(row.status, check.status) << row.name;
    // After an expected failure only the status matters; the test asks nothing of sample_count.
    if (row.status == Status::ok) {
        EXPECT_EQ(row.count, check.sample_count) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, HeaderCheckTable, ::testing::ValuesIn(check_cases), testing::row_name<CheckCase>);

}  // namespace
}  // namespace kvo
