// What an event becomes for miniSEED and SAC: codes checked and made, the start as a real time,
// the exact rate, and the SAC header field by field.
#include <gtest/gtest.h>

#include "support/param_names.h"
#include "support/sac_words.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <kvo/export.h>
#include <kvo/header.h>
#include <kvo/reader.h>
#include <kvo/sac.h>

#include "test_files.h"

namespace kvo {
namespace {

using namespace header_field;
using eventgen::EventImage;
using eventgen::put;

// Turns an event image into a Header in two steps that must keep this order: the check yields the
// sample count, and decoding takes that count. A failed check is reported but does not stop the
// helper, because GoogleTest's ASSERT macros return without a value and so cannot be used in a
// function that returns one.
Header decoded(const EventImage& image) {
    const HeaderCheck check = check_event_header(image.prefix, image.header);
    EXPECT_EQ(Status::ok, check.status);
    return decode_header(image.prefix, image.header, check.sample_count);
}

// Gives just the station and leaves the other fields of the request at their defaults, so an event
// whose sensor location is of no interest cannot be refused for want of a station. Network,
// location and channel still go through the default rules.
ExportRequest station_only(const char* station) {
    ExportRequest request;
    request.station = station;
    return request;
}

// The plan of an event, or the refusal's text in `refusal`.
ExportPlan planned(const EventImage& image, const ExportRequest& request, std::string& refusal) {
    // Value-initialised, so a caller that ignores a refusal still gets a plan with defined
    // contents.
    ExportPlan plan{};
    const Header header = decoded(image);
    // plan_export runs first, as the argument of refusal_text, and fills the plan before its
    // answer is turned into words. An accepted event gives an empty text, which is how callers of
    // this helper recognise success. The text needs the header too, because refusals of an event
    // quote its stored values.
    refusal = refusal_text(plan_export(header, request, plan), request, header);
    return plan;
}

// --- codes: checked, never cut ---

struct RequestCase {
    const char* name;
    // Rows fill this by position: network, station, location, channel, instrument, then band with
    // instrument, then the nominal rate. For the station, {} and "" are different requests: {}
    // leaves the code out and is accepted here, while "" is a station given as empty and is
    // refused.
    ExportRequest request;
    ExportRefusal code;
    const char* refusal;  // empty: accepted
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it, a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const RequestCase& row, std::ostream* os) { *os << row.name; }

// The fixture holds no state. It ties the suite name to the row type, and the suite is
// instantiated under this name further down.
class CheckRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CheckRequest, AcceptsOrNamesTheFault) {
    const RequestCase& row = GetParam();
    // The request is checked by itself, with no event at hand, so refusal_text is also called
    // without a header.
    const ExportRefusal code = check_request(row.request);
    EXPECT_EQ(row.code, code);
    EXPECT_EQ(row.refusal, refusal_text(code, row.request));
}

// The letters are all legal, so length is the one fault. The refusal quotes the first 20
// characters, three dots and the full count; the rows of 23 and 24 characters pin where that
// begins, since 20 letters and three dots are themselves 23 characters long.
const std::string long_code(5000, 'A');

// The characters tried are the ASCII neighbours of the legal ranges: @ comes before A, [ after Z,
// / before 0 and : after 9. "PARKFIELD VINE" has 14 characters and a blank, and is refused for the
// blank, so a bad character is told before a bad length. The band and instrument letters are
// reported as a channel code with a limit of 2, and are checked even when a full channel is given,
// as the row with "HNZ" and "hn" shows.
INSTANTIATE_TEST_SUITE_P(
    Codes, CheckRequest,
    ::testing::Values(
        RequestCase{"longest codes", {"AB", "PARKF", "00", "HNZ", "N"}, ExportRefusal::none, ""},
        RequestCase{"empty network and location", {"", "A", "", "BH1", "H"},
                    ExportRefusal::none, ""},
        RequestCase{"the first and last letters and digits", {"A0", "Z9Z9A", "9Z", "A0Z", "N"},
                    ExportRefusal::none, ""},
        RequestCase{"network of 3", {"ABC", {}, {}, {}, "N"}, ExportRefusal::network_too_long,
                    "network code \"ABC\" is longer than 2 characters"},
        RequestCase{"network with the character after Z", {"A[", {}, {}, {}, "N"},
                    ExportRefusal::network_character,
                    "network code \"A[\" holds a character other than A-Z and 0-9"},
        RequestCase{"station of 14, never cut to 5", {{}, "PARKFIELDVINE1", {}, {}, "N"},
                    ExportRefusal::station_too_long,
                    "station code \"PARKFIELDVINE1\" is longer than 5 characters"},
        RequestCase{"station of 5000, quoted by its start", {{}, long_code, {}, {}, "N"},
                    ExportRefusal::station_too_long,
                    "station code \"AAAAAAAAAAAAAAAAAAAA...\" (5000 characters) is longer than 5 "
                    "characters"},
        RequestCase{"channel of 23, quoted whole", {{}, {}, {}, "ABCDEFGHIJKLMNOPQRSTUVW", "N"},
                    ExportRefusal::channel_too_long,
                    "channel code \"ABCDEFGHIJKLMNOPQRSTUVW\" is longer than 3 characters"},
        RequestCase{"channel of 24, quoted by its first 20",
                    {{}, {}, {}, "ABCDEFGHIJKLMNOPQRSTUVWX", "N"}, ExportRefusal::channel_too_long,
                    "channel code \"ABCDEFGHIJKLMNOPQRST...\" (24 characters) is longer than 3 "
                    "characters"},
        RequestCase{"station with a blank", {{}, "PARKFIELD VINE", {}, {}, "N"},
                    ExportRefusal::station_character,
                    "station code \"PARKFIELD VINE\" holds a character other than A-Z and 0-9"},
        RequestCase{"station with the character before A", {{}, "@1", {}, {}, "N"},
                    ExportRefusal::station_character,
                    "station code \"@1\" holds a character other than A-Z and 0-9"},
        RequestCase{"empty station", {{}, "", {}, {}, "N"}, ExportRefusal::station_empty,
                    "station code \"\" is empty"},
        RequestCase{"lower-case location", {{}, {}, "0a", {}, "N"},
                    ExportRefusal::location_character,
                    "location code \"0a\" holds a character other than A-Z and 0-9"},
        RequestCase{"location with the characters around the digits", {{}, {}, "/:", {}, "N"},
                    ExportRefusal::location_character,
                    "location code \"/:\" holds a character other than A-Z and 0-9"},
        RequestCase{"location of 3", {{}, {}, "000", {}, "N"}, ExportRefusal::location_too_long,
                    "location code \"000\" is longer than 2 characters"},
        RequestCase{"channel of 2", {{}, {}, {}, "HN", "N"}, ExportRefusal::channel_too_short,
                    "channel code \"HN\" is not 3 characters"},
        RequestCase{"channel of 4", {{}, {}, {}, "HNZZ", "N"}, ExportRefusal::channel_too_long,
                    "channel code \"HNZZ\" is longer than 3 characters"},
        RequestCase{"channel with a dash", {{}, {}, {}, "H-Z", "N"},
                    ExportRefusal::channel_character,
                    "channel code \"H-Z\" holds a character other than A-Z and 0-9"},
        RequestCase{"instrument letter", {{}, {}, {}, {}, "L"},
                    ExportRefusal::instrument_unknown, "instrument code \"L\" is neither N nor H"},
        RequestCase{"instrument of two letters", {{}, {}, {}, {}, "NH"},
                    ExportRefusal::instrument_unknown,
                    "instrument code \"NH\" is neither N nor H"},
        RequestCase{"lower-case instrument", {{}, {}, {}, {}, "n"},
                    ExportRefusal::instrument_unknown, "instrument code \"n\" is neither N nor H"},
        RequestCase{"no instrument", {{}, {}, {}, {}, ""}, ExportRefusal::instrument_unknown,
                    "instrument code \"\" is neither N nor H"},
        RequestCase{"a station table's band and instrument letters", {{}, {}, {}, {}, "N", "HN"},
                    ExportRefusal::none, ""},
        RequestCase{"band and instrument of 3", {{}, {}, {}, {}, "N", "HNZ"},
                    ExportRefusal::channel_too_long,
                    "channel code \"HNZ\" is longer than 2 characters"},
        RequestCase{"band and instrument in lower case", {{}, {}, {}, "HNZ", "N", "hn"},
                    ExportRefusal::channel_character,
                    "channel code \"hn\" holds a character other than A-Z and 0-9"},
        RequestCase{"a nominal rate of 0", {{}, {}, {}, {}, "N", {}, ExactRate{0, 1}},
                    ExportRefusal::nominal_rate_not_positive,
                    "the nominal rate of 0 samples in 1 seconds is not above 0"}),
    testing::row_name<RequestCase>);

// --- the start: a real UTC time or a refusal, never rolled over ---

struct StartCase {
    const char* name;
    // Signed and as wide as the stored fields, so a row can hold values no clock shows, such as
    // hour -1 or tenths 10.
    std::int16_t year, month, day, hour, minute, second, tenths;
    std::int32_t day_of_year;  // 0: refused
    const char* refusal = "";  // what the refusal says of the stored start, as stored
};

void PrintTo(const StartCase& row, std::ostream* os) { *os << row.name; }

class StartTime : public ::testing::TestWithParam<StartCase> {};

// Writes one start into an otherwise valid event and plans it. The orientation, the station and a
// later end are supplied as well, so that the start is the one thing left that can cause a
// refusal.
TEST_P(StartTime, IsARealTimeOrRefused) {
    const StartCase& row = GetParam();
    EventImage image = eventgen::valid_event(3, 100);
    // Lets the channel code be made; without a usable orientation the plan could be refused for
    // that instead of for the start.
    put(image, sensor_orientation, 'Z');
    put(image, start_year, row.year);
    put(image, start_month, row.month);
    put(image, start_day, row.day);
    put(image, start_hour, row.hour);
    put(image, start_minute, row.minute);
    put(image, start_second, row.second);
    put(image, start_tenths, row.tenths);
    // An end some time later, so that the file has a rate.
    put(image, end_hour, static_cast<std::int16_t>(row.hour < 24 ? row.hour + 1 : 24));
    // With the hour above, this keeps the end after the start in each row. A start at 23:59:59.9
    // gets an end stored as hour 24, minute 30, about half an hour on, and a start at hour 24
    // keeps hour 24 and still ends 30 minutes later.
    put(image, end_minute, std::int16_t{30});
    std::string refusal;
    const ExportPlan plan = planned(image, station_only("STA"), refusal);
    // Real days of the year run from 1 to 366, so 0 is free to mark a refused row. The plan is not
    // looked at in that case.
    if (row.day_of_year == 0) {
        EXPECT_EQ(row.refusal, refusal);
        return;
    }
    // Stops here on an unexpected refusal, because the fields compared below mean something only
    // in an accepted plan.
    ASSERT_EQ("", refusal);
    EXPECT_EQ(row.year, plan.start.year);
    // The day is derived from month and day with the leap rule: 29 February 2004 is 31 + 29 = 60,
    // and 31 December is 366 in 2000 but 365 in 1999.
    EXPECT_EQ(row.day_of_year, plan.start.day_of_year);
    EXPECT_EQ(row.hour, plan.start.hour);
    EXPECT_EQ(row.minute, plan.start.minute);
    EXPECT_EQ(row.second, plan.start.second);
    EXPECT_EQ(row.tenths, plan.start.tenths);
}

// The year 2000 is a leap year although it divides by 100, because it also divides by 400.
// Out-of-range fields are quoted as stored and not carried over: second 60 appears as 10:00:60.0,
// not as 10:01:00. Tenths outside 0 to 9 would not read as one decimal, so that refusal leaves
// them off the time and names them separately.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartTime,
    ::testing::Values(
        StartCase{"first instant of a year", 1960, 1, 1, 0, 0, 0, 0, 1},
        StartCase{"last tenth of a leap year", 2000, 12, 31, 23, 59, 59, 9, 366},
        StartCase{"last day of a common year", 1999, 12, 31, 12, 0, 0, 0, 365},
        StartCase{"29 February of a leap year", 2004, 2, 29, 1, 2, 3, 4, 60},
        StartCase{"29 February of a common year", 2003, 2, 29, 1, 2, 3, 4, 0,
                  "the start 2003-02-29 01:02:03.4 is no real time"},
        StartCase{"30 February", 2004, 2, 30, 1, 0, 0, 0, 0,
                  "the start 2004-02-30 01:00:00.0 is no real time"},
        StartCase{"31 February", 2004, 2, 31, 1, 0, 0, 0, 0,
                  "the start 2004-02-31 01:00:00.0 is no real time"},
        StartCase{"31 April", 2004, 4, 31, 1, 0, 0, 0, 0,
                  "the start 2004-04-31 01:00:00.0 is no real time"},
        StartCase{"hour 24", 2004, 5, 1, 24, 0, 0, 0, 0,
                  "the start 2004-05-01 24:00:00.0 is no real time"},
        StartCase{"minute 60", 2004, 5, 1, 10, 60, 0, 0, 0,
                  "the start 2004-05-01 10:60:00.0 is no real time"},
        StartCase{"second 60, not 10:01:00", 2004, 5, 1, 10, 0, 60, 0, 0,
                  "the start 2004-05-01 10:00:60.0 is no real time"},
        StartCase{"second 60 and a tenth", 2004, 5, 1, 10, 0, 60, 9, 0,
                  "the start 2004-05-01 10:00:60.9 is no real time"},
        StartCase{"negative hour", 2004, 5, 1, -1, 0, 0, 0, 0,
                  "the start 2004-05-01 -1:00:00.0 is no real time"},
        StartCase{"tenths 10", 2004, 5, 1, 10, 0, 0, 10, 0,
                  "the start 2004-05-01 10:00:00 is no real time: its tenths of a second are 10, "
                  "not 0 to 9"},
        StartCase{"tenths -1", 2004, 5, 1, 10, 0, 0, -1, 0,
                  "the start 2004-05-01 10:00:00 is no real time: its tenths of a second are -1, "
                  "not 0 to 9"},
        StartCase{"negative tenths", 2004, 5, 1, 10, 0, 0, -3, 0,
                  "the start 2004-05-01 10:00:00 is no real time: its tenths of a second are -3, "
                  "not 0 to 9"}),
    testing::row_name<StartCase>);

