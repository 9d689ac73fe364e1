#include "dump/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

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

// A non-negative integer in base 10^9, its lowest limb first.
using DecimalLimbs = std::vector<std::uint32_t>;
constexpr std::uint32_t limb_base = 1000000000;

// limbs * factor; a factor below 2^32 keeps every product below 2^64.
void multiply(DecimalLimbs& limbs, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % limb_base);
        carry = product / limb_base;
    }
    for (; carry != 0; carry /= limb_base) {
        limbs.push_back(static_cast<std::uint32_t>(carry % limb_base));
    }
}

// limbs * base^count, in steps of base^step (below 2^32).
void multiply_by_power(DecimalLimbs& limbs, std::uint32_t base, int step, int count) {
    std::uint32_t step_factor = 1;
    for (int i = 0; i < step; ++i) step_factor *= base;
    for (; count >= step; count -= step) multiply(limbs, step_factor);
    std::uint32_t rest = 1;
    for (int i = 0; i < count; ++i) rest *= base;
    multiply(limbs, rest);
}

// The exact decimal value of a positive finite double, from its bits: mantissa * 2^exponent
// exactly, which is an integer for an exponent of 0 or more and below it
// mantissa * 5^-exponent / 10^-exponent. (The standard library's floating-point to_chars would
// do, but it brings libm into the program, and loading it takes a twentieth of a whole
// listing's time.)
ExactDecimal exact_decimal(double magnitude) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;  // a subnormal's
    if (biased_exponent != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased_exponent - 1075;
    }
    DecimalLimbs limbs;
    for (; mantissa != 0; mantissa /= limb_base) {
        limbs.push_back(static_cast<std::uint32_t>(mantissa % limb_base));
    }
    if (exponent >= 0) {
        multiply_by_power(limbs, 2, 31, exponent);
    } else {
        multiply_by_power(limbs, 5, 13, -exponent);
    }
    // The highest limb as it is, each below it as nine digits.
    std::string digits = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(limbs[i]);
        digits.append(9 - limb.size(), '0');
        digits += limb;
    }
    const int places = exponent >= 0 ? 0 : -exponent;  // digits after the point
    return {digits, static_cast<int>(digits.size()) - places};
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
    constexpr std::size_t turn = 4 * sample_size;
    for (; static_cast<std::size_t>(end - samples) >= turn; samples += turn) {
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
    for (; samples != end; samples += sample_size) {
        out = put_line(out, line_word(load_le16(samples)));
    }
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
