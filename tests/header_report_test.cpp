#include <gtest/gtest.h>

#include "support/param_names.h"

#include <functional>

#include "dump/header_report.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo {
namespace {

using eventgen::EventImage;
using namespace header_field;

std::string report_of(const EventImage& image, DumpMode mode = DumpMode::header_only) {
    const HeaderCheck check = check_event_header(image.prefix, image.header);
    EXPECT_TRUE(check.valid);
    std::FILE* out = std::tmpfile();
    write_header_report(out, image.header, check.sample_count, mode);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

// The line of the report that starts with `label`, or "(missing)".
std::string line_of(const std::string& report, const std::string& label) {
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = report.find('\n', start);
        const std::string line = report.substr(start, end - start);
        if (line.compare(0, label.size(), label) == 0) return line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "(missing)";
}

TEST(HeaderReport, WholeReportOfBothVersions) {
    EXPECT_EQ(testing::full_v3_report, report_of(testing::full_v3_event()));
    EXPECT_EQ(testing::plain_v2_report, report_of(testing::plain_v2_event()));
    EXPECT_EQ(std::string(testing::full_v3_report) + "Data:\n",
              report_of(testing::full_v3_event(), DumpMode::both));
}

struct LineCase {
    const char* name;
    std::int16_t version;
    std::function<void(EventImage&)> change;
    std::string line;
};

void PrintTo(const LineCase& row, std::ostream* os) { *os << row.name; }

class ReportLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReportLine, ChoosesTheRightForm) {
    const LineCase& row = GetParam();
    EventImage image = row.version == 3 ? testing::full_v3_event() : testing::plain_v2_event();
    row.change(image);
    const std::string label = row.line.substr(0, row.line.find(':') + 1);
    EXPECT_EQ(row.line, line_of(report_of(image), label)) << row.name;
}

void fill_v3_area(EventImage& image) {
    // What would be version 3 fields, as comment characters of a version 2 header.
    for (std::size_t i = 80; i < header_size; ++i) image.header.bytes[i] = 'U';
}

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
        LineCase{"no event position", 3,
                 [](EventImage& i) {
                     eventgen::put(i, event_latitude, {0, 0});
                     eventgen::put(i, event_longitude, {0, 0});
                 },
                 "Event Longitude: ?"},
        LineCase{"one nonzero word is a position", 3,
                 [](EventImage& i) {
                     eventgen::put(i, event_latitude, {0, 0});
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
        LineCase{"negative magnitude", 3,
                 [](EventImage& i) { eventgen::put(i, magnitude_tenths, -5); },
                 "Event Magnitude: Mw -0.5"},
        LineCase{"depth 0 is unknown", 3, [](EventImage& i) { eventgen::put(i, depth_tenths, 0); },
                 "Event Depth: ?"},
        LineCase{"depth extreme", 3, [](EventImage& i) { eventgen::put(i, depth_tenths, -32768); },
                 "Event Depth: -3276.8"},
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
                     eventgen::put(i, end_hour, 23);
                     eventgen::put(i, end_minute, 59);
                     eventgen::put(i, end_second, 50);
                 },
                 "SPS: ?"},
        LineCase{"halfway rate rounds up", 3,
                 [](EventImage& i) {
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

TEST(HeaderReport, ZeroOrientationByteIsWrittenAsIs) {
    EventImage image = testing::full_v3_event();
    eventgen::put(image, sensor_orientation, std::uint8_t{0});
    EXPECT_EQ(std::string("Sensor Orientation: \0", 21), line_of(report_of(image), "Sensor Orientation:"));
}

}  // namespace
}  // namespace kvo
