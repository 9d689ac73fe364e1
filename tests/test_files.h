// Event files shared by the tests, each built from a valid file with the fields its cases need.
#pragma once

#include <string>

#include "event_builder.h"

namespace kvo::testing {

// Version 3 with every optional field given; 100 samples counting up from -50.
eventgen::EventImage full_v3_event();

// Version 2 with a comment and a sensor location; 100 samples counting up from -50.
eventgen::EventImage plain_v2_event();

// The report that full_v3_event() prints, without the final "Data:" line.
extern const char* const full_v3_report;
// The report that plain_v2_event() prints, without the final "Data:" line.
extern const char* const plain_v2_report;

// The sample lines of both events: -50 to 49.
std::string counting_samples_text();

// The usage text, byte for byte.
extern const char* const usage_text;

}  // namespace kvo::testing
