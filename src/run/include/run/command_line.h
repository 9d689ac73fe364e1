// The command line: "kvo2ascii [ /d /h /? ] InputFile [ OutputFile ]".
#pragma once

#include <string>
#include <vector>

#include "dump/dump_mode.h"

namespace kvo {

struct RunOptions {
    std::string input_path;
    std::string output_path;  // empty: standard output
    bool data_flag = false;
    bool header_flag = false;
    DumpMode mode = DumpMode::both;
};

enum class ParseStatus {
    valid,
    usage_requested,  // parsing stopped at an option "/?"
    invalid,
};

struct CommandLine {
    ParseStatus status;
    RunOptions options;
};

// `arguments` excludes the program name. Every argument that begins with "/" is an option, of
// which only the second character counts; any other argument is a path.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

}  // namespace kvo
