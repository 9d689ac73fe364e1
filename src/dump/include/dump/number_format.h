// Number formatting shared by the header report and the sample listing. Nothing here depends on
// the locale.
#pragma once

#include <cstdint>
#include <string>

namespace kvo {

// Longest decimal int32 text: a sign and ten digits.
constexpr std::size_t max_int32_chars = 11;

// The longest sample line, "-32768\n".
constexpr std::size_t max_sample_line = 7;

// Bytes past the last line that append_sample_lines may overwrite: lines are stored as whole
// 8-byte words, so the room it needs is count * max_sample_line + sample_line_overrun.
constexpr std::size_t sample_line_overrun = 2;

// Writes `count` samples, stored little-endian at `samples`, as signed decimals one per line
// ("%d\n") at `out`; returns the end of the written text.
char* append_sample_lines(char* out, const unsigned char* samples, std::size_t count);

// "%d": a signed decimal integer.
std::string decimal_text(std::int32_t value);

// "%02d": at least two characters, zero-padded after any sign (5 -> 05, -5 -> -5).
std::string two_digit_text(std::int32_t value);

// "%f" as the report writes it: six decimals taken from the exact value of the double rounded
// half up to 16 significant digits, then rounded half up at the sixth decimal. Halfway cases
// round away from zero; negative values keep their minus sign.
std::string fixed6_text(double value);

// A value held in tenths with one decimal: 45 -> 4.5, 5 -> 0.5, -15 -> -1.5.
std::string tenths_text(std::int32_t tenths);

}  // namespace kvo
