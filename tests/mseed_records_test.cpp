// The miniSEED records' fixed headers, read byte by byte (SEED's big-endian layout): the rate
// exactly as the event file gives it, in the factor and multiplier or a Blockette 100, and each
// record's start at its first sample's exact time. A reader's sample interval to 1e-6 cannot
// show either.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <kvo/export.h>
#include <kvo/mseed.h>

#include <libmseed.h>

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

// The blockette types of a record, in the order of its chain, and where its Blockettes 100 and
// 1001 begin.
struct Chain {
    std::vector<std::int32_t> types;
    std::size_t b100 = 0, b1001 = 0;
};

Chain blockettes(const Bytes& record, std::size_t at) {
    Chain chain;
    for (std::size_t next = static_cast<std::uint16_t>(be16(record, at + 46)); next != 0;
         next = static_cast<std::uint16_t>(be16(record, at + next + 2))) {
        chain.types.push_back(be16(record, at + next));
        if (chain.types.back() == 100) chain.b100 = at + next;
        if (chain.types.back() == 1001) chain.b1001 = at + next;
        if (chain.types.size() > 4) break;
    }
    return chain;
}

// The record's start in microseconds after 2004-09-28 00:00:00 (day 272 of a leap year): the
// header's time in units of 100 microseconds, and Blockette 1001's offset. A slow rate's
// records run years on.
std::int64_t start_after_midnight(const Bytes& record, std::size_t at) {
    std::int64_t days = be16(record, at + 22) - 272;
    for (std::int32_t year = 2004; year < be16(record, at + 20); ++year) {
        days += year % 4 == 0 ? 366 : 365;  // 2000 to 2099
    }
    const std::size_t b1001 = blockettes(record, at).b1001;
    const std::int64_t offset = b1001 == 0 ? 0 : static_cast<std::int8_t>(record[b1001 + 5]);
    return (((days * 24 + record[at + 24]) * 60 + record[at + 25]) * 60 * 10000 +
            record[at + 26] * 10000LL + be16(record, at + 28)) * 100 + offset;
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
        EXPECT_EQ(23 * 3600 * 1000000LL + 500000, first);
        for (std::size_t at = 0; at < records.size(); at += 512) {
            const Fraction rate{row.samples, row.seconds};
            const Fraction stored = seed_rate(be16(records, at + 32), be16(records, at + 34));
            const Chain chain = blockettes(records, at);
            if (row.in_factor_and_multiplier) {
                EXPECT_TRUE(same_fraction(rate, stored))
                    << stored.numerator << "/" << stored.denominator << " at " << at;
                EXPECT_EQ((std::vector<std::int32_t>{1000, 1001}), chain.types);
            } else {
                EXPECT_EQ((std::vector<std::int32_t>{1000, 1001, 100}), chain.types);
                const std::uint32_t bits = be32(records, chain.b100 + 4);
                float value = 0;
                std::memcpy(&value, &bits, sizeof value);
                EXPECT_EQ(static_cast<float>(static_cast<double>(row.samples) / row.seconds),
                          value);
            }
            // The first sample's time, rounded down to the microsecond; the offset in
            // Blockette 1001 is libmseed's, -50 to +49.
            const std::int64_t expected = first + before * row.seconds * 1000000 / row.samples;
            const std::int32_t offset = static_cast<std::int8_t>(records[chain.b1001 + 5]);
            EXPECT_TRUE(offset >= -50 && offset <= 49) << offset;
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
                      RateCase{"32767 per second", 32767, 1, true},
                      RateCase{"32768 per second: a Blockette 100", 32768, 1, false},
                      RateCase{"1 in 32767 s", 1, 32767, true},
                      RateCase{"1 in 32768 s: a Blockette 100", 1, 32768, false},
                      RateCase{"250000 per second", 250000, 1, false},
                      RateCase{"20000 in 3 s", 20000, 3, true},
                      RateCase{"200000 in 2017 s: a Blockette 100", 200000, 2017, false},
                      RateCase{"7 in 40000 s: a Blockette 100", 7, 40000, false}),
    testing::row_name<RateCase>);

// The factor and multiplier in SEED's usual form: a whole rate per second as factor and 1, a
// fraction of at least 1 per second as samples and -seconds, a slower one as -seconds and
// samples.
TEST(MseedRate, FactorAndMultiplierAsSeedWritesThem) {
    struct Row { ExactRate rate; std::int32_t factor, multiplier; };
    const Row rows[] = {{{100, 1}, 100, 1}, {{1, 1}, 1, 1}, {{3000, 29}, 3000, -29},
                        {{5, 4}, 5, -4}, {{4, 5}, -5, 4}, {{191, 5474}, -5474, 191}};
    for (const Row& row : rows) {
        const ExportPlan plan{{"XX", "TEST", "", "HNZ"}, {2004, 9, 28, 272, 10, 0, 0, 0},
                              row.rate, ""};
        const std::vector<std::int16_t> samples(10, 1);
        const Bytes records = mseed_records(plan, {512, 1}, samples.data(), samples.size());
        ASSERT_EQ(512U, records.size());
        EXPECT_EQ(row.factor, be16(records, 32)) << row.rate.samples << "/" << row.rate.seconds;
        EXPECT_EQ(row.multiplier, be16(records, 34)) << row.rate.samples << "/" << row.rate.seconds;
    }
}

