// The exports' rate: the sample count over the exact span from start to end, tenths included,
// as a reduced fraction, while the header report's SPS keeps its whole seconds; the band letter
// of that rate; a nominal rate over both; and SAC's DELTA, E and STEL of it.
#include <gtest/gtest.h>

#include "support/param_names.h"
#include "support/sac_words.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <kvo/export.h>
#include <kvo/header.h>
#include <kvo/reader.h>
#include <kvo/sac.h>

#include "event_builder.h"

namespace kvo {
namespace {

using namespace header_field;
using eventgen::EventImage;
using eventgen::put;

using Clock = eventgen::StoredClock;

// valid_event's 2005-03-14, from `start` to `end`, with `samples` samples, orientation Z.
Header header_of(std::int32_t samples, Clock start, Clock end) {
    EventImage image = eventgen::valid_event(3, samples);
    put(image, sensor_orientation, 'Z');
    eventgen::put_span(image, start, end);
    const HeaderCheck check = check_event_header(image.prefix, image.header);
    EXPECT_EQ(Status::ok, check.status);
    return decode_header(image.prefix, image.header, check.sample_count);
}

struct SpanCase {
    const char* name;
    std::int32_t samples;
    Clock start, end;
    std::optional<ExactRate> nominal;
    ExactRate rate;       // {0, 0}: refused with `refusal`
    const char* channel;  // the band letter's channel
    std::optional<double> sps;  // the report's, unchanged
    const char* refusal;
};

void PrintTo(const SpanCase& row, std::ostream* os) { *os << row.name; }

class SpanRate : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanRate, IsTheCountOverTheExactSpan) {
    const SpanCase& row = GetParam();
    const Header header = header_of(row.samples, row.start, row.end);
    EXPECT_EQ(row.sps, header.sampling_rate);
    ExportRequest request;
    request.station = "STA";
    request.nominal_rate = row.nominal;
    ExportPlan plan{};
    const ExportRefusal refusal = plan_export(header, request, plan);
    EXPECT_EQ(row.refusal, refusal_text(refusal, request, header));
    ExactRate rate{};
    EXPECT_EQ(refusal, export_rate(header, request, rate));
    if (refusal != ExportRefusal::none) return;
    EXPECT_EQ(row.rate.samples, plan.rate.samples);
    EXPECT_EQ(row.rate.seconds, plan.rate.seconds);
    EXPECT_EQ(row.rate.samples, rate.samples);
    EXPECT_EQ(row.rate.seconds, rate.seconds);
    EXPECT_EQ(row.channel, plan.codes.channel);
}

const char* const zero_span =
    "the file gives no sampling rate: its end time is its start time (a span of 0 s); give the "
    "rate with --rate";

INSTANTIATE_TEST_SUITE_P(
    Spans, SpanRate,
    ::testing::Values(
        SpanCase{"1000 samples from 10:00:00.5 to 10:00:10.4: 1000 / 9.9 s", 1000,
                 {10, 0, 0, 5}, {10, 0, 10, 4}, {}, {10000, 99}, "HNZ", 1000.0 / 9, ""},
        SpanCase{"3000 samples over 29.5 s past midnight", 3000, {23, 59, 50, 5}, {0, 0, 20, 0},
                 {}, {6000, 59}, "HNZ", 3000.0 / 29, ""},
        SpanCase{"a fifth of a second across midnight", 100, {23, 59, 59, 9}, {0, 0, 0, 1}, {},
                 {500, 1}, "CNZ", std::nullopt, ""},
        SpanCase{"the band follows the span: 750 in 9.9 s is B, not 750 / 9's H", 750,
                 {10, 0, 0, 5}, {10, 0, 10, 4}, {}, {2500, 33}, "BNZ", 750.0 / 9, ""},
        SpanCase{"a span of zero is no rate", 100, {10, 0, 0, 5}, {10, 0, 0, 5}, {}, {0, 0}, "",
                 std::nullopt, zero_span},
        SpanCase{"a tenth before the start is no rate", 100, {10, 0, 0, 5}, {10, 0, 0, 4}, {},
                 {0, 0}, "", std::nullopt,
                 "the file gives no sampling rate: its end time lies before its start time; "
                 "give the rate with --rate"},
        SpanCase{"a nominal rate wins over the span", 1000, {10, 0, 0, 5}, {10, 0, 10, 4},
                 ExactRate{100, 1}, {100, 1}, "HNZ", 1000.0 / 9, ""},
        SpanCase{"a nominal rate gives a span of zero its rate and band", 100, {10, 0, 0, 5},
                 {10, 0, 0, 5}, ExactRate{1, 2}, {1, 2}, "LNZ", std::nullopt, ""},
        SpanCase{"a nominal rate of 0 is refused", 100, {10, 0, 0, 0}, {10, 0, 10, 0},
                 ExactRate{0, 1}, {0, 0}, "", 10.0,
                 "the nominal rate of 0 samples in 1 seconds is not above 0"}),
    testing::row_name<SpanCase>);

using testing::sac_integer;
using testing::sac_real;

// 1000 samples over 9.9 s: DELTA 0.0099 s, the last sample 9.8901 s after the first, so that
// the trace ends (start + npts * DELTA) at the header's end; STEL from the request's elevation.
TEST(SacRate, DeltaAndEndOfTheExactSpanAndTheElevation) {
    const Header header = header_of(1000, {10, 0, 0, 5}, {10, 0, 10, 4});
    ExportRequest request;
    request.station = "STA";
    request.elevation = 1283.5;
    ExportPlan plan{};
    ASSERT_EQ(ExportRefusal::none, plan_export(header, request, plan));
    const std::vector<std::int16_t> samples(1000, 7);
    const std::vector<unsigned char> sac =
        sac_file_bytes(header, plan, samples.data(), samples.size());
    EXPECT_EQ(0.0099F, sac_real(sac, 0));    // DELTA
    EXPECT_EQ(9.8901F, sac_real(sac, 6));    // E
    EXPECT_EQ(1283.5F, sac_real(sac, 33));   // STEL
    EXPECT_EQ(10, sac_integer(sac, 72));    // NZHOUR
    EXPECT_EQ(500, sac_integer(sac, 75));   // NZMSEC

    request.elevation.reset();
    ASSERT_EQ(ExportRefusal::none, plan_export(header, request, plan));
    EXPECT_EQ(-12345.0F, sac_real(sac_file_bytes(header, plan, samples.data(), samples.size()),
                                  33));
}

}  // namespace
}  // namespace kvo
