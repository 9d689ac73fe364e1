// The run sequence: parse, open and validate the input, open the output, dump, close.
#pragma once

#include <string>
#include <vector>

namespace kvo {

// Exit statuses of a run.
constexpr int exit_ok = 0;           // dump complete, or the usage text asked for with "/?"
constexpr int exit_failure = 1;      // bad command line, unusable input or output file
constexpr int exit_write_error = 255;  // the dump could not be written in full

// `arguments` excludes the program name; returns the process exit status.
int run(const std::vector<std::string>& arguments);

}  // namespace kvo
