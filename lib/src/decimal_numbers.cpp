#include "decimal_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

#include <kvo/export.h>
#include <kvo/stations.h>

namespace kvo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits from `at` on; answers how many.
std::size_t skip_digits(std::string_view text, std::size_t& at) {
    const std::size_t first = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    return at - first;
}

// The part of `text` that is digits and a decimal point (12, 12.5, .5, 12.), from `at`: true
// when it holds a digit, with `at` past it.
bool skip_digits_and_point(std::string_view text, std::size_t& at) {
    std::size_t digits = skip_digits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits += skip_digits(text, at);
    }
    return digits > 0;
}

}  // namespace

bool parse_decimal(std::string_view text, double& value) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!skip_digits_and_point(text, at)) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (skip_digits(text, at) == 0) return false;
    }
    if (at != text.size()) return false;
    // from_chars reads no plus sign, and the C locale's decimal point whatever the host's.
    const std::string_view unsigned_part = text[0] == '+' ? text.substr(1) : text;
    double parsed = 0;
    const auto [end, error] = std::from_chars(
        unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), parsed);
    if (error != std::errc() || end != unsigned_part.data() + unsigned_part.size() ||
        !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

std::string parse_nominal_rate(std::string_view text, ExactRate& rate) {
    const std::string typed = quoted_as_typed(std::string(text));
    std::size_t at = 0;
    if (!skip_digits_and_point(text, at) || at != text.size()) {
        return typed + " is no positive decimal number such as 100 or 0.5";
    }
    // The digits without the point, the zeros before the first and after the last decimal left
    // out: 0012.500 is 125 tenths.
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view decimals = point == std::string_view::npos ? "" : text.substr(point + 1);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!decimals.empty() && decimals.back() == '0') decimals.remove_suffix(1);
    constexpr std::size_t most_decimals = 6;
    constexpr std::size_t most_digits = 9;  // any 9 digits fit an int32
    constexpr std::int64_t fastest = 1000000;
    if (decimals.size() > most_decimals) return typed + " has more than 6 decimals";
    if (whole.size() > 7) return typed + " is above 1000000 samples per second";
    std::int64_t samples = 0;
    std::int64_t seconds = 1;
    for (const char c : whole) samples = samples * 10 + (c - '0');
    for (const char c : decimals) {
        samples = samples * 10 + (c - '0');
        seconds *= 10;
    }
    if (samples == 0) return typed + " is not above 0 samples per second";
    if (samples > fastest * seconds) return typed + " is above 1000000 samples per second";
    if (whole.size() + decimals.size() > most_digits) return typed + " has more than 9 digits";
    const std::int64_t common = std::gcd(samples, seconds);
    rate = ExactRate{static_cast<std::int32_t>(samples / common),
                     static_cast<std::int32_t>(seconds / common)};
    return {};
}

WholeNumber parse_whole_number(std::string_view text, std::int32_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    if (text.size() == first) return WholeNumber::not_a_number;
    // The magnitude is held at its limit once past it, so that any count of digits is read and
    // nothing overflows; int32 holds one more below 0 than above.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    std::int64_t parsed = 0;
    bool beyond = false;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (!is_digit(text[i])) return WholeNumber::not_a_number;
        parsed = parsed * 10 + (text[i] - '0');
        if (parsed > limit) {
            beyond = true;
            parsed = limit;
        }
    }
    if (beyond) return negative ? WholeNumber::too_small : WholeNumber::too_large;
    value = static_cast<std::int32_t>(negative ? -parsed : parsed);
    return WholeNumber::number;
}

std::string whole_number_refusal(WholeNumber parsed) {
    switch (parsed) {
    case WholeNumber::number: break;
    case WholeNumber::not_a_number: return "is not a whole number";
    case WholeNumber::too_large: return "is far too large";
    case WholeNumber::too_small: return "is far too small";
    }
    return {};
}

}  // namespace kvo
