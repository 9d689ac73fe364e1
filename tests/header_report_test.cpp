/*
 * Tests the text report of an event header, first as a whole and then line by line. A test takes a
 * sample event image, edits header fields, turns the header into report text and compares the line
 * whose label matches the expected one. Two paths lead to that text: report_of runs the header
 * check and takes the sample count from it, while report_text skips the check and is given the
 * count. ReportLine takes the first path, so its edits must leave a valid header; ReportExtremes
 * takes the second, because some of its values would be refused.
 */
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <cstdint>
#include <functional>

#include <kvo/reader.h>

#include "dump/header_report.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo {
namespace {

using eventgen::EventImage;
using namespace header_field;

// The report of any header, valid or not, as decoded.
std::string report_text(const EventImage& image, std::int32_t sample_count) {
    std::string report;
    // No check runs here to supply the sample count, so the caller passes it. That is what allows
    // a header which the check refuses to be printed.
    write_header_report(report, decode_header(image.prefix, image.header, sample_count));
    return report;
}

// For headers that are meant to be valid. The count comes from the check, so a row that changes
// the stored count sees the change in the report.
std::string report_of(const EventImage& image) {
    const HeaderCheck check = check_event_header(image.prefix, image.header);
    // This has to be EXPECT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a string. After a failure the report is therefore still written and
    // compared.
    EXPECT_EQ(Status::ok, check.status);
    return report_text(image, check.sample_count);
}

// The line of the report that starts with `label`, or "(missing)".
std::string line_of(const std::string& report, const std::string& label) {
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = report.find('\n', start);
        // On a last line without a newline, end is npos and the length is far too large; substr
        // cuts it to what is left, so that line can still be found.
        const std::string line = report.substr(start, end - start);
        // The label must stand at the start of the line, and the first such line wins. A line
        // shorter than the label does not match.
        if (line.compare(0, label.size(), label) == 0) return line;
        // Must come before the step below, since npos + 1 is 0 and the search would start over
        // from the top without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Returned as ordinary text, so that the comparison in the caller fails and shows this word
    // beside the expected line.
    return "(missing)";
}

// The only comparison of the complete text, so it is the one that notices a changed order of lines
// or an additional line. The line tests below look at a single label each.
TEST(HeaderReport, WholeReportOfBothVersions) {
    EXPECT_EQ(testing::full_v3_report, report_of(testing::full_v3_event()));
    EXPECT_EQ(testing::plain_v2_report, report_of(testing::plain_v2_event()));
}

struct LineCase {
    const char* name;
    // 3 selects the full version 3 event; any other number selects the version 2 event.
    std::int16_t version;
    std::function<void(EventImage&)> change;
    // The complete expected line. It must contain a colon, because the test takes the label from
    // it.
    std::string line;
};

void PrintTo(const LineCase& row, std::ostream* os) { *os << row.name; }

class ReportLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReportLine, ChoosesTheRightForm) {
    const LineCase& row = GetParam();
    EventImage image = row.version == 3 ? testing::full_v3_event() : testing::plain_v2_event();
    row.change(image);
    // The label runs up to and including the first colon: "End Time: 00:-5:10.7" gives "End
    // Time:". With no colon, npos + 1 is 0, the label is empty and the first line of the report
    // would match.
    const std::string label = row.line.substr(0, row.line.find(':') + 1);
    EXPECT_EQ(row.line, line_of(report_of(image), label)) << row.name;
}

// Two of these bytes read as an int16 give 0x5555, or 21845, which is neither 0 nor -1, and 'U' is
// also the event time kind that lets a time be shown. A report that took these bytes for version 3
// fields would thus print values where the rows expect "?".
void fill_v3_area(EventImage& image) {
    // What would be version 3 fields, as comment characters of a version 2 header.
    for (std::size_t i = 80; i < header_size; ++i) image.header.bytes[i] = 'U';
}

