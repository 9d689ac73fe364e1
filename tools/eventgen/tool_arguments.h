// The command line of the event-file generators, so that a mistyped option never becomes the
// name of a file.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

namespace kvo::eventgen {

// What a generator's command line asks for.
struct ToolArguments {
    int exit_status = -1;  // 0 after the help text, 2 after a refusal; -1: go on
    bool flag = false;     // the tool's one option was given
    std::vector<const char*> operands;
};

// "-h" or "--help" anywhere prints `usage_line` and `help_text` to standard output; `flag` is
// the tool's one option; any other argument that begins with "-" is refused on standard error,
// as "TOOL: unknown option ARGUMENT" and the usage line; the rest are operands.
inline ToolArguments sort_arguments(int argc, char** argv, const char* tool,
                                    const char* usage_line, const char* help_text,
                                    const char* flag) {
    ToolArguments sorted;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            std::fputs(usage_line, stdout);
            std::fputs(help_text, stdout);
            sorted.exit_status = 0;
            return sorted;
        }
        if (std::strcmp(argument, flag) == 0) {
            sorted.flag = true;
        } else if (argument[0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n%s", tool, argument, usage_line);
            sorted.exit_status = 2;
            return sorted;
        } else {
            sorted.operands.push_back(argument);
        }
    }
    return sorted;
}

}  // namespace kvo::eventgen
