// The labelled, line-oriented report of an event file's header.
#pragma once

#include <cstdint>
#include <string>

#include <kvo/layout.h>

namespace kvo {

// Writes the report's 22 lines, each ended by a newline, at the end of `report`.
void write_header_report(std::string& report, const EventHeader& header,
                         std::int32_t sample_count);

}  // namespace kvo
