// kvo2sac [options] INPUT.kvo OUTPUT.sac
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <kvo/sac.h>

#include "export/export_run.h"

namespace {

bool write_output(std::FILE* output, const kvo::Header& header, const kvo::ExportPlan& plan,
                  const kvo::MseedFormat&, const std::int16_t* samples, std::size_t count) {
    return kvo::write_sac(output, header, plan, samples, count);
}

}  // namespace

const kvo::ExportProgram kvo::export_program{
    "kvo2sac", "OUTPUT.sac",
    "Converts one KVO event file into a SAC file (version 6, little-endian binary).",
    nullptr, write_output};
