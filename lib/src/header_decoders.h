// Turns the header's packed texts, coordinates and times into plain values (for decode_header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <kvo/layout.h>

namespace kvo {

// Removes trailing blanks (0x20 only), never looking at the first character: a text of only
// blanks keeps exactly one.
void trim_trailing_blanks(std::string& text);

// Character i is the low byte of the i-th 16-bit word; a zero character ends the text.
std::string decode_word_text(const unsigned char* field, std::size_t char_count);

// Each byte pair is stored swapped; a zero byte ends the text. `byte_count` is even.
std::string decode_swapped_text(const unsigned char* field, std::size_t byte_count);

std::string decode_text(const EventHeader& header, WordTextField field);
std::string decode_text(const EventHeader& header, SwappedTextField field);

// Degrees from whole degrees and thousandths. A negative coordinate whose whole part is zero
// carries its sign in the thousandths.
double coordinate_to_degrees(std::int16_t whole, std::int16_t thousandths);
double coordinate_to_degrees(CoordinatePair pair);

// The recording's span from start to end in tenths of a second, as stored; an end hour below
// the start hour means the recording ran past midnight. Negative when the end lies before the
// start.
std::int32_t duration_tenths(const EventHeader& header);

// duration_tenths in whole seconds, truncated toward zero (the report's SPS divisor).
std::int32_t duration_seconds(const EventHeader& header);

// Samples per second over duration_seconds. No value when the duration is 0 seconds.
std::optional<double> sample_rate(const EventHeader& header, std::int32_t sample_count);

}  // namespace kvo
