// The dump of one event file: the header report, the line "Data:" and the sample listing, as the
// dump mode chooses them.
#pragma once

#include <cstdio>

#include <kvo/reader.h>

#include "dump/dump_mode.h"
#include "dump/dump_result.h"

namespace kvo {

// Writes the dump of `event`, whose reader stands at the first sample, to `output`. Mode `both`
// writes the report, "Data:" and the listing; `header_only` the report alone; `data_only` the
// listing alone. Nothing is written after the first failed write. The result counts the samples
// listed.
DumpResult write_dump(std::FILE* output, EventFile& event, DumpMode mode);

}  // namespace kvo
