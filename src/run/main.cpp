#include <string>
#include <vector>

#include "run/run.h"

#ifdef _WIN32
#include "host/utf8_win32.h"

// The arguments in UTF-16, as typed: main's would come in the ANSI code page, which has no
// character for most names and maps some onto others (Łodź onto Lodz).
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(kvo::utf8_from_wide(argv[i]));
    return kvo::run(arguments);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return kvo::run(arguments);
}
#endif
