#include <gtest/gtest.h>

#include "support/param_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "event_builder.h"
#include "run/host_files.h"
#include "support/scratch_dir.h"

namespace kvo {
namespace {

using testing::ScratchDir;
using Bytes = std::vector<unsigned char>;

// Opens the file as the program does: through the host's file layer, then the reader.
bool open_path(const std::string& path, EventFile& event) {
    std::FILE* input = open_input_file(path);
    return input != nullptr && open_event_file(input, event);
}

// An input stream over `bytes` that hands out at most `piece` bytes per read, as a pipe or a slow
// device may, and whose read at byte `fail_at` fails with EIO, as a bad disk does.
struct PiecewiseInput {
    Bytes bytes;
    std::size_t piece;
    std::size_t fail_at;
    std::size_t at = 0;
};

std::FILE* piecewise_stream(Bytes bytes, std::size_t piece, std::size_t fail_at = SIZE_MAX) {
    cookie_io_functions_t functions{};
    functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
        PiecewiseInput& input = *static_cast<PiecewiseInput*>(cookie);
        if (input.at >= input.fail_at) {
            errno = EIO;
            return -1;
        }
        const std::size_t left = std::min(input.bytes.size(), input.fail_at) - input.at;
        const std::size_t count = std::min({size, input.piece, left});
        std::memcpy(buffer, input.bytes.data() + input.at, count);
        input.at += count;
        return static_cast<ssize_t>(count);
    };
    functions.close = [](void* cookie) {
        delete static_cast<PiecewiseInput*>(cookie);
        return 0;
    };
    return fopencookie(new PiecewiseInput{std::move(bytes), piece, fail_at}, "rb", functions);
}

std::vector<std::int16_t> read_all(EventFile& event) {
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (read_sample(event, sample)) samples.push_back(sample);
    return samples;
}

// Files cut short anywhere before the end of the header are invalid, not half-read.
TEST(EventReader, TruncatedPrefixOrHeaderIsInvalid) {
    const Bytes whole = eventgen::file_bytes(eventgen::valid_event(3, 100));
    for (const std::size_t size : {0u, 1u, 6u, 7u, 8u, 205u, 206u}) {
        ScratchDir dir;
        ASSERT_TRUE(eventgen::write_file(dir.file("cut.kvo"), Bytes(whole.begin(), whole.begin() + static_cast<long>(size))));
        EventFile event;
        EXPECT_FALSE(open_path(dir.file("cut.kvo"), event)) << size << " bytes";
        EXPECT_EQ(nullptr, event.stream) << size << " bytes";
    }
}

TEST(EventReader, InvalidHeaderIsClosed) {
    ScratchDir dir;
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    eventgen::put(image, header_field::header_version, 4);
    ASSERT_TRUE(eventgen::write_file(dir.file("v4.kvo"), eventgen::file_bytes(image)));
    EventFile event;
    EXPECT_FALSE(open_path(dir.file("v4.kvo"), event));
    EXPECT_EQ(nullptr, event.stream);
}

struct DataCase {
    const char* name;
    std::int32_t count;
    std::vector<std::int16_t> stored;
    bool odd_byte;
    std::vector<std::int16_t> delivered;
};

void PrintTo(const DataCase& row, std::ostream* os) { *os << row.name; }

// Writes the row's event file as ev.kvo in `dir`.
bool write_data_case(const ScratchDir& dir, const DataCase& row) {
    eventgen::EventImage image = eventgen::valid_event(3, row.count);
    eventgen::set_samples(image, row.stored);
    if (row.odd_byte) image.data.push_back(0x7F);
    return eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(image));
}

class SampleDelivery : public ::testing::TestWithParam<DataCase> {};

TEST_P(SampleDelivery, DeliversStoredSamplesUpToTheCount) {
    const DataCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(write_data_case(dir, row));
    EventFile event;
    ASSERT_TRUE(open_path(dir.file("ev.kvo"), event));
    EXPECT_EQ(row.count, event.sample_count);
    EXPECT_EQ(row.delivered, read_all(event)) << row.name;
    EXPECT_EQ(0, close_event_file(event));
}

// Through a stream that delivers three bytes at a time, so that no read ends on a whole sample.
TEST_P(SampleDelivery, DeliversTheSameFromAStreamInOddPieces) {
    const DataCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(write_data_case(dir, row));
    EventFile event;
    ASSERT_TRUE(open_event_file(piecewise_stream(testing::read_bytes(dir.file("ev.kvo")), 3), event));
    EXPECT_EQ(row.delivered, read_all(event)) << row.name;
    EXPECT_FALSE(event.read_failed) << row.name;
    EXPECT_EQ(0, close_event_file(event));
}