// Each row fixes one choice between forms. The magnitude is the type, a blank and the number, so
// an empty type leaves two blanks after the colon, and a type of four blanks, trimmed to one,
// leaves three. An empty text prints as null, but a blank one as a single blank. Tenths are
// printed as stored: 15 becomes ".15" and is not carried into the seconds.
INSTANTIATE_TEST_SUITE_P(
    TwoForms, ReportLine,
    ::testing::Values(
        LineCase{"v2 ignores ad_bits bytes", 2, fill_v3_area, "A/D Converter Bits: ?"},
        LineCase{"v2 ignores event position", 2, fill_v3_area, "Event Latitude: ?"},
        LineCase{"v2 ignores event time", 2,
                 [](EventImage& i) { fill_v3_area(i); eventgen::put(i, event_time_flag, 0); },
                 "Event Time: ?"},
        LineCase{"v2 ignores magnitude", 2, fill_v3_area, "Event Magnitude: ?"},
        LineCase{"v2 ignores depth", 2, fill_v3_area, "Event Depth: ?"},
        LineCase{"v2 comment is a word text", 2, fill_v3_area,
                 "Comment: " + std::string(60, 'U')},
        LineCase{"v3 ad_bits 0 is unknown", 3, [](EventImage& i) { eventgen::put(i, ad_bits, 0); },
                 "A/D Converter Bits: ?"},
        LineCase{"v3 event time flag -1", 3,
                 [](EventImage& i) { eventgen::put(i, event_time_flag, -1); }, "Event Time: ?"},
        LineCase{"v3 event time kind not U", 3,
                 [](EventImage& i) { eventgen::put(i, event_time_kind, 'u'); }, "Event Time: ?"},
        LineCase{"event hour is a signed byte", 3,
                 [](EventImage& i) { eventgen::put(i, event_hour, std::int8_t{-128}); },
                 "Event Time: -128:59:55.2"},
        LineCase{"event hour 0x7F", 3,
                 [](EventImage& i) { eventgen::put(i, event_hour, std::int8_t{127}); },
                 "Event Time: 127:59:55.2"},
        LineCase{"no event position", 3,
                 [](EventImage& i) {
                     // Both pairs must be cleared, because the position counts as unknown only
                     // when it is zero throughout. The next row shows that a single nonzero value
                     // is enough to print it.
                     eventgen::put(i, event_latitude, {0, 0});
                     eventgen::put(i, event_longitude, {0, 0});
                 },
                 "Event Longitude: ?"},
        LineCase{"one nonzero word is a position", 3,
                 [](EventImage& i) {
                     eventgen::put(i, event_latitude, {0, 0});
                     // The one value that is not zero: 0 + 1 * 0.001 prints as 0.001000.
                     eventgen::put(i, event_longitude, {0, 1});
                 },
                 "Event Longitude: 0.001000"},
        LineCase{"magnitude 0 is unknown", 3,
                 [](EventImage& i) { eventgen::put(i, magnitude_tenths, 0); }, "Event Magnitude: ?"},
        LineCase{"empty magnitude type keeps its blank", 3,
                 [](EventImage& i) { eventgen::put(i, magnitude_type, ""); },
                 "Event Magnitude:  4.5"},
        LineCase{"blank magnitude type trims to one blank", 3,
                 [](EventImage& i) { eventgen::put(i, magnitude_type, "    "); },
                 "Event Magnitude:   4.5"},
        LineCase{"a three-character magnitude type", 3,
                 [](EventImage& i) { eventgen::put(i, magnitude_type, "Mwp"); },
                 "Event Magnitude: Mwp 4.5"},
        LineCase{"a magnitude type at its full four characters", 3,
                 [](EventImage& i) { eventgen::put(i, magnitude_type, "mB_L"); },
                 "Event Magnitude: mB_L 4.5"},
        LineCase{"a sensor location at its full fifteen characters", 3,
                 [](EventImage& i) { eventgen::put(i, sensor_location, "PARKFIELD VINEY"); },
                 "Sensor Location: PARKFIELD VINEY"},
        LineCase{"a negative coordinate with one thousandth", 3,
                 [](EventImage& i) { eventgen::put(i, sensor_latitude, {-33, 1}); },
                 "Sensor Latitude: -33.001000"},
        LineCase{"negative magnitude", 3,
                 [](EventImage& i) { eventgen::put(i, magnitude_tenths, -5); },
                 "Event Magnitude: Mw -0.5"},
        LineCase{"depth 0 is unknown", 3, [](EventImage& i) { eventgen::put(i, depth_tenths, 0); },
                 "Event Depth: ?"},
        LineCase{"blank comment is one blank", 3,
                 [](EventImage& i) { eventgen::put(i, comment_v3, std::string(60, ' ')); },
                 "Comment:  "},
        LineCase{"zero comment is null", 3, [](EventImage& i) { eventgen::put(i, comment_v3, ""); },
                 "Comment: null"},
        LineCase{"zero location is null", 3,
                 [](EventImage& i) { eventgen::put(i, sensor_location, ""); },
                 "Sensor Location: null"},
        LineCase{"year modulo 100", 3, [](EventImage& i) { eventgen::put(i, start_year, 2005); },
                 "Start Date: 12/31/05"},
        LineCase{"tenths printed as stored", 3,
                 [](EventImage& i) { eventgen::put(i, start_tenths, 15); },
                 "Start Time: 23:59:50.15"},
        LineCase{"negative time fields", 3,
                 [](EventImage& i) { eventgen::put(i, end_minute, -5); }, "End Time: 00:-5:10.7"},
        LineCase{"zero duration has no rate", 3,
                 [](EventImage& i) {
                     // The start stays at 23:59:50.5 and the end tenths at 7, so the times are 0.2
                     // s apart. The rate divides by whole seconds, here 0, so there is none to
                     // print.
                     eventgen::put(i, end_hour, 23);
                     eventgen::put(i, end_minute, 59);
                     eventgen::put(i, end_second, 50);
                 },
                 "SPS: ?"},
        LineCase{"halfway rate rounds up", 3,
                 [](EventImage& i) {
                     // From 0:00:00.0 to 0:02:08.0 is 128 s, as the end hour of the full event is
                     // already 0. 12801 / 128 is exactly 100.0078125, which a double holds without
                     // error, so the seventh decimal is a true tie. Rounding it to even would
                     // print 100.007812; the report must round it up to 100.007813.
                     eventgen::set_sample_count(i, 12801);
                     eventgen::put(i, start_hour, 0);
                     eventgen::put(i, start_minute, 0);
                     eventgen::put(i, start_second, 0);
                     eventgen::put(i, start_tenths, 0);
                     eventgen::put(i, end_minute, 2);
                     eventgen::put(i, end_second, 8);
                     eventgen::put(i, end_tenths, 0);
                 },
                 "SPS: 100.007813"},
        LineCase{"long sample count", 3,
                 [](EventImage& i) { eventgen::set_sample_count(i, 250000); },
                 "Number of Samples: 250000"}), testing::row_name<LineCase>);

