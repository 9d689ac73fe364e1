// kvo2mseed [options] INPUT.kvo OUTPUT.mseed
#include <string>
#include <vector>

#include <kvo/mseed.h>

#include "export/export_run.h"

#ifdef _WIN32
#include "run/utf8_win32.h"
#endif

namespace {

// Fits write_mseed to the parameters of ExportProgram's writer; the header goes unused, because
// write_mseed takes only the plan, the format and the samples.
bool write_output(std::FILE* output, const kvo::Header&, const kvo::ExportPlan& plan,
                  const kvo::MseedFormat& format, const std::int16_t* samples, std::size_t count) {
    return kvo::write_mseed(output, plan, format, samples, count);
}

const kvo::ExportProgram program{
    "kvo2mseed", "OUTPUT.mseed",
    "Converts one KVO event file into miniSEED 2 data records (UTC start, exact rate).",
    kvo::check_mseed_format, write_output};

}  // namespace

#ifdef _WIN32
// The arguments in UTF-16, as typed, carried on as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    // Starts at 1 because argv[0] is the program's name, not an argument.
    for (int i = 1; i < argc; ++i) arguments.push_back(kvo::utf8_from_wide(argv[i]));
    return kvo::run_export(program, arguments);
}
#else
int main(int argc, char** argv) {
    // The iterator range over argv copies the arguments and leaves out argv[0], the program's
    // name.
    return kvo::run_export(program, std::vector<std::string>(argv + 1, argv + argc));
}
#endif
