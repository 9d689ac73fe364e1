#include "number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "../eventfile/event_file.h"

namespace kvo {
namespace {

// A ready-made sample line for a value from -9999 to 9999: the sign, the digits and the newline
// from the first byte on, the line's length in the last byte. Copied as one 8-byte word, so a
// line costs a lookup and a store; the bytes after the newline are overwritten by the next line.
struct ShortLine {
    char text[8];
};

constexpr std::int32_t short_line_limit = 10000;  // magnitudes below this have a ready line
constexpr std::size_t short_line_count = 2 * short_line_limit - 1;
constexpr std::size_t short_line_length_byte = 7;

constexpr std::array<ShortLine, short_line_count> make_short_lines() {
    std::array<ShortLine, short_line_count> lines{};
    for (std::int32_t value = 1 - short_line_limit; value < short_line_limit; ++value) {
        ShortLine& line = lines[static_cast<std::size_t>(value + short_line_limit - 1)];
        std::size_t length = 0;
        if (value < 0) line.text[length++] = '-';
        char digits[4] = {};
        std::size_t count = 0;
        for (std::int32_t rest = value < 0 ? -value : value;; rest /= 10) {
            digits[count++] = static_cast<char>('0' + rest % 10);
            if (rest < 10) break;
        }
        while (count > 0) line.text[length++] = digits[--count];
        line.text[length++] = '\n';
        line.text[short_line_length_byte] = static_cast<char>(length);
    }
    return lines;
}

constexpr std::array<ShortLine, short_line_count> short_lines = make_short_lines();

// "00" to "99", for the four low digits of the magnitudes from 10000 to 32768.
constexpr std::array<char, 200> make_digit_pairs() {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr std::array<char, 200> digit_pairs = make_digit_pairs();

// A value of magnitude 10000 or more: a sign if negative, five digits and the newline.
char* append_long_line(char* out, std::int32_t value) {
    if (value < 0) *out++ = '-';
    const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
    const std::uint32_t high = magnitude / 10000;
    const std::uint32_t low = magnitude % 10000;
    out[0] = static_cast<char>('0' + high);
    std::memcpy(out + 1, &digit_pairs[2 * (low / 100)], 2);
    std::memcpy(out + 3, &digit_pairs[2 * (low % 100)], 2);
    out[5] = '\n';
    return out + 6;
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

char* append_decimal(char* out, std::int32_t value) {
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) *out++ = reversed[--count];
    return out;
}

char* append_sample_lines(char* out, const unsigned char* samples, std::size_t count) {
    const unsigned char* const end = samples + count * sample_size;
    for (; samples != end; samples += sample_size) {
        const std::int64_t value = int16_from_le(samples);
        // One unsigned comparison tells a value with a ready line from the rare larger ones.
        const auto index = static_cast<std::size_t>(value + (short_line_limit - 1));
        if (index < short_line_count) {
            const ShortLine& line = short_lines[index];
            std::memcpy(out, line.text, sizeof line.text);
            out += line.text[short_line_length_byte];
        } else {
            // The value again, from its index: one register less to keep on the common path.
            out = append_long_line(out, static_cast<std::int32_t>(index) - (short_line_limit - 1));
        }
    }
    return out;
}

std::string decimal_text(std::int32_t value) {
    char buffer[max_int32_chars];
    return std::string(buffer, append_decimal(buffer, value));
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
