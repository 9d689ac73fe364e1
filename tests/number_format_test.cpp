/*
 * Checks the number-to-text functions of dump/number_format.h against texts fixed in advance:
 * six-decimal doubles, plain and two-digit integers, tenths, and lines of 16-bit samples. Most
 * tests walk a table of value and expected text. The sample test instead builds its own input
 * bytes and takes std::to_string as the reference, first one value per call and then all values in
 * one call, so it covers both the text and the buffer room that append_sample_lines is promised.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "dump/number_format.h"

namespace kvo {
namespace {

struct FixedCase {
    const char* name;
    double value;
    const char* text;
};

// The exact double, so that a failing row names the value it was given.
std::string hex_float(double value) {
    // The longest text of a double here, such as -0x1.fffffffffffffp+1023, has 24 characters, so
    // 32 bytes hold it with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// Expected texts worked out with exact decimal arithmetic on each double's exact value:
// round half up to 16 significant digits, then half up at the sixth decimal.
const FixedCase fixed_cases[] = {
    {"latitude", 37.456, "37.456000"},
    {"negative longitude", -122.25, "-122.250000"},
    {"exactly halfway, printf gives 100.007812", 12801.0 / 128.0, "100.007813"},
    {"whole number", 12800.0 / 128.0, "100.000000"},
    {"stored just below halfway, 16 digits reach it", 0.1234565, "0.123457"},
    {"zero", 0.0, "0.000000"},
    {"negative half", -0.5, "-0.500000"},
    {"halfway at the sixth decimal", 0.0000005, "0.000001"},
    {"halfway, odd sixth decimal", 0.0000015, "0.000002"},
    {"below halfway", 2.5e-7, "0.000000"},
    {"small positive", 1e-7, "0.000000"},
    {"small negative keeps the sign, as printf does", -1e-7, "-0.000000"},
    {"carry into the integer part", 0.9999995, "1.000000"},
    {"carry through all digits, printf gives 999999.999999", 999999.9999995, "1000000.000000"},
    {"tie at the 17th digit", 1234567890123456.5, "1234567890123457.000000"},
    {"digits past the 16th are zeros", 123456789012345678.0, "123456789012345700.000000"},
    {"20 digits", 1e20, "100000000000000000000.000000"},
    {"repeating decimal", 1000.0 / 9.0, "111.111111"},
    {"positive whole, negative thousandths", 36.544, "36.544000"},
    {"smallest subnormal", 5e-324, "0.000000"},
    {"most negative coordinate", -32768.0 - 32.768, "-32800.768000"},
    // Exact digits 1.149999999999999492...e-5. Rounded to 17 digits first (the digits %.17g
    // gives), they end in 5, and the two roundings that follow carry up to 0.000012.
    {"17th and 18th digits 49, below 1", 0x1.81e03f7058578p-17, "0.000011"},
    {"17th and 18th digits 48, above 2^56", 100000000000000048.0, "100000000000000000.000000"},
};

// Both roundings show in the row for 0.1234565: the stored double lies just below the half, 16
// significant digits bring it to 0.1234565000000000, and half up at the sixth decimal then gives
// 0.123457.
TEST(FixedSixDecimals, MatchesExactDecimalRounding) {
    for (const FixedCase& row : fixed_cases) {
        EXPECT_EQ(row.text, fixed6_text(row.value)) << row.name << ": " << hex_float(row.value);
    }
}

TEST(FixedSixDecimals, LargestDoubleHasSixteenDigitsThenZeros) {
    const std::string text = fixed6_text(DBL_MAX);
    // DBL_MAX is about 1.797e308, so it has 309 digits before the point; the other 7 characters
    // are the point and six decimals.
    EXPECT_EQ(309u + 7u, text.size());
    EXPECT_EQ("1797693134862316", text.substr(0, 16));
    EXPECT_EQ(std::string(309 - 16, '0') + ".000000", text.substr(16));
}

TEST(FixedSixDecimals, IgnoresTheLocale) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string saved = before ? before : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ("-122.250000", fixed6_text(-122.25));
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

struct IntCase {
    std::int32_t value;
    const char* decimal;
    const char* two_digits;
};

// Two digits is a minimum width that counts the sign: 5 becomes 05, but -5 already fills two
// characters and 123 is not cut.
TEST(IntegerText, DecimalAndZeroPadded) {
    const IntCase cases[] = {
        {0, "0", "00"},       {5, "5", "05"},          {-5, "-5", "-5"},
        {10, "10", "10"},     {123, "123", "123"},     {-32768, "-32768", "-32768"},
        {32767, "32767", "32767"},
        {INT32_MIN, "-2147483648", "-2147483648"},     {INT32_MAX, "2147483647", "2147483647"},
    };
    for (const IntCase& row : cases) {
        EXPECT_EQ(row.decimal, decimal_text(row.value));
        EXPECT_EQ(row.two_digits, two_digit_text(row.value));
    }
}

// Every int16 value, stored little-endian, against the standard library's decimal text.
TEST(SampleLines, EveryValueMatchesToString) {
    std::vector<unsigned char> stored;
    std::string expected;
    // The counter is wider than 16 bits so that it can step past 32767 and end the loop.
    for (std::int32_t value = INT16_MIN; value <= INT16_MAX; ++value) {
        const auto bits = static_cast<std::uint16_t>(value);
        // Low byte first: -32768 is 0x8000 as unsigned bits and is stored as 00 80.
        stored.push_back(static_cast<unsigned char>(bits & 0xFF));
        stored.push_back(static_cast<unsigned char>(bits >> 8));
        expected += std::to_string(value) + "\n";
    }
    const std::size_t count = stored.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        char line[max_sample_line + sample_line_overrun];
        char* end = append_sample_lines(line, &stored[2 * i], 1);
        // Samples were stored in ascending order from -32768, so index 0 is -32768 and index 32768
        // is 0.
        const std::int32_t value = static_cast<std::int32_t>(i) + INT16_MIN;
        ASSERT_EQ(std::to_string(value) + "\n", std::string(line, end));
    }
    // All at once into exactly the room promised, with guard bytes behind it.
    const std::size_t room = count * max_sample_line + sample_line_overrun;
    std::vector<char> text(room + 16, '#');
    char* end = append_sample_lines(text.data(), stored.data(), count);
    EXPECT_EQ(expected, std::string(text.data(), end));
    // The guard begins right after the promised room, so a store beyond the allowed overrun would
    // change a # here.
    EXPECT_EQ(std::string(16, '#'), std::string(text.data() + room, text.size() - room));
}

// The -5 row matters because -5 / 10 is 0 in integer division, which drops the sign that -0.5 must
// show.
TEST(TenthsText, OneDecimalWithSign) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {45, "4.5"}, {5, "0.5"}, {120, "12.0"}, {0, "0.0"}, {-15, "-1.5"}, {-5, "-0.5"},
        {-32768, "-3276.8"}, {32767, "3276.7"},
    };
    for (const auto& [tenths, text] : cases) EXPECT_EQ(text, tenths_text(tenths)) << tenths;
}

}  // namespace
}  // namespace kvo
