// How a dump ended.
#pragma once

#include <cstddef>

namespace kvo {

enum class DumpStatus {
    complete,      // everything there was to dump was written (a short data block included)
    write_failed,  // a write to the output failed; nothing was written after it
    read_failed,   // the data block could not be read to its end; the listing stops there
};

// How a dump ended, and how many samples its listing holds (a short data block holds fewer than
// the sample count).
struct DumpResult {
    DumpStatus status;
    std::size_t samples_listed;
};

}  // namespace kvo
