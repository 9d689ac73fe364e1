// The labelled, line-oriented report of an event file's header.
#pragma once

#include <string>

#include <kvo/header.h>

namespace kvo {

// Writes the report's 22 lines of `header`, each ended by a newline, at the end of `report`.
void write_header_report(std::string& report, const Header& header);

}  // namespace kvo
