#pragma once

namespace kvo {

// Writes the usage text to standard output.
void print_usage();

}  // namespace kvo
