// The labelled, line-oriented report of an event file's header.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dump_mode.h"
#include "../eventfile/event_file.h"

namespace kvo {

// Writes the report to `output` in one write; in mode `both` it ends with the line "Data:" that
// introduces the sample listing. Write errors are left on the stream for the caller to find.
void write_header_report(std::FILE* output, const EventHeader& header, std::int32_t sample_count,
                         DumpMode mode);

}  // namespace kvo
