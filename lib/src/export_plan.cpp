// The plan of an export: the request checked, then the rate, the start and the codes, for every
// format.
#include <kvo/export.h>

#include <numeric>

#include "export_rules.h"

namespace kvo {
namespace {

// The sample count over the span's tenths, reduced: 1000 samples over 9.9 s are 10000 / 99.
ExactRate span_rate(std::int32_t sample_count, std::int32_t span_tenths) {
    // Samples over tenths of a second, times 10, is samples per second. The product is made in 64
    // bits because ten times a large int32 count would not fit in 32.
    const std::int64_t samples = static_cast<std::int64_t>(sample_count) * 10;
    // export_rate lets only a span above 0 through, so the divisor is at least 1. For 1000 samples
    // over 10.0 s the numbers are 10000 and 100, the divisor is 100 and the rate 100 / 1.
    const std::int64_t common = std::gcd(samples, static_cast<std::int64_t>(span_tenths));
    return ExactRate{static_cast<std::int32_t>(samples / common),
                     static_cast<std::int32_t>(span_tenths / common)};
}

// The plan of a request that its checks have passed.
ExportRefusal plan_checked_request(const Header& header, const ExportRequest& request,
                                   ExportPlan& plan) {
    // The rate and start come first, so their refusal is the one reported when the codes would be
    // refused too.
    ExportRefusal refusal = plan_rate_and_start(header, request, plan);
    if (refusal == ExportRefusal::none) {
        refusal = checked_request_codes(header, request, plan.codes);
    }
    if (refusal != ExportRefusal::none) return refusal;
    // The note stays empty when the request names the station. It reads plan.codes.station, so the
    // codes must have been made by now.
    plan.note = request.station ? std::string()
                                : "station code " + plan.codes.station +
                                      " made from the sensor location " +
                                      quoted_text(header.sensor_location) +
                                      " (-t gives another)";
    return ExportRefusal::none;
}

}  // namespace

ExportRefusal export_rate(const Header& header, const ExportRequest& request, ExactRate& rate) {
    // A nominal rate replaces the file's own and the span is not looked at, so a file whose end
    // equals its start can still be exported.
    if (request.nominal_rate) {
        // Both parts end up as divisors in the formats: the SAC interval divides by samples, the
        // miniSEED rate by seconds.
        if (request.nominal_rate->samples <= 0 || request.nominal_rate->seconds <= 0) {
            return ExportRefusal::nominal_rate_not_positive;
        }
        // Taken as given, not reduced as span_rate does: 200 samples in 2 seconds stays 200 / 2.
        rate = *request.nominal_rate;
        return ExportRefusal::none;
    }
    // These two checks keep a zero or negative span from reaching the division in span_rate.
    if (header.duration_tenths == 0) return ExportRefusal::no_rate_zero_span;
    if (header.duration_tenths < 0) return ExportRefusal::no_rate_end_before_start;
    rate = span_rate(header.sample_count, header.duration_tenths);
    return ExportRefusal::none;
}

// Fills the plan step by step, so a refused start leaves the rate already set; the plan is
// complete only when none is returned.
ExportRefusal plan_rate_and_start(const Header& header, const ExportRequest& request,
                                  ExportPlan& plan) {
    const ExportRefusal refusal = export_rate(header, request, plan.rate);
    if (refusal != ExportRefusal::none) return refusal;
    // The start as a real time, never rolled over: 10:00:60 is refused, not read as 10:01:00.
    if (!header.start_utc) return ExportRefusal::start_no_real_time;
    plan.start = *header.start_utc;
    plan.elevation = request.elevation;
    plan.mseed = request.mseed;
    return ExportRefusal::none;
}

// A format with a null check has no rules of its own. The general check comes first, and its
// refusal wins.
ExportRefusal check_export_request(const ExportFormat& format, const ExportRequest& request) {
    const ExportRefusal refusal = check_request(request);
    if (refusal != ExportRefusal::none || format.check == nullptr) return refusal;
    return format.check(request.mseed);
}

// Plans without a format, so no format's own check of the miniSEED options is made; the overload
// below adds it.
ExportRefusal plan_export(const Header& header, const ExportRequest& request, ExportPlan& plan) {
    const ExportRefusal refusal = check_request(request);
    if (refusal != ExportRefusal::none) return refusal;
    return plan_checked_request(header, request, plan);
}

ExportRefusal plan_export(const ExportFormat& format, const Header& header,
                          const ExportRequest& request, ExportPlan& plan) {
    const ExportRefusal refusal = check_export_request(format, request);
    if (refusal != ExportRefusal::none) return refusal;
    return plan_checked_request(header, request, plan);
}

}  // namespace kvo
