// kvo2sac [options] INPUT.kvo OUTPUT.sac
#include <cstddef>
#include <cstdint>
#include <vector>

#include <kvo/sac.h>

#include "export/export_run.h"

namespace {

// The whole output, made before the output file is opened; empty when it cannot be made.
std::vector<unsigned char> output_bytes(const kvo::Header& header, const kvo::ExportPlan& plan,
                                        const kvo::MseedFormat&, const std::int16_t* samples,
                                        std::size_t count) {
    return kvo::sac_file_bytes(header, plan, samples, count);
}

}  // namespace

const kvo::ExportProgram kvo::export_program{
    "kvo2sac", "OUTPUT.sac",
    "Converts one KVO event file into a SAC file (version 6, little-endian binary).",
    nullptr, output_bytes};
