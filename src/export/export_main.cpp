// The entry point of each export program: its command line to run_export, with the program
// that src/<program>/program.cpp describes.
#include <string>
#include <vector>

#include "export/export_run.h"

#ifdef _WIN32
#include "host/utf8_win32.h"

// The arguments in UTF-16, as typed, carried on as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(kvo::utf8_from_wide(argv[i]));
    return kvo::run_export(kvo::export_program, arguments);
}
#else
int main(int argc, char** argv) {
    return kvo::run_export(kvo::export_program,
                           std::vector<std::string>(argv + 1, argv + argc));
}
#endif