// Every int16 field of the report at both ends of its range, on the full version 3 header. The
// report is run on the header as it is: the extremes of the date and of the upper time bounds
// would be refused by validation, but the report itself must still print any value it is given,
// with no overflow.
struct ExtremeCase {
    const char* name;
    // Receives the value to write as well as the image, so that one row serves both ends of the
    // range.
    std::function<void(EventImage&, std::int16_t)> change;
    std::string line_at_min;  // with the field at -32768
    std::string line_at_max;  // with the field at 32767
};

void PrintTo(const ExtremeCase& row, std::ostream* os) { *os << row.name; }

// For a field that is one int16 by itself. The halves of a coordinate need the helpers below,
// because a pair is written as a whole.
std::function<void(EventImage&, std::int16_t)> field(Int16Field f) {
    return [f](EventImage& i, std::int16_t v) { eventgen::put(i, f, v); };
}

// One half of a coordinate pair, the other half as the full header has it.
std::function<void(EventImage&, std::int16_t)> whole_of(CoordinatePairField f) {
    // The other half is read back from the image when the edit runs, not when the table is built,
    // since there is no image before then.
    return [f](EventImage& i, std::int16_t v) {
        eventgen::put(i, f, {v, field_value(i.header, f).thousandths});
    };
}
std::function<void(EventImage&, std::int16_t)> thousandths_of(CoordinatePairField f) {
    return [f](EventImage& i, std::int16_t v) {
        eventgen::put(i, f, {field_value(i.header, f).whole, v});
    };
}
// The pair (whole, extreme) with a fixed whole part.
std::function<void(EventImage&, std::int16_t)> pair_with_whole(std::int16_t whole) {
    // Sets both halves, so the result does not depend on the coordinate in the full header. It
    // writes the sensor latitude, so rows that use it must expect a "Sensor Latitude:" line.
    return [whole](EventImage& i, std::int16_t v) { eventgen::put(i, sensor_latitude, {whole, v}); };
}

