#pragma once

#include <cstdio>

namespace kvo {

// Writes the usage text to `stream` (standard output, or standard error where standard output is
// a file the command line names); false when it could not be written in full.
bool print_usage(std::FILE* stream);

}  // namespace kvo
