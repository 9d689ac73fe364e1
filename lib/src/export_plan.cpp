// The plan of an export: the rate, the start and the codes, checked once for both writers.
#include <kvo/export.h>

#include <numeric>

#include "export_rules.h"

namespace kvo {

ExportRefusal exact_rate(const Header& header, ExactRate& rate) {
    if (header.duration_seconds == 0) return ExportRefusal::no_rate_under_a_second;
    if (header.duration_seconds < 0) return ExportRefusal::no_rate_end_before_start;
    const std::int32_t common = std::gcd(header.sample_count, header.duration_seconds);
    rate = ExactRate{header.sample_count / common, header.duration_seconds / common};
    return ExportRefusal::none;
}

ExportRefusal plan_export(const Header& header, const ExportRequest& request, ExportPlan& plan) {
    ExportRefusal refusal = check_request(request);
    if (refusal == ExportRefusal::none) refusal = exact_rate(header, plan.rate);
    // The start as a real time, never rolled over: 10:00:60 is refused, not read as 10:01:00.
    if (refusal == ExportRefusal::none && !header.start_utc) {
        refusal = ExportRefusal::start_no_real_time;
    }
    if (refusal == ExportRefusal::none) refusal = export_codes(header, request, plan.codes);
    if (refusal != ExportRefusal::none) return refusal;
    plan.start = *header.start_utc;
    plan.note = request.station ? std::string()
                                : "station code " + plan.codes.station +
                                      " made from the sensor location " +
                                      quoted_text(header.sensor_location) +
                                      " (-t gives another)";
    return ExportRefusal::none;
}

}  // namespace kvo