class ReportExtremes : public ::testing::TestWithParam<ExtremeCase> {};

// Runs each row twice, at -32768 and at 32767, and names the value in the failure message so that
// the two can be told apart.
TEST_P(ReportExtremes, PrintsBothEndsOfTheRange) {
    const ExtremeCase& row = GetParam();
    const std::pair<std::int16_t, std::string> ends[] = {{INT16_MIN, row.line_at_min},
                                                         {INT16_MAX, row.line_at_max}};
    for (const auto& [value, line] : ends) {
        // Built anew for each end, so that the second pass starts from the full header and not
        // from the edit of the first.
        EventImage image = testing::full_v3_event();
        row.change(image, value);
        // Taken from the expected line of this end, up to its first colon, as in ReportLine.
        const std::string label = line.substr(0, line.find(':') + 1);
        // Uses report_text because report_of would record a failure for the values that the check
        // refuses. The 100 is a plain filler: no row here looks at the sample count or the rate.
        EXPECT_EQ(line, line_of(report_text(image, 100), label)) << row.name << " at " << value;
    }
}

// A remainder takes the sign of the year: -32768 % 100 is -68, and 32767 % 100 is 67. A coordinate
// is the whole part plus thousandths * 0.001, where positive thousandths are negated if the whole
// part is negative. With whole 37, -32768 gives 37 - 32.768 = 4.232. With whole -122, 32767 is
// negated and gives -154.767, while -32768 is already negative and gives -154.768. With whole 0
// nothing is negated, so the thousandths alone decide the sign.
INSTANTIATE_TEST_SUITE_P(
    Int16Fields, ReportExtremes,
    ::testing::Values(
        ExtremeCase{"start_year modulo 100 keeps the sign", field(start_year),
                    "Start Date: 12/31/-68", "Start Date: 12/31/67"},
        ExtremeCase{"start_month", field(start_month), "Start Date: -32768/31/99",
                    "Start Date: 32767/31/99"},
        ExtremeCase{"start_day", field(start_day), "Start Date: 12/-32768/99",
                    "Start Date: 12/32767/99"},
        ExtremeCase{"start_hour", field(start_hour), "Start Time: -32768:59:50.5",
                    "Start Time: 32767:59:50.5"},
        ExtremeCase{"start_minute", field(start_minute), "Start Time: 23:-32768:50.5",
                    "Start Time: 23:32767:50.5"},
        ExtremeCase{"start_second", field(start_second), "Start Time: 23:59:-32768.5",
                    "Start Time: 23:59:32767.5"},
        ExtremeCase{"start_tenths", field(start_tenths), "Start Time: 23:59:50.-32768",
                    "Start Time: 23:59:50.32767"},
        ExtremeCase{"end_hour", field(end_hour), "End Time: -32768:00:10.7",
                    "End Time: 32767:00:10.7"},
        ExtremeCase{"end_minute", field(end_minute), "End Time: 00:-32768:10.7",
                    "End Time: 00:32767:10.7"},
        ExtremeCase{"end_second", field(end_second), "End Time: 00:00:-32768.7",
                    "End Time: 00:00:32767.7"},
        ExtremeCase{"end_tenths", field(end_tenths), "End Time: 00:00:10.-32768",
                    "End Time: 00:00:10.32767"},
        ExtremeCase{"ad_base", field(ad_base), "A/D Converter Base: -32768",
                    "A/D Converter Base: 32767"},
        ExtremeCase{"ad_bits", field(ad_bits), "A/D Converter Bits: -32768",
                    "A/D Converter Bits: 32767"},
        ExtremeCase{"data_minimum", field(data_minimum), "Data Minimum: -32768",
                    "Data Minimum: 32767"},
        ExtremeCase{"data_maximum", field(data_maximum), "Data Maximum: -32768",
                    "Data Maximum: 32767"},
        ExtremeCase{"sensor latitude whole, thousandths 456 negated", whole_of(sensor_latitude),
                    "Sensor Latitude: -32768.456000", "Sensor Latitude: 32767.456000"},
        ExtremeCase{"sensor latitude thousandths, whole 37", thousandths_of(sensor_latitude),
                    "Sensor Latitude: 4.232000", "Sensor Latitude: 69.767000"},
        ExtremeCase{"sensor longitude whole, thousandths 250", whole_of(sensor_longitude),
                    "Sensor Longitude: -32768.250000", "Sensor Longitude: 32767.250000"},
        ExtremeCase{"sensor longitude thousandths, whole -122", thousandths_of(sensor_longitude),
                    "Sensor Longitude: -154.768000", "Sensor Longitude: -154.767000"},
        ExtremeCase{"thousandths with whole -1: only a positive one is negated",
                    pair_with_whole(-1), "Sensor Latitude: -33.768000",
                    "Sensor Latitude: -33.767000"},
        ExtremeCase{"thousandths with whole 0 carry the sign", pair_with_whole(0),
                    "Sensor Latitude: -32.768000", "Sensor Latitude: 32.767000"},
        ExtremeCase{"thousandths with whole -32768", pair_with_whole(INT16_MIN),
                    "Sensor Latitude: -32800.768000", "Sensor Latitude: -32800.767000"},
        ExtremeCase{"thousandths with whole 32767", pair_with_whole(INT16_MAX),
                    "Sensor Latitude: 32734.232000", "Sensor Latitude: 32799.767000"},
        ExtremeCase{"event latitude whole, thousandths -500", whole_of(event_latitude),
                    "Event Latitude: -32768.500000", "Event Latitude: 32766.500000"},
        ExtremeCase{"event latitude thousandths, whole 0", thousandths_of(event_latitude),
                    "Event Latitude: -32.768000", "Event Latitude: 32.767000"},
        ExtremeCase{"event longitude whole, thousandths -456", whole_of(event_longitude),
                    "Event Longitude: -32768.456000", "Event Longitude: 32766.544000"},
        ExtremeCase{"event longitude thousandths, whole 37", thousandths_of(event_longitude),
                    "Event Longitude: 4.232000", "Event Longitude: 69.767000"},
        ExtremeCase{"event_time_flag other than -1 shows the time", field(event_time_flag),
                    "Event Time: 23:59:55.2", "Event Time: 23:59:55.2"},
        ExtremeCase{"event_minute", field(event_minute), "Event Time: 23:-32768:55.2",
                    "Event Time: 23:32767:55.2"},
        ExtremeCase{"event_second", field(event_second), "Event Time: 23:59:-32768.2",
                    "Event Time: 23:59:32767.2"},
        ExtremeCase{"event_tenths", field(event_tenths), "Event Time: 23:59:55.-32768",
                    "Event Time: 23:59:55.32767"},
        ExtremeCase{"magnitude_tenths", field(magnitude_tenths), "Event Magnitude: Mw -3276.8",
                    "Event Magnitude: Mw 3276.7"},
        ExtremeCase{"depth_tenths", field(depth_tenths), "Event Depth: -3276.8",
                    "Event Depth: 3276.7"}),
    testing::row_name<ExtremeCase>);

TEST(HeaderReport, ZeroOrientationByteIsWrittenAsIs) {
    EventImage image = testing::full_v3_event();
    eventgen::put(image, sensor_orientation, std::uint8_t{0});
    // The length is given because a string built from the bare literal would end before the zero
    // byte: 20 characters of label and blank, plus the zero, make 21. The comparison then fails if
    // the report drops that byte or prints something in its place.
    EXPECT_EQ(std::string("Sensor Orientation: \0", 21), line_of(report_of(image), "Sensor Orientation:"));
}

}  // namespace
}  // namespace kvo