// A Header made by hand: plan_export takes the start from start_utc alone, and names the
// stored date as it is (month 13 is looked up in no table).
TEST(StartTime, AHandMadeHeaderWithoutARealStartIsRefused) {
    Header header = decoded(eventgen::valid_event(3, 1000));
    // Changes the date used in the refusal's words. The year and day in the expected text, 2005
    // and 14, are those of the event image.
    header.start_date.month = 13;
    // The empty optional is what says that the start is no real time; this, not the month, brings
    // about the refusal.
    header.start_utc.reset();
    const ExportRequest request = station_only("STA");
    ExportPlan plan{};
    const ExportRefusal refusal = plan_export(header, request, plan);
    EXPECT_EQ(ExportRefusal::start_no_real_time, refusal);
    EXPECT_EQ("the start 2005-13-14 10:00:00.0 is no real time",
              refusal_text(refusal, request, header));
}

// --- the rate: samples over the exact span, tenths included, reduced, or a refusal ---

struct RateCase {
    const char* name;
    // The rate expected is ten times this count over the span in tenths of a second, reduced. For
    // example, 4000 samples in 40.0 s give 40000/400 = 100/1, and 1000 samples in 9.9 s give
    // 10000/99, which does not reduce.
    std::int32_t samples;
    std::int16_t end_hour, end_minute, end_second, end_tenths;  // start 10:00:00.0
    ExactRate rate;  // {0, 0}: refused
    // The first letter of the channel code. Refused rows hold a blank here, which is never
    // compared.
    char band;
    const char* refusal = "";
};

