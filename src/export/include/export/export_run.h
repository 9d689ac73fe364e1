// The run of kvo2mseed and kvo2sac: options, the input checked and read whole, then the output
// written. Nothing is created or emptied before the input is valid and every option checked.
#pragma once

#include <string>
#include <vector>

#include <kvo/export.h>

namespace kvo {

constexpr int export_ok = 0;
constexpr int export_refused = 1;     // bad option, invalid input, a value that cannot be written,
                                      // an output that is the input or an event file, an
                                      // output that cannot be opened
constexpr int export_incomplete = 255;  // a read error, a failed write, no memory

struct ExportProgram {
    const char* name;         // as messages and the usage text name it
    const char* output_name;  // OUTPUT.mseed, OUTPUT.sac
    const char* summary;      // the usage text's second line
    // What it writes; a format that checks records (miniSEED) takes -r and -e.
    const ExportFormat& format;
};

// `arguments` excludes the program name, each in UTF-8; returns the exit status.
int run_export(const ExportProgram& program, const std::vector<std::string>& arguments);

// The program an export executable is: defined in its src/<program>/program.cpp, run by
// the entry point in export_main.cpp.
extern const ExportProgram export_program;

}  // namespace kvo
