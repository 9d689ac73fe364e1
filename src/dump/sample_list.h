// The recorded samples, one signed decimal per line.
#pragma once

#include <cstdio>

#include <kvo/reader.h>

#include "dump_mode.h"

namespace kvo {

// Lists the event's samples from the reader, which stands at the first sample, up to its
// sample count. A data block that ends early ends the listing silently, as complete. The
// listing stops at the first failed write, and after the samples read before a read error.
// The result counts the samples read for it.
DumpResult write_sample_list(std::FILE* output, EventFile& event);

}  // namespace kvo