void PrintTo(const RateCase& row, std::ostream* os) { *os << row.name; }

class Rate : public ::testing::TestWithParam<RateCase> {};

// Moves the end of an event to set its span, then compares the rate as a fraction, so no rounding
// can hide an error. The band letter is checked through the channel code that the plan makes from
// it.
TEST_P(Rate, IsTheReducedFractionAndItsBand) {
    const RateCase& row = GetParam();
    EventImage image = eventgen::valid_event(3, row.samples);
    put(image, sensor_orientation, 'Z');
    put(image, end_hour, row.end_hour);
    put(image, end_minute, row.end_minute);
    put(image, end_second, row.end_second);
    // Tenths of the end are not held to 0 to 9 as those of the start are: -10 at 10:00:00 counts
    // as an end one second before the start, and the refusal says exactly that.
    put(image, end_tenths, row.end_tenths);
    std::string refusal;
    const ExportPlan plan = planned(image, station_only("STA"), refusal);
    // An accepted rate has at least one sample in its numerator, so 0 can mark a refused row.
    if (row.rate.samples == 0) {
        EXPECT_EQ(row.refusal, refusal);
        return;
    }
    ASSERT_EQ("", refusal);
    EXPECT_EQ(row.rate.samples, plan.rate.samples);
    EXPECT_EQ(row.rate.seconds, plan.rate.seconds);
    // The channel is the band letter, then N for the default instrument, then Z for the stored
    // orientation. The braces make a one-character string of the letter; adding the char straight
    // to the literal would move a pointer instead of joining text.
    EXPECT_EQ(std::string{row.band} + "NZ", plan.codes.channel);
}

// Spans are counted from 10:00:00.0: an end of 13:02:28 is 10948 s on, and 382/10948 reduces to
// 191/5474. At the slow bounds the margin is small: 100 samples in 316 s is 25/79, and 10 x 25 x
// 25 = 6250 is just over 79 x 79 = 6241, so it is still L, while one second more falls to V. The
// span of 32771 s lies just beyond 32767, the largest signed 16-bit value.
INSTANTIATE_TEST_SUITE_P(
    Rates, Rate,
    ::testing::Values(
        RateCase{"100 per second", 4000, 10, 0, 40, 0, {100, 1}, 'H'},
        RateCase{"tenths counted: 1000 in 9.9 s", 1000, 10, 0, 9, 9, {10000, 99}, 'H'},
        RateCase{"odd rate 3000 in 29 s", 3000, 10, 0, 29, 0, {3000, 29}, 'H'},
        RateCase{"just under 80 per second", 7999, 10, 1, 40, 0, {7999, 100}, 'B'},
        RateCase{"1000 per second", 10000, 10, 0, 10, 0, {1000, 1}, 'F'},
        RateCase{"slow: 382 in 10948 s", 382, 13, 2, 28, 0, {191, 5474}, 'V'},
        RateCase{"about one per second", 3600, 11, 0, 0, 0, {1, 1}, 'L'},
        // The slow bands' bounds, 1/sqrt(10), 1/sqrt(1000) and 1/sqrt(100000) per second,
        // between whole seconds.
        RateCase{"L to its bound: 100 in 316 s", 100, 10, 5, 16, 0, {25, 79}, 'L'},
        RateCase{"V past it: 100 in 317 s", 100, 10, 5, 17, 0, {100, 317}, 'V'},
        RateCase{"V to its bound: 100 in 3162 s", 100, 10, 52, 42, 0, {50, 1581}, 'V'},
        RateCase{"U past it: 100 in 3163 s", 100, 10, 52, 43, 0, {100, 3163}, 'U'},
        RateCase{"U to its bound: 100 in 31622 s", 100, 18, 47, 2, 0, {50, 15811}, 'U'},
        RateCase{"W past it: 100 in 31623 s", 100, 18, 47, 3, 0, {100, 31623}, 'W'},
        RateCase{"past the 16-bit factor: 250000 in 32771 s", 250000, 19, 6, 11, 0,
                 {250000, 32771}, 'M'},
        RateCase{"under one whole second: 100 in 0.9 s", 100, 10, 0, 0, 9, {1000, 9}, 'H'},
        RateCase{"one tenth: 100 in 0.1 s", 100, 10, 0, 0, 1, {1000, 1}, 'F'},
        RateCase{"end equal to start", 100, 10, 0, 0, 0, {0, 0}, ' ',
                 "the file gives no sampling rate: its end time is its start time (a span of 0 "
                 "s); give the rate with --rate"},
        RateCase{"end a whole second before the start", 100, 10, 0, 0, -10, {0, 0}, ' ',
                 "the file gives no sampling rate: its end time lies before its start time; "
                 "give the rate with --rate"}),
    testing::row_name<RateCase>);

