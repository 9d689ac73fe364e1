// The plan of an export: the rate, the start and the codes, checked once for both writers.
#include <kvo/export.h>

#include <numeric>

namespace kvo {
namespace {

// The sample count over the span's tenths, reduced: 1000 samples over 9.9 s are 10000 / 99.
ExactRate span_rate(std::int32_t sample_count, std::int32_t span_tenths) {
    const std::int64_t samples = static_cast<std::int64_t>(sample_count) * 10;
    const std::int64_t common = std::gcd(samples, static_cast<std::int64_t>(span_tenths));
    return ExactRate{static_cast<std::int32_t>(samples / common),
                     static_cast<std::int32_t>(span_tenths / common)};
}

}  // namespace

ExportRefusal export_rate(const Header& header, const ExportRequest& request, ExactRate& rate) {
    if (request.nominal_rate) {
        if (request.nominal_rate->samples <= 0 || request.nominal_rate->seconds <= 0) {
            return ExportRefusal::nominal_rate_not_positive;
        }
        rate = *request.nominal_rate;
        return ExportRefusal::none;
    }
    if (header.duration_tenths == 0) return ExportRefusal::no_rate_zero_span;
    if (header.duration_tenths < 0) return ExportRefusal::no_rate_end_before_start;
    rate = span_rate(header.sample_count, header.duration_tenths);
    return ExportRefusal::none;
}

ExportRefusal plan_export(const Header& header, const ExportRequest& request, ExportPlan& plan) {
    ExportRefusal refusal = check_request(request);
    if (refusal == ExportRefusal::none) refusal = export_rate(header, request, plan.rate);
    // The start as a real time, never rolled over: 10:00:60 is refused, not read as 10:01:00.
    if (refusal == ExportRefusal::none && !header.start_utc) {
        refusal = ExportRefusal::start_no_real_time;
    }
    if (refusal == ExportRefusal::none) refusal = export_codes(header, request, plan.codes);
    if (refusal != ExportRefusal::none) return refusal;
    plan.start = *header.start_utc;
    plan.elevation = request.elevation;
    plan.note = request.station ? std::string()
                                : "station code " + plan.codes.station +
                                      " made from the sensor location \"" +
                                      header.sensor_location + "\" (-t gives another)";
    return ExportRefusal::none;
}

}  // namespace kvo