// Records of 256 bytes hold 96 16-bit samples after the fixed header and Blockettes 1000 and
// 1001: at 100 per second each starts 0.96 s after the one before.
TEST(MseedTimes, RecordsAcrossMidnightAndTheYear) {
    const ExportPlan plan{{"XX", "TEST", "", "HNZ"}, {2004, 12, 31, 366, 23, 59, 58, 7},
                          {100, 1}, ""};
    const std::vector<std::int16_t> samples(400, 5);
    const Bytes records = mseed_records(plan, {256, 1}, samples.data(), samples.size());
    ASSERT_EQ(256U * 5, records.size());
    struct Start { std::int32_t year, day, hour, minute, second, fract; };
    const Start expected[] = {{2004, 366, 23, 59, 58, 7000}, {2004, 366, 23, 59, 59, 6600},
                              {2005, 1, 0, 0, 0, 6200}, {2005, 1, 0, 0, 1, 5800},
                              {2005, 1, 0, 0, 2, 5400}};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t at = 256 * i;
        const Start got{be16(records, at + 20), be16(records, at + 22), records[at + 24],
                        records[at + 25], records[at + 26], be16(records, at + 28)};
        EXPECT_EQ(expected[i].year, got.year) << i;
        EXPECT_EQ(expected[i].day, got.day) << i;
        EXPECT_EQ(expected[i].hour, got.hour) << i;
        EXPECT_EQ(expected[i].minute, got.minute) << i;
        EXPECT_EQ(expected[i].second, got.second) << i;
        EXPECT_EQ(expected[i].fract, got.fract) << i;
        EXPECT_EQ(0, records[at + 27]) << i;  // BTime's unused byte
        // Sequence number, quality D, the codes: station, location, channel, network.
        EXPECT_EQ("00000" + std::to_string(i + 1) + "D TEST   HNZXX",
                  std::string(records.begin() + static_cast<std::ptrdiff_t>(at),
                              records.begin() + static_cast<std::ptrdiff_t>(at + 20)))
            << i;
        EXPECT_EQ(i < 4 ? 96 : 400 - 4 * 96, be16(records, at + 30)) << i;
    }
}

// libmseed takes the byte order from PACK_HEADER_BYTEORDER and PACK_DATA_BYTEORDER when it has
// not been set; the records are SEED's big-endian whatever they say.
TEST(MseedByteOrder, TheEnvironmentChangesNothing) {
    const ExportPlan plan{{"XX", "TEST", "", "HNZ"}, {2004, 9, 28, 272, 10, 0, 0, 0}, {100, 1},
                          ""};
    const std::vector<std::int16_t> samples{1000, -2, 3, 4};
    const Bytes plain = mseed_records(plan, {512, 1}, samples.data(), samples.size());
    ASSERT_EQ(512U, plain.size());
    EXPECT_EQ(0x07, plain[20]);  // 2004, big-endian
    EXPECT_EQ(0xD4, plain[21]);
    const Bytes first_samples{0x03, 0xE8, 0xFF, 0xFE};
    EXPECT_EQ(first_samples, Bytes(plain.begin() + 64, plain.begin() + 68));
    for (const char* order : {"0", "1"}) {
        ASSERT_EQ(0, setenv("PACK_HEADER_BYTEORDER", order, 1));
        ASSERT_EQ(0, setenv("PACK_DATA_BYTEORDER", order, 1));
        // Not yet read: libmseed looks at the variables on its next pack.
        MS_PACKHEADERBYTEORDER(-2);
        MS_PACKDATABYTEORDER(-2);
        EXPECT_EQ(plain, mseed_records(plan, {512, 1}, samples.data(), samples.size()))
            << "byte order " << order;
    }
    unsetenv("PACK_HEADER_BYTEORDER");
    unsetenv("PACK_DATA_BYTEORDER");
}

TEST(MseedFormat, RecordLengthsAndEncodings) {
    const ExportPlan plan{{"XX", "TEST", "", "HNZ"}, {2004, 9, 28, 272, 10, 0, 0, 0}, {100, 1},
                          ""};
    EXPECT_TRUE(mseed_records(plan, {512, 11}, nullptr, 0).empty());  // no samples, no records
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
