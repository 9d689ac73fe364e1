// The fastest rates an event file allows, read back by readers written by others: libmseed's own
// trace builder and Debian's mseed2sac must join every record into one trace, whose samples are
// the ones written. A record start kept only to 100 microseconds breaks such a series into
// dozens of traces once the sample interval is a few microseconds.
#include <gtest/gtest.h>

#include "support/param_names.h"
#include "support/process_runner.h"
#include "support/sac_words.h"
#include "support/scratch_dir.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <libmseed.h>

#include <kvo/export.h>
#include <kvo/layout.h>
#include <kvo/mseed.h>

namespace kvo {
namespace {

using testing::ProcessRequest;
using testing::ProcessResult;
using testing::ScratchDir;

const std::string mseed2sac = MSEED2SAC_PROGRAM;  // empty when not found

// The rate is samples / seconds, so the sample interval is seconds / samples: 20000 and 1 give 50
// microseconds. record_length is in bytes and is also the stride between records in the written
// buffer.
struct RateCase {
    const char* name;
    std::int32_t samples, seconds;  // the reduced rate
    std::int32_t count;             // samples written
    std::int32_t record_length;
};

void PrintTo(const RateCase& row, std::ostream* os) { *os << row.name; }

// Values run from -30000 to 30000, so they fit int16. The subtraction is done in size_t and wraps
// below zero; the cast brings back the signed value: i = 0 gives -30000, i = 1 gives -22081. As
// 7919 and 60001 share no factor, no value repeats within 60001 samples, so a lost or shifted
// stretch shows up in the comparison.
std::vector<std::int16_t> wave(std::int32_t count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(i * 7919 % 60001 - 30000);
    }
    return samples;
}

std::vector<unsigned char> records_of(const RateCase& row,
                                      const std::vector<std::int16_t>& samples) {
    // The series starts in the last minute of day 366 of a leap year, so the ten-second cases also
    // carry record starts over into the next year.
    const ExportPlan plan{{"XX", "FAST", "", "CNZ"}, {2004, 12, 31, 366, 23, 59, 59, 7},
                          {row.samples, row.seconds}, ""};
    return mseed_records(plan, {row.record_length, 11}, samples.data(), samples.size());
}

class FastRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(FastRates, LibmseedJoinsTheRecordsIntoOneTrace) {
    const RateCase& row = GetParam();
    const std::vector<std::int16_t> samples = wave(row.count);
    std::vector<unsigned char> records = records_of(row, samples);
    ASSERT_FALSE(records.empty());
    MSTraceGroup* group = mst_initgroup(nullptr);
    // Starts null so that the first msr_parse allocates it; later calls reuse the same record,
    // hence the single msr_free after the loop.
    MSRecord* record = nullptr;
    const auto length = static_cast<std::size_t>(row.record_length);
    for (std::size_t at = 0; at < records.size(); at += length) {
        // The 1 asks libmseed to unpack the samples; without it the trace would have no data to
        // compare.
        ASSERT_EQ(MS_NOERROR, msr_parse(reinterpret_cast<char*>(records.data() + at),
                                        row.record_length, &record, row.record_length, 1, 0));
        // The default tolerances: half a sample interval, and the rate's own.
        ASSERT_NE(nullptr, mst_addmsrtogroup(group, record, 0, -1.0, -1.0));
    }
    // A record that doesn't continue the trace within the tolerance would open a second one. This
    // and the next two checks must stop the test, since the loop below reads row.count values as
    // int32.
    ASSERT_EQ(1, group->numtraces);
    const MSTrace& trace = *group->traces;
    ASSERT_EQ(row.count, trace.numsamples);
    ASSERT_EQ('i', trace.sampletype);
    const auto* read = static_cast<const std::int32_t*>(trace.datasamples);
    // Mismatches are counted so that a bad series gives one failure, not one for each sample.
    std::size_t different = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) different += read[i] != samples[i];
    EXPECT_EQ(0U, different);
    msr_free(&record);
    mst_freegroup(&group);
}

TEST_P(FastRates, Mseed2sacWritesOneSacFileOfTheSamples) {
    if (mseed2sac.empty()) GTEST_SKIP() << "mseed2sac is not installed (Debian package mseed2sac)";
    const RateCase& row = GetParam();
    const std::vector<std::int16_t> samples = wave(row.count);
    const std::vector<unsigned char> records = records_of(row, samples);
    ASSERT_FALSE(records.empty());
    const ScratchDir dir;
    std::FILE* file = std::fopen(dir.file("fast.mseed").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(records.size(), std::fwrite(records.data(), 1, records.size(), file));
    // Closing flushes the buffered bytes, so it must succeed before the other program opens the
    // file.
    ASSERT_EQ(0, std::fclose(file));

    ProcessRequest request{{"-f", "3", "fast.mseed"}, dir.path};
    request.program = mseed2sac;
    const ProcessResult run = testing::run_program(request);
    ASSERT_EQ(0, run.exit_status) << run.stderr_text;
    // mseed2sac writes a separate file for each continuous stretch, so a single .SAC file means
    // that the records were joined.
    std::vector<std::string> written;
    for (const std::string& name : testing::tree_of(dir.path)) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".SAC") written.push_back(name);
    }
    ASSERT_EQ(1U, written.size()) << ::testing::PrintToString(written);
    const std::vector<unsigned char> sac = testing::read_bytes(dir.file(written.front()));
    // A binary SAC file has a header of 158 four-byte words, 632 bytes, then one four-byte float
    // per sample: 200000 samples make 800632 bytes.
    ASSERT_EQ(632 + 4 * samples.size(), sac.size());
    EXPECT_EQ(row.count, testing::sac_integer(sac, 79));  // NPTS
    std::size_t different = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Data starts at word 158. A float holds every int16 exactly, so the comparison needs no
        // tolerance.
        different += testing::sac_real(sac, 158 + i) != samples[i];
    }
    EXPECT_EQ(0U, different);
}

// At 249999 per second the interval is about 4.000016 microseconds. Record starts worked out from
// a rounded 4 would drift by about 4 microseconds over the series, a whole sample, while the
// tolerance is half of one.
INSTANTIATE_TEST_SUITE_P(
    Rates, FastRates,
    ::testing::Values(
        RateCase{"20000 per second, records of 512", 20000, 1, 200000, 512},
        RateCase{"20000 per second, records of 4096", 20000, 1, 200000, 4096},
        RateCase{"250000 per second, records of 512", 250000, 1, 250000, 512},
        RateCase{"250000 per second, records of 4096", 250000, 1, 250000, 4096},
        RateCase{"249999 per second: no whole microsecond", 249999, 1, 249999, 512},
        RateCase{"250000 in 3 s: a third of a microsecond", 250000, 3, 250000, 512}),
    testing::row_name<RateCase>);

}  // namespace
}  // namespace kvo