// The band letters at their bounds: SEED's lower bound of each band belongs to it.
TEST(BandCode, EachBandFromItsLowerBound) {
    struct Row { ExactRate rate; char band; };
    // Most rows come in pairs on either side of a bound, such as 80/1 for H and 1999/25 = 79.96
    // for B. The fraction need not be reduced: 2000/25 is 80 and also gives H. M covers the rates
    // from just above about 1 per second to just under 10, which is why both 11/10 and 99/10 are
    // tried.
    const Row rows[] = {
        {{5000, 1}, 'J'}, {{4999, 1}, 'F'}, {{1000, 1}, 'F'}, {{999, 1}, 'C'},
        {{250, 1}, 'C'}, {{249, 1}, 'H'}, {{2000, 25}, 'H'}, {{80, 1}, 'H'},
        {{1999, 25}, 'B'}, {{10, 1}, 'B'}, {{99, 10}, 'M'}, {{2, 1}, 'M'}, {{11, 10}, 'M'},
        // About 1 per second: from 1/sqrt(10) (0.316..) on; 1/3 is in, 1/4 is not.
        {{1, 1}, 'L'}, {{1, 3}, 'L'}, {{1, 4}, 'V'},
        // About 0.1: from 1/sqrt(1000) (1/31.6..); about 0.01: from 1/sqrt(100000) (1/316.2..).
        {{1, 31}, 'V'}, {{1, 32}, 'U'}, {{1, 316}, 'U'}, {{1, 317}, 'W'},
        // The slowest: from one a thousand, ten thousand, ... seconds on.
        {{1, 1000}, 'W'}, {{1, 1001}, 'R'}, {{1, 10000}, 'R'}, {{1, 10001}, 'P'},
        {{1, 100000}, 'P'}, {{1, 100001}, 'T'}, {{1, 1000000}, 'T'}, {{1, 1000001}, 'Q'},
        {{250000, 1}, 'J'}, {{1, 2147483647}, 'Q'},
    };
    for (const Row& row : rows) {
        // The rows of a loop have no test name of their own, so the fraction is added to the
        // message to tell which one failed.
        EXPECT_EQ(row.band, band_code(row.rate)) << row.rate.samples << "/" << row.rate.seconds;
    }
}

// The station code made from a sensor location: the first five letters and digits, upper case.
TEST(StationFromLocation, FirstFiveLettersAndDigitsInUpperCase) {
    struct Row { const char* location; const char* station; };
    // "az-AZ-09" becomes AZAZ0: the dashes are skipped, and the 9 is a sixth character and is
    // dropped. "`{@[/:" holds the ASCII neighbours of the three legal ranges and gives nothing.
    // The byte E9 is outside ASCII, and negative where char is signed; it is skipped, not taken
    // for a letter. Its hex escape ends by itself, since y is no hex digit.
    const Row rows[] = {
        {"Vault 9", "VAULT"}, {"st 9", "ST9"}, {"z9", "Z9"}, {"a0b", "A0B"},
        {"az-AZ-09", "AZAZ0"}, {"`{@[/:", ""}, {"", ""}, {"x\xe9y", "XY"},
        {"  1 2 3 4 5 6", "12345"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.station, station_from_location(row.location)) << row.location;
    }
}

// Every refusal has its own sentence; a value outside the enumeration too.
TEST(RefusalText, EveryRefusalHasItsOwnSentence) {
    // Each code has a different text, so two refusals that quote different codes cannot come out
    // equal by chance.
    const ExportRequest request{"N1", "S1", "L1", "C11", "X"};
    const Header header = decoded(eventgen::valid_event(3, 100));
    std::set<std::string> texts;
    // Marks the end of the enumeration for this loop and for the one in the next test. An
    // enumerator added after no_channel_to_make would go unchecked until this bound is moved.
    const int last = static_cast<int>(ExportRefusal::no_channel_to_make);
    for (int value = 1; value <= last; ++value) {
        const std::string text = refusal_text(static_cast<ExportRefusal>(value), request, header);
        EXPECT_FALSE(text.empty()) << value;
        // insert reports false in `second` when the text is already in the set, which catches two
        // refusals that share a sentence.
        EXPECT_TRUE(texts.insert(text).second) << "repeated: " << text;
    }
    EXPECT_EQ("", refusal_text(ExportRefusal::none, request, header));
    EXPECT_EQ("unknown export refusal 99",
              refusal_text(static_cast<ExportRefusal>(99), request, header));
}

// The request's refusals come before the event's: a caller that makes what it can of the
// codes (the plugin's) tells a code refused from a default that cannot be made.
TEST(RefusalText, TheRequestsOwnRefusalsAreToldFromTheEvents) {
    // These are the values for which is_request_refusal must be false; none is among them because
    // it refuses nothing. A new refusal that depends on the event has to be added here, as the
    // loop expects any value not listed to be a refusal of the request.
    const std::set<ExportRefusal> of_the_event = {
        ExportRefusal::none, ExportRefusal::no_rate_zero_span,
        ExportRefusal::no_rate_end_before_start, ExportRefusal::start_no_real_time,
        ExportRefusal::no_station_to_make, ExportRefusal::no_channel_to_make};
    for (int value = 0; value <= static_cast<int>(ExportRefusal::no_channel_to_make); ++value) {
        const auto refusal = static_cast<ExportRefusal>(value);
        EXPECT_EQ(of_the_event.count(refusal) == 0, is_request_refusal(refusal)) << value;
    }
}

