// The miniSEED records' fixed headers, read byte by byte (SEED's big-endian layout): the rate
// exactly as the event file gives it, in the factor and multiplier or a Blockette 100, and each
// record's start at its first sample's exact time. A reader's sample interval to 1e-6 cannot
// show either.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <kvo/export.h>
#include <kvo/mseed.h>

namespace kvo {
namespace {

using Bytes = std::vector<unsigned char>;

std::int32_t be16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::int16_t>((bytes[at] << 8) | bytes[at + 1]);
}

std::uint32_t be32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                                      bytes[at + 3]);
}

struct Fraction { std::int64_t numerator, denominator; };

// SEED's rule for the rate factor F and multiplier M.
Fraction seed_rate(std::int64_t f, std::int64_t m) {
    if (f > 0 && m > 0) return {f * m, 1};
    if (f > 0 && m < 0) return {f, -m};
    if (f < 0 && m > 0) return {m, -f};
    return {1, f * m};
}

bool same_fraction(Fraction a, Fraction b) {
    return a.numerator * b.denominator == b.numerator * a.denominator;
}

// The blockette types of a record, in the order of its chain.
std::vector<std::int32_t> blockettes(const Bytes& record, std::size_t at, std::size_t& b100) {
    std::vector<std::int32_t> types;
    for (std::size_t next = static_cast<std::uint16_t>(be16(record, at + 46)); next != 0;
         next = static_cast<std::uint16_t>(be16(record, at + next + 2))) {
        types.push_back(be16(record, at + next));
        if (types.back() == 100) b100 = at + next;
        if (types.size() > 4) break;
    }
    return types;
}

// The record's start in units of 100 microseconds after 2004-09-28 00:00:00 (day 272 of a leap
// year); a slow rate's records run into 2005.
std::int64_t start_after_midnight(const Bytes& record, std::size_t at) {
    const std::int64_t days = (be16(record, at + 20) - 2004) * 366 + be16(record, at + 22) - 272;
    return ((days * 24 + record[at + 24]) * 60 + record[at + 25]) * 60 * 10000 +
           record[at + 26] * 10000LL + be16(record, at + 28);
}

struct RateCase {
    const char* name;
    std::int32_t samples, seconds;  // reduced
    bool in_factor_and_multiplier;
};

void PrintTo(const RateCase& row, std::ostream* os) { *os << row.name; }

class MseedRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(MseedRate, ExactInEveryRecordAndEveryStartExact) {
    const RateCase& row = GetParam();
    const ExportPlan plan{{"XX", "TEST", "", "HNZ"}, {2004, 9, 28, 272, 23, 0, 0, 5},
                          {row.samples, row.seconds}, ""};
    const std::size_t count = 3000;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(i * 37 % 2001 - 1000);
    }
    for (const std::int32_t encoding : {1, 10, 11}) {
        const MseedFormat format{512, encoding};
        const Bytes records = mseed_records(plan, format, samples.data(), count);
        ASSERT_FALSE(records.empty());
        ASSERT_EQ(0U, records.size() % 512);
        std::int64_t before = 0;
        const std::int64_t first = start_after_midnight(records, 0);
        EXPECT_EQ(23 * 3600 * 10000LL + 5000, first);
        for (std::size_t at = 0; at < records.size(); at += 512) {
            const Fraction rate{row.samples, row.seconds};
            const Fraction stored = seed_rate(be16(records, at + 32), be16(records, at + 34));
            std::size_t b100 = 0;
            const std::vector<std::int32_t> types = blockettes(records, at, b100);
            if (row.in_factor_and_multiplier) {
                EXPECT_TRUE(same_fraction(rate, stored))
                    << stored.numerator << "/" << stored.denominator << " at " << at;
                EXPECT_EQ(std::vector<std::int32_t>{1000}, types);
            } else {
                EXPECT_EQ((std::vector<std::int32_t>{1000, 100}), types);
                const std::uint32_t bits = be32(records, b100 + 4);
                float value = 0;
                std::memcpy(&value, &bits, sizeof value);
                EXPECT_EQ(static_cast<float>(static_cast<double>(row.samples) / row.seconds),
                          value);
            }
            // The first sample's time, rounded down to 100 microseconds.
            const std::int64_t expected =
                first + before * row.seconds * 10000 / row.samples;
            EXPECT_EQ(expected, start_after_midnight(records, at)) << "record at " << at;
            before += be16(records, at + 30);
        }
        EXPECT_EQ(static_cast<std::int64_t>(count), before) << "encoding " << encoding;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, MseedRate,
    ::testing::Values(RateCase{"100 per second", 100, 1, true},
                      RateCase{"3000 in 29 s", 3000, 29, true},
                      RateCase{"1000 in 3 s", 1000, 3, true},
                      RateCase{"191 in 5474 s", 191, 5474, true},
                      RateCase{"32767 in 32766 s, the largest parts", 32767, 32766, true},
                      RateCase{"200000 in 2017 s: a Blockette 100", 200000, 2017, false},
                      RateCase{"7 in 40000 s: a Blockette 100", 7, 40000, false}),
    testing::row_name<RateCase>);

TEST(MseedFormat, RecordLengthsAndEncodings) {
    for (const std::int32_t length : {256, 512, 4096, 8192}) {
        EXPECT_EQ("", check_mseed_format({length, 11})) << length;
    }
    EXPECT_EQ("record length 128 is not a power of 2 from 256 to 8192",
              check_mseed_format({128, 11}));
    EXPECT_EQ("record length 16384 is not a power of 2 from 256 to 8192",
              check_mseed_format({16384, 11}));
    EXPECT_EQ("record length 768 is not a power of 2 from 256 to 8192",
              check_mseed_format({768, 11}));
    EXPECT_EQ("encoding 3 is none of 1 (16-bit integers), 10 (Steim-1) and 11 (Steim-2)",
              check_mseed_format({4096, 3}));
}

}  // namespace
}  // namespace kvo
