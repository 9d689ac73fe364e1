// kvo2mseed [options] INPUT.kvo OUTPUT.mseed
#include <cstddef>
#include <cstdint>
#include <vector>

#include <kvo/mseed.h>

#include "export/export_run.h"

namespace {

// The whole output, made before the output file is opened; empty when it cannot be made.
std::vector<unsigned char> output_bytes(const kvo::Header&, const kvo::ExportPlan& plan,
                                        const kvo::MseedFormat& format, const std::int16_t* samples,
                                        std::size_t count) {
    return kvo::mseed_records(plan, format, samples, count);
}

}  // namespace

const kvo::ExportProgram kvo::export_program{
    "kvo2mseed", "OUTPUT.mseed",
    "Converts one KVO event file into miniSEED 2 data records (UTC start, exact rate).",
    kvo::check_mseed_format, output_bytes};
