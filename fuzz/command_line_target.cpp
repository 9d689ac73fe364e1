// Arbitrary argument lists for the command-line parser. The input is split at its zero bytes,
// as a program's arguments arrive (each one ends with a zero byte): "a\0b" is the two arguments
// "a" and "b", "a\0" is "a" and an empty argument, and an empty input is no argument at all.
//
// The parse must hold to the command line's rules whatever the arguments: a valid result has one
// to three arguments, an input path that came from them and is no option, at most one of /d and
// /h, and the mode those flags choose.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "run/command_line.h"

namespace {

using kvo::DumpMode;
using kvo::ParseStatus;

void require(bool property) {
    if (!property) std::abort();
}

std::vector<std::string> split_arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    if (size == 0) return arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(current);
    return arguments;
}

bool is_option(const std::string& argument) { return !argument.empty() && argument[0] == '/'; }

bool is_one_of(const std::string& text, const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> arguments = split_arguments(data, size);
    const kvo::CommandLine parsed = kvo::parse_command_line(arguments);

    if (arguments.empty() || arguments.size() > 3) require(parsed.status == ParseStatus::invalid);
    if (parsed.status == ParseStatus::usage_requested) {
        require(std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
            return a.size() > 1 && a[0] == '/' && a[1] == '?';
        }));
    }
    if (parsed.status != ParseStatus::valid) return 0;

    const kvo::RunOptions& options = parsed.options;
    require(!options.input_path.empty() && !is_option(options.input_path));
    require(is_one_of(options.input_path, arguments));
    require(options.output_path.empty() ||
            (is_one_of(options.output_path, arguments) && !is_option(options.output_path)));
    // The input is the first non-empty path; the output the last path after it.
    const auto first_path = std::find_if(arguments.begin(), arguments.end(),
                                         [](const std::string& a) { return !a.empty() && !is_option(a); });
    require(first_path != arguments.end() && *first_path == options.input_path);
    require(!(options.data_flag && options.header_flag));
    const DumpMode expected = options.data_flag     ? DumpMode::data_only
                              : options.header_flag ? DumpMode::header_only
                                                    : DumpMode::both;
    require(options.mode == expected);
    return 0;
}