// Runs of at most `limit` samples, each followed by a single read, until both answer nothing.
std::vector<std::int16_t> read_all_in_runs(EventFile& event, std::size_t limit) {
    std::vector<std::int16_t> samples;
    for (;;) {
        const SampleRun run = read_sample_run(event, limit);
        EXPECT_LE(run.count, limit);
        EXPECT_LE(run.count * sample_size, sample_block_size);
        for (std::size_t i = 0; i < run.count; ++i) {
            samples.push_back(int16_from_le(run.bytes + i * sample_size));
        }
        std::int16_t sample = 0;
        const bool single = read_sample(event, sample);
        if (single) samples.push_back(sample);
        if (run.count == 0 && !single) break;
    }
    EXPECT_EQ(0u, read_sample_run(event, limit).count) << "the end stays the end";
    return samples;
}

// Runs cut at every size, from single samples to more than a read-ahead block.
TEST_P(SampleDelivery, RunsAndSingleReadsDeliverTheSameSamples) {
    const DataCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(write_data_case(dir, row));
    for (const std::size_t limit : {std::size_t{1}, std::size_t{7}, sample_block_size / sample_size - 1,
                                    std::size_t{1} << 20}) {
        EventFile event;
        ASSERT_TRUE(open_path(dir.file("ev.kvo"), event));
        EXPECT_EQ(row.delivered, read_all_in_runs(event, limit)) << row.name << ", runs of " << limit;
        EXPECT_EQ(0, close_event_file(event));
    }
}

std::vector<std::int16_t> ramp(std::int32_t count, std::int32_t first = 0) {
    return eventgen::ramp(count, first);
}

std::vector<std::int16_t> ramp_then(int count, std::vector<std::int16_t> tail) {
    std::vector<std::int16_t> values = ramp(count);
    values.insert(values.end(), tail.begin(), tail.end());
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleDelivery,
    ::testing::Values(
        DataCase{"little-endian extremes", 100, ramp_then(96, {32767, -32768, -1, 0}), false,
                 ramp_then(96, {32767, -32768, -1, 0})},
        DataCase{"no data at all", 100, {}, false, {}},
        DataCase{"a single odd byte gives no sample", 100, {}, true, {}},
        DataCase{"short block with an odd byte", 100, ramp(40), true, ramp(40)},
        DataCase{"surplus samples are not delivered", 100, ramp(150), false, ramp(100)},
        // Counts larger than the read-ahead block, and an odd byte straddling a block end.
        DataCase{"many blocks", 250000, ramp(250000, -125000 % 32768), false,
                 ramp(250000, -125000 % 32768)},
        DataCase{"short block past the first read", 65434, ramp(40000), true, ramp(40000)}), testing::row_name<DataCase>);

// A read error is not the end of the file: inside the prefix or header the file is invalid;
// inside the data block the samples before it are delivered and the record says it failed.
struct ReadErrorCase {
    const char* name;
    std::size_t fail_at;  // the file offset at which reads start to fail
    bool valid;
    std::size_t samples_delivered;
};

void PrintTo(const ReadErrorCase& row, std::ostream* os) { *os << row.name; }

class ReadError : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadError, IsToldApartFromTheEnd) {
    const ReadErrorCase& row = GetParam();
    eventgen::EventImage image = eventgen::valid_event(3, 40000);
    eventgen::set_samples(image, ramp(40000));
    EventFile event;
    const bool valid = open_event_file(piecewise_stream(eventgen::file_bytes(image), 4096, row.fail_at), event);
    ASSERT_EQ(row.valid, valid) << row.name;
    if (!valid) {
        EXPECT_EQ(nullptr, event.stream) << row.name;
        return;
    }
    EXPECT_EQ(ramp(static_cast<int>(row.samples_delivered)), read_all(event)) << row.name;
    EXPECT_TRUE(event.read_failed) << row.name;
    EXPECT_EQ(0, close_event_file(event));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadError,
    ::testing::Values(ReadErrorCase{"at the first byte", 0, false, 0},
                      ReadErrorCase{"inside the prefix", 3, false, 0},
                      ReadErrorCase{"inside the header", 100, false, 0},
                      ReadErrorCase{"at the first sample", first_sample_offset, true, 0},
                      ReadErrorCase{"inside a sample of the first block", first_sample_offset + 1001,
                                    true, 500},
                      ReadErrorCase{"in the second block", first_sample_offset + sample_block_size + 4,
                                    true, sample_block_size / sample_size + 2}),
    testing::row_name<ReadErrorCase>);

TEST(EventReader, CloseReportsSuccess) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"),
                                     eventgen::file_bytes(eventgen::valid_event(2, 100))));
    EventFile event;
    ASSERT_TRUE(open_path(dir.file("ev.kvo"), event));
    EXPECT_EQ(0, close_event_file(event));
    EXPECT_EQ(nullptr, event.stream);
}

}  // namespace
}  // namespace kvo
