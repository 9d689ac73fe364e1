// The recorded samples, one signed decimal per line.
#pragma once

#include <cstdio>
#include <string>

#include <kvo/reader.h>

#include "dump/dump_result.h"

namespace kvo {

// Lists the event's samples from the reader, which stands at the first sample, up to its
// sample count. A data block that ends early ends the listing, as complete; the result's count
// of the samples listed shows it to the caller. The listing stops at the first failed write, and
// after the samples read before a read error. `leading` (the report and "Data:") goes out first,
// in the listing's own blocks.
DumpResult write_sample_list(std::FILE* output, EventFile& event, const std::string& leading = {});

}  // namespace kvo
