#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include <kvo/layout.h>

namespace kvo {
namespace {

// A ready-made sample line: the sign, the digits and the newline from the first byte on, the
// line's length in the last byte. Copied as one 8-byte word, so a line costs a lookup and a
// store; the bytes after the newline are overwritten by the next line.
struct SampleLine {
    char text[8];
};

constexpr std::size_t sample_line_length_byte = 7;

// A line for every int16 value, indexed by the value's 16 bits as stored (0x8000 is -32768):
// 512 KiB of constant data, of which a run touches only the pages its samples need.
struct SampleLineTable {
    SampleLine line[65536];
};

// The line of `shorter`'s value with one more digit at the end.
constexpr SampleLine append_digit(SampleLine shorter, std::int32_t digit) {
    const auto newline = static_cast<std::size_t>(shorter.text[sample_line_length_byte]) - 1;
    shorter.text[newline] = static_cast<char>('0' + digit);
    shorter.text[newline + 1] = '\n';
    shorter.text[sample_line_length_byte] = static_cast<char>(newline + 2);
    return shorter;
}

// Each line of two or more digits is the line of value / 10 with the last digit appended; a
// negative value's index is its 16 bits. Compilers bound the work of a constant evaluation
// (clang 14 to 2^20 steps, about one per statement run): this takes about 630000, where
// composing each line digit by digit took over two million.
constexpr SampleLineTable make_sample_lines() {
    SampleLineTable table{};
    table.line[0] = {{'0', '\n', 0, 0, 0, 0, 0, 2}};
    for (std::int32_t digit = 1; digit <= 9; ++digit) {
        const auto character = static_cast<char>('0' + digit);
        table.line[digit] = {{character, '\n', 0, 0, 0, 0, 0, 2}};
        table.line[static_cast<std::uint16_t>(-digit)] = {{'-', character, '\n', 0, 0, 0, 0, 3}};
    }
    for (std::int32_t magnitude = 10; magnitude <= 32768; ++magnitude) {
        const std::int32_t shorter = magnitude / 10;
        const std::int32_t digit = magnitude % 10;
        if (magnitude <= INT16_MAX) {
            table.line[magnitude] = append_digit(table.line[shorter], digit);
        }
        table.line[static_cast<std::uint16_t>(-magnitude)] =
            append_digit(table.line[static_cast<std::uint16_t>(-shorter)], digit);
    }
    return table;
}

constexpr SampleLineTable sample_lines = make_sample_lines();

// A line as one word, its first byte lowest, whatever the host's byte order (compilers make
// these shifts one load and one store): the length byte is the word's top byte.
inline std::uint64_t line_word(std::size_t index) {
    const auto* const text = reinterpret_cast<const unsigned char*>(sample_lines.line[index].text);
    return load_le32(text) | std::uint64_t{load_le32(text + 4)} << 32;
}

inline char* put_line(char* out, std::uint64_t word) {
    out[0] = static_cast<char>(word);
    out[1] = static_cast<char>(word >> 8);
    out[2] = static_cast<char>(word >> 16);
    out[3] = static_cast<char>(word >> 24);
    out[4] = static_cast<char>(word >> 32);
    out[5] = static_cast<char>(word >> 40);
    out[6] = static_cast<char>(word >> 48);
    out[7] = static_cast<char>(word >> 56);
    return out + (word >> (8 * sample_line_length_byte));
}

// A non-negative decimal number 0.d1d2d3... * 10^point, with the digits written out in full:
// `point` counts the digits that stand before the decimal point (0 or negative below 0.1).
struct ExactDecimal {
    std::string digits;
    int point;
};

// The exact decimal value of a positive finite double. No double needs more than 767
// significant digits, so to_chars at that precision writes every digit exactly, unrounded, as
// "d.ddd...e+XX".
ExactDecimal exact_decimal(double magnitude) {
    constexpr int all_digits = 767;
    char text[all_digits + 8];  // the point, "e-324" and room to spare
    const std::to_chars_result written = std::to_chars(
        std::begin(text), std::end(text), magnitude, std::chars_format::scientific, all_digits - 1);
    const char* const first = text;
    const char* const last = written.ptr;
    const char* const exponent_mark = std::find(first, last, 'e');
    std::string digits(1, first[0]);
    if (exponent_mark - first > 2) digits.append(first + 2, exponent_mark);  // skip the point
    const char* exponent_text = exponent_mark + 1;
    if (*exponent_text == '+') ++exponent_text;  // from_chars takes a minus sign only
    int exponent = 0;
    std::from_chars(exponent_text, last, exponent);
    return {digits, exponent + 1};
}

// Adds one unit at the last digit of a digit string; returns true if a new leading 1 appeared.
bool increment_digits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// Keeps the first `keep` digits, rounding half up on the first digit dropped. With nothing
// left to keep, the result is 0, or one unit at the kept position when it rounds up.
void round_half_up(ExactDecimal& number, int keep) {
    if (keep < 0 || number.digits.size() <= static_cast<std::size_t>(keep)) {
        if (keep < 0) number = {"0", 1};
        return;
    }
    const std::size_t kept = static_cast<std::size_t>(keep);
    const bool round_up = number.digits[kept] >= '5';
    number.digits.resize(kept);
    if (!round_up) {
        if (number.digits.empty()) number = {"0", 1};
        return;
    }
    if (increment_digits(number.digits)) number.point += 1;
}

}  // namespace

char* append_sample_lines(char* out, const unsigned char* samples, std::size_t count) {
    const unsigned char* const end = samples + count * sample_size;
    // Four samples a turn, taken in one load: the loop is bound by its loads and stores, not by
    // its arithmetic. The stored bits are the index: no sign to extend, no range to test.
    for (; end - samples >= 4 * static_cast<std::ptrdiff_t>(sample_size); samples += 4 * sample_size) {
        const std::uint64_t four = load_le32(samples) | std::uint64_t{load_le32(samples + 4)} << 32;
        const std::uint64_t line0 = line_word(four & 0xFFFF);
        const std::uint64_t line1 = line_word((four >> 16) & 0xFFFF);
        const std::uint64_t line2 = line_word((four >> 32) & 0xFFFF);
        const std::uint64_t line3 = line_word(four >> 48);
        out = put_line(out, line0);
        out = put_line(out, line1);
        out = put_line(out, line2);
        out = put_line(out, line3);
    }
    for (; samples != end; samples += sample_size) out = put_line(out, line_word(load_le16(samples)));
    return out;
}

std::string decimal_text(std::int32_t value) {
    char buffer[max_int32_chars];
    return std::string(buffer, std::to_chars(std::begin(buffer), std::end(buffer), value).ptr);
}

std::string two_digit_text(std::int32_t value) {
    // The width counts the sign, so only 0 to 9 get a padding zero.
    std::string text = decimal_text(value);
    if (text.size() < 2) text.insert(0, 1, '0');
    return text;
}

std::string fixed6_text(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";

    ExactDecimal number{"0", 1};
    if (value != 0.0) {
        number = exact_decimal(std::fabs(value));
        round_half_up(number, 16);
        round_half_up(number, number.point + 6);
    }
    // Lay the digits out with exactly six decimals.
    std::string integer_part;
    std::string fraction_part;
    if (number.point > 0) {
        const std::size_t point = static_cast<std::size_t>(number.point);
        integer_part = number.digits.substr(0, std::min(point, number.digits.size()));
        if (point > number.digits.size()) integer_part.append(point - number.digits.size(), '0');
        if (number.digits.size() > point) fraction_part = number.digits.substr(point);
    } else {
        integer_part = "0";
        fraction_part.assign(static_cast<std::size_t>(-number.point), '0');
        fraction_part += number.digits;
    }
    if (fraction_part.size() > 6) fraction_part.resize(6);  // only zeros remain beyond
    fraction_part.append(6 - fraction_part.size(), '0');
    return sign + integer_part + "." + fraction_part;
}

std::string tenths_text(std::int32_t tenths) {
    if (tenths < 0) {
        return "-" + tenths_text(-tenths);
    }
    return decimal_text(tenths / 10) + "." + decimal_text(tenths % 10);
}

}  // namespace kvo
