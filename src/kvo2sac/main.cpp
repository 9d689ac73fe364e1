// kvo2sac [options] INPUT.kvo OUTPUT.sac
#include <string>
#include <vector>

#include <kvo/sac.h>

#include "export/export_run.h"

#ifdef _WIN32
#include "run/utf8_win32.h"
#endif

namespace {

// Fits write_sac to the parameters of ExportProgram's writer; the miniSEED format is accepted but
// left unnamed, since write_sac takes only the header, the plan and the samples.
bool write_output(std::FILE* output, const kvo::Header& header, const kvo::ExportPlan& plan,
                  const kvo::MseedFormat&, const std::int16_t* samples, std::size_t count) {
    return kvo::write_sac(output, header, plan, samples, count);
}

// No format check is given: the null stands where kvo2mseed passes check_mseed_format, and the
// writer here ignores the format.
const kvo::ExportProgram program{
    "kvo2sac", "OUTPUT.sac",
    "Converts one KVO event file into a SAC file (version 6, little-endian binary).",
    nullptr, write_output};

}  // namespace

#ifdef _WIN32
// The arguments in UTF-16, as typed, carried on as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    // Skips argv[0], the program's name.
    for (int i = 1; i < argc; ++i) arguments.push_back(kvo::utf8_from_wide(argv[i]));
    return kvo::run_export(program, arguments);
}
#else
int main(int argc, char** argv) {
    return kvo::run_export(program, std::vector<std::string>(argv + 1, argv + argc));
}
#endif