// SAC writes no records: what the request asks of miniSEED's is not its to check, and its plan
// is the event's; a request refused is refused first, as in every format.
TEST(SacFormat, ChecksNoRecordsAndMakesTheSacFile) {
    const Header header = decoded(eventgen::valid_event(3, 100));
    ExportRequest request = station_only("STA");
    // Given whole, so neither the orientation nor a band letter is needed to name the channel.
    request.channel = "HNZ";
    request.mseed = {1000, 3};
    // Checked by itself first, then again within plan_export, so both ways into the format are
    // seen to pass over the miniSEED settings.
    EXPECT_EQ(ExportRefusal::none, check_export_request(sac_format, request));
    ExportPlan plan{};
    ASSERT_EQ(ExportRefusal::none, plan_export(sac_format, header, request, plan));
    const std::vector<std::int16_t> samples = eventgen::ramp(header.sample_count, -50);
    // The format's make must give byte for byte what sac_file_bytes gives for the same header,
    // plan and samples.
    EXPECT_EQ(sac_file_bytes(header, plan, samples.data(), samples.size()),
              sac_format.make(header, plan, samples.data(), samples.size()));
    // The channel is still given in full, so the instrument is not needed to make a code, yet an
    // unknown instrument is refused all the same.
    request.instrument = "L";
    EXPECT_EQ(ExportRefusal::instrument_unknown, plan_export(sac_format, header, request, plan));
}

// -r and -e as typed, and write_mseed's ints: what int32 holds, or why not, however many digits.
TEST(WholeNumber, WhatInt32HoldsOrWhyNot) {
    // Leading zeros are decimal, so 007 is 7. "99999999999x" is not a number although its digits
    // alone would be too large, so the text must be read to its end before its size is judged. A
    // plus sign, a leading blank and a lone minus are no numbers either. The lowest int32 is
    // written as -2147483647 - 1 because 2147483648 does not fit in an int.
    const struct {
        const char* text;
        WholeNumber parsed;
        std::int32_t value;  // 12345: untouched
    } rows[] = {
        {"4096", WholeNumber::number, 4096},
        {"007", WholeNumber::number, 7},
        {"-0", WholeNumber::number, 0},
        {"2147483647", WholeNumber::number, 2147483647},
        {"-2147483648", WholeNumber::number, -2147483647 - 1},
        {"2147483648", WholeNumber::too_large, 12345},
        {"-2147483649", WholeNumber::too_small, 12345},
        {"99999999999999999999999999", WholeNumber::too_large, 12345},
        {"-99999999999", WholeNumber::too_small, 12345},
        {"", WholeNumber::not_a_number, 12345},
        {"-", WholeNumber::not_a_number, 12345},
        {"+1", WholeNumber::not_a_number, 12345},
        {"4k", WholeNumber::not_a_number, 12345},
        {" 1", WholeNumber::not_a_number, 12345},
        {"99999999999x", WholeNumber::not_a_number, 12345},
    };
    for (const auto& row : rows) {
        // Set afresh for each row, so that a refused text can be seen to leave the caller's value
        // alone.
        std::int32_t value = 12345;
        EXPECT_EQ(row.parsed, parse_whole_number(row.text, value)) << row.text;
        EXPECT_EQ(row.value, value) << row.text;
    }
    EXPECT_EQ("", whole_number_refusal(WholeNumber::number));
    EXPECT_EQ("is not a whole number", whole_number_refusal(WholeNumber::not_a_number));
    EXPECT_EQ("is far too large", whole_number_refusal(WholeNumber::too_large));
    EXPECT_EQ("is far too small", whole_number_refusal(WholeNumber::too_small));
}

// --- defaults: network XX, location empty, station from the sensor location, channel ---

TEST(Defaults, StationFromTheSensorLocationWithANote) {
    EventImage image = eventgen::valid_event(3, 4000);
    put(image, sensor_orientation, 'E');
    // With a start at 10:00:00.0, 4000 samples in 40 s are 100 per second, hence the band letter H
    // in HNE.
    put(image, end_second, 40);
    // Skipping the dot, the dash and the blank, the first five letters and digits are s, t, 7, a
    // and v, which gives ST7AV.
    put(image, sensor_location, "st.7-a vault");
    std::string refusal;
    const ExportPlan plan = planned(image, ExportRequest{}, refusal);
    ASSERT_EQ("", refusal);
    EXPECT_EQ("XX", plan.codes.network);
    EXPECT_EQ("ST7AV", plan.codes.station);
    EXPECT_EQ("", plan.codes.location);
    EXPECT_EQ("HNE", plan.codes.channel);
    EXPECT_EQ("station code ST7AV made from the sensor location \"st.7-a vault\" (-t gives "
              "another)", plan.note);

    // Starts from the finished plan, note included, so a field that plan_export failed to
    // overwrite would show up below.
    ExportPlan given = plan;  // a plan used again keeps nothing of the last event's
    // The channel is left out and so is still made: H for the band, H for the instrument given
    // here, E for the orientation.
    const ExportRequest codes_given{"KV", "ABC", "00", {}, "H"};
    ASSERT_EQ(ExportRefusal::none, plan_export(decoded(image), codes_given, given));
    const Codes& codes = given.codes;
    EXPECT_EQ("KV.ABC.00.HHE",
              codes.network + "." + codes.station + "." + codes.location + "." + codes.channel);
    // A station that is given needs no note, and the one copied from the earlier plan must be
    // gone.
    EXPECT_EQ("", given.note);
}

