#include <gtest/gtest.h>

#include "support/param_names.h"

#include "event_builder.h"
#include "dump/number_format.h"
#include "header_decoders.h"

namespace kvo {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(WordText, TakesTheLowByteOfEachWord) {
    const struct { Bytes field; std::string text; } cases[] = {
        {{0x41, 0x00, 0x42, 0x00, 0x20, 0x00, 0x20, 0x00}, "AB"},
        {{0x41, 0x7A, 0x42, 0x7A, 0x43, 0x7A, 0x44, 0x7A}, "ABCD"},  // high bytes ignored
        {{0x00, 0x41, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00}, ""},      // zero first character
        {{0x41, 0x00, 0x00, 0x00, 0x43, 0x00, 0x44, 0x00}, "A"},     // stops at the zero
        {{0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x00}, " "},     // only blanks: one stays
        {{0x09, 0x00, 0x41, 0x00, 0x20, 0x00, 0x09, 0x00}, "\tA \t"},  // tabs are kept
    };
    for (const auto& row : cases) EXPECT_EQ(row.text, decode_word_text(row.field.data(), 4));
}

TEST(SwappedText, ExchangesTheBytesOfEachPair) {
    const struct { Bytes field; std::string text; } cases[] = {
        {{0x4C, 0x4D, 0x20, 0x20}, "ML"},
        {{0x77, 0x4D, 0x20, 0x20}, "Mw"},
        {{0x41, 0x00, 0x42, 0x43}, ""},   // zero second byte: empty
        {{0x00, 0x41, 0x42, 0x43}, "A"},  // zero first byte: one character
        {{0x20, 0x20, 0x20, 0x20}, " "},
        {{0x42, 0x41, 0x44, 0x43}, "ABCD"},
    };
    for (const auto& row : cases) EXPECT_EQ(row.text, decode_swapped_text(row.field.data(), 4));
}

TEST(SwappedText, FullCommentLengthHasNoTerminatorInTheField) {
    const std::string sixty(60, 'c');
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    eventgen::put(image, header_field::comment_v3, sixty);
    EXPECT_EQ(sixty, decode_text(image.header, header_field::comment_v3));
}

TEST(TrimTrailingBlanks, RemovesOnlyBlanksAndNeverTheFirstCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {" ", " "}, {"   ", " "}, {"A  ", "A"}, {" A ", " A"}, {"A\t ", "A\t"},
        {"A B", "A B"},
    };
    for (auto [text, trimmed] : cases) {
        trim_trailing_blanks(text);
        EXPECT_EQ(trimmed, text);
    }
}

TEST(CoordinateToDegrees, WorkedExamples) {
    const struct { std::int16_t whole, thousandths; double degrees; } cases[] = {
        {37, 456, 37.456},
        {-122, 250, -122.25},
        {-122, -250, -122.25},
        {0, -500, -0.5},
        {37, -456, 36.544},  // a positive whole with negative thousandths is not adjusted
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.degrees, coordinate_to_degrees(row.whole, row.thousandths))
            << row.whole << ", " << row.thousandths;
    }
}

// The multiplication and the addition are each rounded: these pairs are some of those whose
// last bit a fused multiply-add changes (it gives the second value), of every sign.
TEST(CoordinateToDegrees, RoundsMultiplicationAndAdditionSeparately) {
    const struct {
        std::int16_t whole, thousandths;
        double degrees, fused;
    } cases[] = {
        {-26, 548, -0x1.a8c49ba5e3540p+4, -0x1.a8c49ba5e353fp+4},
        {-19, 548, -0x1.38c49ba5e3540p+4, -0x1.38c49ba5e353fp+4},
        {-12, -726, -0x1.973b645a1cac0p+3, -0x1.973b645a1cac1p+3},
        {-5, -895, -0x1.7947ae147ae14p+2, -0x1.7947ae147ae15p+2},
        {2, 288, 0x1.24dd2f1a9fbe8p+1, 0x1.24dd2f1a9fbe7p+1},
        {2, 353, 0x1.2d2f1a9fbe76cp+1, 0x1.2d2f1a9fbe76dp+1},
        {2, -973, 0x1.06e978d4fdf3cp+0, 0x1.06e978d4fdf3bp+0},
        {2, -934, 0x1.10e5604189374p+0, 0x1.10e5604189375p+0},
    };
    for (const auto& row : cases) {
        const double degrees = coordinate_to_degrees(row.whole, row.thousandths);
        EXPECT_EQ(row.degrees, degrees) << row.whole << ", " << row.thousandths;
        EXPECT_NE(row.fused, degrees) << row.whole << ", " << row.thousandths;
    }
}

