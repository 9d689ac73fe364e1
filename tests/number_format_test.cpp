#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <vector>

#include "dump/number_format.h"

namespace kvo {
namespace {

struct FixedCase {
    double value;
    const char* text;
};

// Expected texts worked out with exact decimal arithmetic on each double's exact value:
// round half up to 16 significant digits, then half up at the sixth decimal.
const FixedCase fixed_cases[] = {
    {37.456, "37.456000"},
    {-122.25, "-122.250000"},
    {12801.0 / 128.0, "100.007813"},    // exactly halfway: printf gives 100.007812
    {12800.0 / 128.0, "100.000000"},
    {0.1234565, "0.123457"},            // stored just below halfway, 16 digits reach it
    {0.0, "0.000000"},
    {-0.5, "-0.500000"},
    {0.0000005, "0.000001"},
    {0.0000015, "0.000002"},
    {2.5e-7, "0.000000"},
    {1e-7, "0.000000"},
    {-1e-7, "-0.000000"},               // the sign stays, as printf keeps it
    {0.9999995, "1.000000"},            // the carry runs into the integer part
    {999999.9999995, "1000000.000000"}, // printf gives 999999.999999
    {1234567890123456.5, "1234567890123457.000000"},  // a tie at the 17th digit
    {123456789012345678.0, "123456789012345700.000000"},  // digits past 16 are zeros
    {1e20, "100000000000000000000.000000"},
    {1000.0 / 9.0, "111.111111"},
    {36.544, "36.544000"},
    {5e-324, "0.000000"},               // the smallest denormal
    {-32768.0 - 32.768, "-32800.768000"},
};

TEST(FixedSixDecimals, MatchesExactDecimalRounding) {
    for (const FixedCase& row : fixed_cases) {
        EXPECT_EQ(row.text, fixed6_text(row.value)) << "value " << row.value;
    }
}

TEST(FixedSixDecimals, LargestDoubleHasSixteenDigitsThenZeros) {
    const std::string text = fixed6_text(DBL_MAX);
    EXPECT_EQ(309u + 7u, text.size());
    EXPECT_EQ("1797693134862316", text.substr(0, 16));
    EXPECT_EQ(std::string(309 - 16, '0') + ".000000", text.substr(16));
}

TEST(FixedSixDecimals, IgnoresTheLocale) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ("-122.250000", fixed6_text(-122.25));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

struct IntCase {
    std::int32_t value;
    const char* decimal;
    const char* two_digits;
};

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

// Every int16 value, stored little-endian, against the plain decimal text.
TEST(SampleLines, EveryValueMatchesDecimalText) {
    std::vector<unsigned char> stored;
    std::string expected;
    for (std::int32_t value = INT16_MIN; value <= INT16_MAX; ++value) {
        const auto bits = static_cast<std::uint16_t>(value);
        stored.push_back(static_cast<unsigned char>(bits & 0xFF));
        stored.push_back(static_cast<unsigned char>(bits >> 8));
        expected += decimal_text(value) + "\n";
    }
    const std::size_t count = stored.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        char line[max_sample_line + sample_line_overrun];
        char* end = append_sample_lines(line, &stored[2 * i], 1);
        const std::int32_t value = static_cast<std::int32_t>(i) + INT16_MIN;
        ASSERT_EQ(decimal_text(value) + "\n", std::string(line, end));
    }
    // All at once into exactly the room promised, with guard bytes behind it.
    const std::size_t room = count * max_sample_line + sample_line_overrun;
    std::vector<char> text(room + 16, '#');
    char* end = append_sample_lines(text.data(), stored.data(), count);
    EXPECT_EQ(expected, std::string(text.data(), end));
    EXPECT_EQ(std::string(16, '#'), std::string(text.data() + room, text.size() - room));
}

TEST(TenthsText, OneDecimalWithSign) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {45, "4.5"}, {5, "0.5"}, {120, "12.0"}, {0, "0.0"}, {-15, "-1.5"}, {-5, "-0.5"},
        {-32768, "-3276.8"}, {32767, "3276.7"},
    };
    for (const auto& [tenths, text] : cases) EXPECT_EQ(text, tenths_text(tenths)) << tenths;
}

}  // namespace
}  // namespace kvo