TEST(Defaults, NoStationOrChannelToMakeIsRefusedUntilGiven) {
    EventImage image = eventgen::valid_event(3, 100);
    // The refusal quotes this as " --": the trailing blank is lost when the field is decoded, and
    // the leading one stays.
    put(image, sensor_location, " -- ");
    // Now neither code can be made. The station is reported first, and the orientation comes to
    // light once a station is given.
    put(image, sensor_orientation, 'X');
    std::string refusal;
    planned(image, ExportRequest{}, refusal);
    EXPECT_EQ("the sensor location \" --\" holds no letter or digit to make a station code of; "
              "give one with -t", refusal);
    planned(image, station_only("STA"), refusal);
    EXPECT_EQ("the sensor orientation \"X\" is none of Z, N and E, so no channel code can be "
              "made of it; give one with -c", refusal);
    // Printable bytes in quotes, any other by its value.
    const std::pair<unsigned char, const char*> shown[] = {
        {0, "(byte 0)"}, {' ', "(byte 32)"}, {'!', "\"!\""}, {'~', "\"~\""},
        {0x7F, "(byte 127)"}, {0xE9, "(byte 233)"}, {'z', "\"z\""}};
    // Quoting covers the bytes from ! (33) to ~ (126); a blank is told by its number, as it would
    // be hard to see between quotes. The lower-case z is refused too, so the orientation is
    // matched by case. Each pass overwrites the orientation in the same image.
    for (const auto& [orientation, text] : shown) {
        put(image, sensor_orientation, orientation);
        planned(image, station_only("STA"), refusal);
        EXPECT_EQ("the sensor orientation " + std::string(text) +
                      " is none of Z, N and E, so no channel code can be made of it; give one "
                      "with -c",
                  refusal);
    }
    // The image still holds the z of the last pass. A channel that is given makes the orientation
    // unnecessary, so the event is accepted.
    const ExportPlan plan = planned(image, {{}, "STA", {}, "HN1", "N"}, refusal);
    EXPECT_EQ("", refusal);
    EXPECT_EQ("HN1", plan.codes.channel);
}

// The codes alone: what can be made is made, even where another code cannot be.
struct CodesCase {
    const char* name;
    const char* sensor_location;
    // Unsigned, to hold a stored byte of any value.
    unsigned char orientation;
    std::int16_t end_second;  // start 10:00:00.0; 0: no rate
    ExportRequest request;
    // An empty code leaves its dots in place: "XX...HHN" is a network and a channel with no
    // station or location between them.
    const char* codes;        // network.station.location.channel
    const char* refusal;      // the start of the refusal; empty: none
};

void PrintTo(const CodesCase& row, std::ostream* os) { *os << row.name; }

class ExportCodes : public ::testing::TestWithParam<CodesCase> {};

// Unlike plan_export, export_codes is asked for the codes only. It can therefore return a refusal
// and still leave usable codes behind, and each row checks both results.
TEST_P(ExportCodes, AreMadeWhereTheyCanBe) {
    const CodesCase& row = GetParam();
    EventImage image = eventgen::valid_event(3, 1000);
    put(image, sensor_location, row.sensor_location);
    put(image, sensor_orientation, row.orientation);
    put(image, end_second, row.end_second);
    // Filled with junk so that a code that is neither made nor cleared would be noticed.
    Codes codes{"junk", "junk", "junk", "junk"};
    const Header header = decoded(image);
    const std::string refusal =
        refusal_text(export_codes(header, row.request, codes), row.request, header);
    EXPECT_EQ(row.codes,
              codes.network + "." + codes.station + "." + codes.location + "." + codes.channel);
    // A result of 0 means that the refusal begins with the expected text. An empty expected text
    // is found at 0 in any string, so this line alone would let an unexpected refusal pass.
    EXPECT_EQ(0U, refusal.find(row.refusal)) << refusal;
    // Closes that gap: the refusal must be empty exactly when the row expects none.
    EXPECT_EQ(*row.refusal == '\0', refusal.empty()) << refusal;
}

// The 1000 samples in 10 s are 100 per second, so the band letter is H. With both codes missing,
// the station's refusal is the one returned. A refused request clears even the codes that were not
// at fault, while a refused event keeps what could be made, such as "XX.VAULT..".
INSTANTIATE_TEST_SUITE_P(
    Codes, ExportCodes,
    ::testing::Values(
        CodesCase{"defaults", "Vault 3", 'Z', 10, {}, "XX.VAULT..HNZ", ""},
        CodesCase{"given, no rate needed", "--", 'X', 0, {"KV", "S1", "00", "HN1", "N"},
                  "KV.S1.00.HN1", ""},
        CodesCase{"no station to make, the channel still made", "--", 'N', 10,
                  {{}, {}, {}, {}, "H"}, "XX...HHN", "the sensor location \"--\" holds no"},
        CodesCase{"neither station nor channel: the station's refusal", "--", 'X', 10, {},
                  "XX...", "the sensor location"},
        CodesCase{"no channel to make", "Vault 3", 'X', 10, {}, "XX.VAULT..",
                  "the sensor orientation \"X\""},
        CodesCase{"no rate for the band letter", "Vault 3", 'Z', 0, {}, "XX.VAULT..",
                  "the file gives no sampling rate"},
        CodesCase{"a refused request leaves every code empty", "Vault 3", 'Z', 10,
                  {"ABC", {}, {}, {}, "N"}, "...", "network code \"ABC\""}),
    testing::row_name<CodesCase>);

// --- the SAC file ---

using testing::sac_integer;
using testing::sac_real;
using testing::sac_text;

// Runs the whole path from image to file bytes: decode, plan, then write as many samples as the
// header counts. A refused plan is reported but not fatal, since the helper has to return a value.
std::vector<unsigned char> sac_of(const EventImage& image, const ExportRequest& request) {
    const Header header = decoded(image);
    ExportPlan plan{};
    EXPECT_EQ(ExportRefusal::none, plan_export(header, request, plan));
    // The ramp starts at -50 and rises by one, so 100 samples end at 49; the extremes and the mean
    // expected below follow from that.
    const std::vector<std::int16_t> samples = eventgen::ramp(header.sample_count, -50);
    return sac_file_bytes(header, plan, samples.data(), samples.size());
}