// As the report prints them. 0.001 is stored a little above 0.001, so -1000 w times it is a
// little below -w: rounded on its own the product is -w and the sum 0, while a fused
// multiply-add keeps the excess and gives a tiny negative sum, printed "-0.000000". Over every
// int16 pair, these 32 are the pairs whose text a fused multiply-add changes.
TEST(CoordinateToDegrees, ThousandthsCancellingTheWholePrintAsPlainZero) {
    for (int whole = 1; whole <= 32; ++whole) {
        const double degrees = coordinate_to_degrees(static_cast<std::int16_t>(whole),
                                                     static_cast<std::int16_t>(-1000 * whole));
        EXPECT_EQ("0.000000", fixed6_text(degrees)) << whole << ", " << -1000 * whole;
    }
}

struct RateCase {
    const char* name;
    int start[4];  // hour, minute, second, tenths
    int end[4];
    std::int32_t count;
    std::optional<double> rate;
};

void PrintTo(const RateCase& row, std::ostream* os) { *os << row.name; }

class SampleRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SampleRate, CountOverWholeSeconds) {
    using namespace header_field;
    const RateCase& row = GetParam();
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    const Int16Field start_fields[] = {start_hour, start_minute, start_second, start_tenths};
    const Int16Field end_fields[] = {end_hour, end_minute, end_second, end_tenths};
    for (int i = 0; i < 4; ++i) {
        eventgen::put(image, start_fields[i], static_cast<std::int16_t>(row.start[i]));
        eventgen::put(image, end_fields[i], static_cast<std::int16_t>(row.end[i]));
    }
    EXPECT_EQ(row.rate, sample_rate(image.header, row.count)) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleRate,
    ::testing::Values(
        RateCase{"9.9 s truncates to 9", {10, 0, 0, 5}, {10, 0, 10, 4}, 1000, 1000.0 / 9.0},
        RateCase{"across midnight", {23, 59, 50, 0}, {0, 0, 10, 0}, 2000, 100.0},
        RateCase{"end before start, same hour", {10, 30, 0, 0}, {10, 10, 0, 0}, 1200, -1.0},
        RateCase{"end hour below start wraps a day", {10, 0, 0, 0}, {9, 59, 0, 0}, 86340,
                 1.0},
        RateCase{"equal times have no rate", {10, 0, 0, 0}, {10, 0, 0, 0}, 100, std::nullopt},
        RateCase{"under one second has no rate", {10, 0, 0, 0}, {10, 0, 0, 9}, 100, std::nullopt},
        RateCase{"-0.9 s truncates to 0", {10, 0, 0, 9}, {10, 0, 0, 0}, 100, std::nullopt},
        RateCase{"halfway rate", {0, 0, 0, 0}, {0, 2, 8, 0}, 12801, 12801.0 / 128.0},
        // Extremes that pass validation: negative fields are allowed and stay in int32.
        // Start -1199669248 tenths, end 933367: 1200602615 tenths, 120060261 whole seconds.
        RateCase{"most negative start", {-32768, -32768, -32768, -32768}, {24, 60, 60, 32767},
                 250000, 250000.0 / 120060261.0},
        // Start 933367 tenths; the end hour wraps to -32744, end -1198805248 tenths.
        RateCase{"most negative end wraps a day", {24, 60, 60, 32767},
                 {-32768, -32768, -32768, -32768}, 250000, 250000.0 / -119973861.0},
        RateCase{"most negative hour at both ends", {-32768, -32768, -32768, -32768},
                 {-32768, 60, 60, 32767}, 100, 100.0 / 2009061.0},
        RateCase{"both at the most negative", {-32768, -32768, -32768, -32768},
                 {-32768, -32768, -32768, -32768}, 100, std::nullopt}), testing::row_name<RateCase>);

}  // namespace
}  // namespace kvo
