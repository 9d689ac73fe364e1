// The event files shared by the tests and what the program prints of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event_set.h"

namespace kvo::testing {

using eventgen::full_v3_event;
using eventgen::plain_v2_event;

// The report that full_v3_event() prints, without the final "Data:" line.
extern const char* const full_v3_report;
// The report that plain_v2_event() prints, without the final "Data:" line.
extern const char* const plain_v2_report;

// The listing of these samples, one decimal per line.
std::string sample_lines(const std::vector<std::int16_t>& samples);

// The sample lines of both events: -50 to 49.
std::string counting_samples_text();

// The usage text, byte for byte.
extern const char* const usage_text;

}  // namespace kvo::testing