// full_v3_event: 1999-12-31 23:59:50.5, 100 samples in 20 s, orientation N, event 23:59:55.2.
TEST(SacFile, HeaderFieldsOfAFullVersion3Event) {
    const std::vector<unsigned char> sac =
        sac_of(testing::full_v3_event(), {"KV", {}, "00", {}, "N"});
    // Each 16-bit sample takes 4 bytes in the file, as it is written as a float32.
    ASSERT_EQ(sac_header_size + 4 * 100, sac.size());
    EXPECT_FLOAT_EQ(0.202F, sac_real(sac, 0));   // DELTA: 20.2 s over 100 samples
    // Whole numbers and halves are exact in a float and can be compared for equality; values such
    // as 0.202 are not, so those fields are compared with GoogleTest's float tolerance.
    EXPECT_EQ(-50.0F, sac_real(sac, 1));         // DEPMIN
    EXPECT_EQ(49.0F, sac_real(sac, 2));          // DEPMAX
    EXPECT_EQ(0.0F, sac_real(sac, 5));           // B
    // The last sample lies one period short of the count: 99 x 0.202 s = 19.998 s.
    EXPECT_FLOAT_EQ(19.998F, sac_real(sac, 6));  // E: 99 periods
    // 23:59:55.2 less 23:59:50.5.
    EXPECT_FLOAT_EQ(4.7F, sac_real(sac, 7));     // O: the event time after the start
    EXPECT_FLOAT_EQ(37.456F, sac_real(sac, 31));   // STLA
    EXPECT_FLOAT_EQ(-122.25F, sac_real(sac, 32));  // STLO
    EXPECT_FLOAT_EQ(-0.5F, sac_real(sac, 35));     // EVLA
    EXPECT_FLOAT_EQ(36.544F, sac_real(sac, 36));   // EVLO
    EXPECT_FLOAT_EQ(12.0F, sac_real(sac, 38));     // EVDP, km
    EXPECT_FLOAT_EQ(4.5F, sac_real(sac, 39));      // MAG
    // The ramp from -50 to 49 adds up to -50, and over 100 samples that is -0.5.
    EXPECT_EQ(-0.5F, sac_real(sac, 56));           // DEPMEN
    EXPECT_EQ(0.0F, sac_real(sac, 57));            // CMPAZ: north
    EXPECT_EQ(90.0F, sac_real(sac, 58));           // CMPINC: horizontal
    // The start is split over six integer words in a row. The date is kept as a day of the year,
    // 365 for 31 December 1999, and the 5 tenths become 500 milliseconds.
    const std::int32_t times[] = {1999, 365, 23, 59, 50, 500};  // NZYEAR .. NZMSEC
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(times[i], sac_integer(sac, 70 + i)) << i;
    EXPECT_EQ(6, sac_integer(sac, 76));     // NVHDR
    EXPECT_EQ(100, sac_integer(sac, 79));   // NPTS
    EXPECT_EQ(1, sac_integer(sac, 85));     // IFTYPE: ITIME
    EXPECT_EQ(9, sac_integer(sac, 87));     // IZTYPE: IB
    EXPECT_EQ(55, sac_integer(sac, 95));    // IMAGTYP: IMW
    EXPECT_EQ(1, sac_integer(sac, 105));    // LEVEN
    // Text fields are addressed by byte, while numbers are addressed by 4-byte word: 110 words of
    // numbers take 440 bytes, so the texts begin at 440. A code is padded with blanks to the 8
    // characters of its field.
    EXPECT_EQ("STATI   ", sac_text(sac, 440, 8));   // KSTNM
    EXPECT_EQ("00      ", sac_text(sac, 464, 8));   // KHOLE
    EXPECT_EQ("MNN     ", sac_text(sac, 600, 8));   // KCMPNM: 4.95 per second, band M
    EXPECT_EQ("KV      ", sac_text(sac, 608, 8));   // KNETWK
    // Fields without a value here are SAC's undefined: SCALE, USER0, NORID, KEVNM, KINST.
    EXPECT_EQ(-12345.0F, sac_real(sac, 3));
    EXPECT_EQ(-12345.0F, sac_real(sac, 40));
    EXPECT_EQ(-12345, sac_integer(sac, 77));
    EXPECT_EQ(-12345.0F, sac_real(sac, 69));  // the last float word (unused)
    EXPECT_EQ(-12345, sac_integer(sac, 109));      // the last integer word (unused)
    // KEVNM is twice as wide as the other text fields read here, so its undefined value is padded
    // to 16 characters.
    EXPECT_EQ("-12345          ", sac_text(sac, 448, 16));
    EXPECT_EQ("-12345  ", sac_text(sac, 624, 8));
    // The samples as float32, exact.
    EXPECT_EQ(-50.0F, sac_real(sac, 158));
    // Sample 0 is word 158, straight after the 632-byte header. A float32 holds every 16-bit
    // integer exactly, so equality is the right test.
    EXPECT_EQ(49.0F, sac_real(sac, 158 + 99));
}

// O, the event time after the start: the library's dated event time, nearest the start.
struct EventOffsetCase {
    const char* name;
    // Both are times of day without a date. The writer has to choose the day of the event, and the
    // rows test that choice.
    ClockTime start, event;
    float o;  // seconds; -12345: undefined
};

void PrintTo(const EventOffsetCase& row, std::ostream* os) { *os << row.name; }

class SacEventTime : public ::testing::TestWithParam<EventOffsetCase> {};

// Stores the start and the event time in an image and reads back word 7 of the SAC file. An event
// time that is no real time must leave the word undefined and must not refuse the export.
TEST_P(SacEventTime, IsTheOffsetNearestTheStart) {
    const EventOffsetCase& row = GetParam();
    EventImage image = eventgen::valid_event(3, 1000);
    put(image, sensor_orientation, 'Z');
    put(image, event_time_kind, 'U');
    put(image, start_hour, static_cast<std::int16_t>(row.start.hour));
    put(image, start_minute, static_cast<std::int16_t>(row.start.minute));
    put(image, start_second, static_cast<std::int16_t>(row.start.second));
    put(image, start_tenths, static_cast<std::int16_t>(row.start.tenths));
    put(image, end_hour, static_cast<std::int16_t>(row.start.hour));
    // The starts used here lie at minute 0 of the same hour, so the end comes some 40 minutes
    // later and the file has a rate.
    put(image, end_minute, 40);
    // The event hour is stored in a single byte, unlike the event's minute, second and tenths.
    put(image, event_hour, static_cast<std::int8_t>(row.event.hour));
    put(image, event_minute, static_cast<std::int16_t>(row.event.minute));
    put(image, event_second, static_cast<std::int16_t>(row.event.second));
    put(image, event_tenths, static_cast<std::int16_t>(row.event.tenths));
    const std::vector<unsigned char> sac = sac_of(image, station_only("STA"));
    EXPECT_FLOAT_EQ(row.o, sac_real(sac, 7));
}

