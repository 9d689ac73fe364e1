#pragma once

namespace kvo {

// Writes the usage text to standard output; false when it could not be written in full.
bool print_usage();

}  // namespace kvo
