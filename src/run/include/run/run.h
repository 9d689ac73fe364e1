// The run sequence: parse, open and validate the input, open the output, dump, close.
#pragma once

#include <string>
#include <vector>

namespace kvo {

// Exit statuses of a run.
constexpr int exit_ok = 0;          // dump complete, or the usage text asked for with "/?"
constexpr int exit_failure = 1;     // bad command line, unusable input or output
constexpr int exit_incomplete = 255;  // the dump (or the usage text asked for) could not be
                                      // written in full, or the input not read to its end

// `arguments` excludes the program name, each argument in UTF-8; returns the exit status.
int run(const std::vector<std::string>& arguments);

}  // namespace kvo