// Offsets run from just above -12 hours up to and including +12 hours. An event at 22:00:05.1 is
// 43200.1 s after 10:00:05.0, so it is put on the day before: 43200.1 - 86400 = -43199.9. Exactly
// 12 hours either way gives +43200. Floats of this size are about 0.004 apart, so the tenth still
// shows in the comparison.
INSTANTIATE_TEST_SUITE_P(
    EventTimes, SacEventTime,
    ::testing::Values(
        EventOffsetCase{"7 s before the start", {10, 0, 5, 0}, {9, 59, 58, 0}, -7.0F},
        EventOffsetCase{"after the start", {10, 0, 5, 0}, {10, 0, 7, 5}, 2.5F},
        EventOffsetCase{"exactly 12 hours after", {10, 0, 5, 0}, {22, 0, 5, 0}, 43200.0F},
        EventOffsetCase{"a tenth past 12 hours after: the day before", {10, 0, 5, 0},
                        {22, 0, 5, 1}, -43199.9F},
        EventOffsetCase{"exactly 12 hours before: after", {12, 0, 0, 0}, {0, 0, 0, 0},
                        43200.0F},
        EventOffsetCase{"a tenth under 12 hours before", {12, 0, 0, 0}, {0, 0, 0, 1},
                        -43199.9F},
        EventOffsetCase{"second 60 is no real time", {10, 0, 5, 0}, {10, 0, 60, 0},
                        -12345.0F},
        EventOffsetCase{"minute 60", {10, 0, 5, 0}, {10, 60, 0, 0}, -12345.0F},
        EventOffsetCase{"hour 24", {10, 0, 5, 0}, {24, 0, 0, 0}, -12345.0F},
        EventOffsetCase{"negative hour", {10, 0, 5, 0}, {-1, 0, 7, 0}, -12345.0F},
        EventOffsetCase{"negative second", {10, 0, 5, 0}, {10, 0, -1, 0}, -12345.0F},
        EventOffsetCase{"tenths 10", {10, 0, 5, 0}, {10, 0, 7, 10}, -12345.0F},
        EventOffsetCase{"tenths -1", {10, 0, 5, 0}, {10, 0, 7, -1}, -12345.0F}),
    testing::row_name<EventOffsetCase>);

// Every field the event does not fill holds SAC's undefined value, to the last float (word 69)
// and the last texts (KDATRD, KINST); no samples, no extremes.
TEST(SacFile, UndefinedWordsAndNoSamples) {
    const EventImage image = testing::plain_v2_event();
    const Header header = decoded(image);
    ExportPlan plan{};
    ASSERT_EQ(ExportRefusal::none, plan_export(header, ExportRequest{}, plan));
    // The plan is made from the header, so it has a rate even though no samples are passed to the
    // writer.
    const std::vector<unsigned char> sac = sac_file_bytes(header, plan, nullptr, 0);
    ASSERT_EQ(sac_header_size, sac.size());
    // Words 1, 2 and 56 are the lowest, highest and mean sample. Without samples they must be
    // undefined, as a 0 would read as a measured value.
    for (const std::size_t word : {1U, 2U, 3U, 4U, 8U, 40U, 49U, 56U, 68U, 69U}) {
        EXPECT_EQ(-12345.0F, sac_real(sac, word)) << word;
    }
    for (const std::size_t word : {77U, 78U, 84U, 86U, 88U, 104U, 106U, 109U}) {
        EXPECT_EQ(-12345, sac_integer(sac, word)) << word;
    }
    for (const std::size_t offset : {472U, 480U, 560U, 568U, 592U, 616U, 624U}) {
        EXPECT_EQ("-12345  ", sac_text(sac, offset, 8)) << offset;
    }
    EXPECT_EQ(0, sac_integer(sac, 79));        // NPTS
    // With no samples there is no last one, and E stays at the begin time; counting one period
    // less than the samples would put it before B.
    EXPECT_EQ(0.0F, sac_real(sac, 6));    // E
}

// IMAGTYP for each magnitude type SAC names, in any case; CMPAZ and CMPINC of each orientation.
TEST(SacFile, MagnitudeTypesAndOrientations) {
    // MS and Ms share a code, since case does not matter. A type that is not in the list, or the
    // bare letter M, leaves the word undefined.
    const std::pair<const char*, std::int32_t> types[] = {
        {"mb", 52}, {"MS", 53}, {"Ms", 53}, {"ML", 54}, {"mw", 55}, {"Md", 56}, {"Mx", -12345},
        {"M", -12345}};
    for (const auto& [type, code] : types) {
        EventImage image = testing::full_v3_event();
        put(image, magnitude_type, type);
        EXPECT_EQ(code, sac_integer(sac_of(image, ExportRequest{}), 95)) << type;
    }
    // SAC measures the incidence from the vertical, so Z is 0 and a horizontal component is 90;
    // the azimuth runs clockwise from north, so E is 90.
    struct Orientation { unsigned char stored; float azimuth, incidence; };
    const Orientation orientations[] = {{'Z', 0.0F, 0.0F}, {'N', 0.0F, 90.0F},
                                        {'E', 90.0F, 90.0F}, {'X', -12345.0F, -12345.0F}};
    for (const Orientation& row : orientations) {
        EventImage image = testing::full_v3_event();
        put(image, sensor_orientation, row.stored);
        // The channel is given because none can be made of X. It is the same for each row while
        // the expected angles differ, so the angles come from the stored orientation and not from
        // the channel code.
        const std::vector<unsigned char> sac = sac_of(image, {{}, {}, {}, "HN1", "N"});
        EXPECT_EQ(row.azimuth, sac_real(sac, 57)) << row.stored;
        EXPECT_EQ(row.incidence, sac_real(sac, 58)) << row.stored;
    }
}

// What the file does not give stays undefined: a version 2 header has no event data.
TEST(SacFile, NoEventDataInVersion2AndAnEventTimeAfterMidnight) {
    const std::vector<unsigned char> v2 = sac_of(testing::plain_v2_event(), ExportRequest{});
    for (const std::size_t word : {7U, 35U, 36U, 38U, 39U}) {  // O, EVLA, EVLO, EVDP, MAG
        EXPECT_EQ(-12345.0F, sac_real(v2, word)) << word;
    }
    EXPECT_EQ(-12345, sac_integer(v2, 95));                  // IMAGTYP
    // An empty location is written as undefined, not as eight blanks.
    EXPECT_EQ("-12345  ", sac_text(v2, 464, 8));         // KHOLE, no location given
    EXPECT_EQ(0.0F, sac_real(v2, 58));                  // CMPINC of Z: vertical

    EventImage image = testing::full_v3_event();       // starts 23:59:50.5
    // An event at 00:00:03.0 is earlier on the clock than the start but belongs to the next day:
    // 9.5 s to midnight and 3 s more give 12.5 s.
    put(image, event_hour, 0);
    put(image, event_minute, 0);
    put(image, event_second, 3);
    put(image, event_tenths, 0);
    put(image, magnitude_type, "Mx");                  // no type SAC names
    const std::vector<unsigned char> v3 = sac_of(image, ExportRequest{});
    EXPECT_FLOAT_EQ(12.5F, sac_real(v3, 7));            // O, the next day
    // The magnitude itself is still written when its type has no SAC code; only the type word
    // stays undefined.
    EXPECT_FLOAT_EQ(4.5F, sac_real(v3, 39));
    EXPECT_EQ(-12345, sac_integer(v3, 95));
}

}  // namespace
}  // namespace kvo
