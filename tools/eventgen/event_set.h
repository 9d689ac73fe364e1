// Named event files made with the builder: the files of the tests, and a set of varied files for
// comparing the dumps of two builds on different hosts. The seed corpus of the fuzz targets is
// made from both.
#pragma once

#include <string>
#include <vector>

#include "event_builder.h"

namespace kvo::eventgen {

// Version 3 with every optional field given; 100 samples counting up from -50.
EventImage full_v3_event();

// Version 2 with a comment and a sensor location; 100 samples counting up from -50.
EventImage plain_v2_event();

struct NamedEvent {
    const char* name;
    EventImage image;
};

// Files that reach every branch of the reader, the header decoders and the report: both header
// versions, both forms of the sample count, fields given and not given, negative coordinates,
// rates that need rounding and a slow one, a short data block, an invalid header.
std::vector<NamedEvent> comparison_set();

}  // namespace kvo::eventgen
