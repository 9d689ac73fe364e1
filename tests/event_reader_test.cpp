#include <gtest/gtest.h>

#include "support/param_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <kvo/reader.h>

#include "event_builder.h"
#include "host/host_files.h"
#include "support/scratch_dir.h"

namespace kvo {
namespace {

using testing::ScratchDir;
using Bytes = std::vector<unsigned char>;

// The reader borrows its stream; the test that opened it closes it.
struct CloseStream {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, CloseStream>;

// Opens the file as the program does: through the host's file layer, then the reader.
Stream open_path(const std::string& path) {
    Stream input(open_input_file(path));
    EXPECT_NE(nullptr, input) << path;
    return input;
}

// An input stream over `bytes` that hands out at most `piece` bytes per read, as a pipe or a slow
// device may, and whose read at byte `fail_at` fails with EIO, as a bad disk does.
struct PiecewiseInput {
    Bytes bytes;
    std::size_t piece;
    std::size_t fail_at;
    std::size_t at = 0;
};

Stream piecewise_stream(Bytes bytes, std::size_t piece, std::size_t fail_at = SIZE_MAX) {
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
    return Stream(fopencookie(new PiecewiseInput{std::move(bytes), piece, fail_at}, "rb", functions));
}

std::vector<std::int16_t> read_all(EventFile& event) {
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (read_sample(event, sample)) samples.push_back(sample);
    return samples;
}

// Files cut short anywhere before the end of the header are too short, from a file and from
// memory; the stream is left open where the reading stopped.
TEST(EventReader, TruncatedPrefixOrHeaderIsTooShort) {
    const Bytes whole = eventgen::file_bytes(eventgen::valid_event(3, 100));
    for (const std::size_t size : {0u, 1u, 6u, 7u, 8u, 205u, 206u}) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        ScratchDir dir;
        ASSERT_TRUE(eventgen::write_file(dir.file("cut.kvo"), cut));
        const Stream input = open_path(dir.file("cut.kvo"));
        EventFile event;
        EXPECT_EQ(Status::too_short, open_event_file(input.get(), event)) << size << " bytes";
        EXPECT_EQ(static_cast<long>(size), std::ftell(input.get())) << size << " bytes";
        EventFile in_memory;
        EXPECT_EQ(Status::too_short, open_event_buffer(cut.data(), cut.size(), in_memory))
            << size << " bytes";
        std::int16_t sample = 0;
        EXPECT_FALSE(read_sample(in_memory, sample)) << size << " bytes";
    }
}

// The reason for a refused header is the same from a file and from memory; the stream stays
// open after the header, for its owner to close.
TEST(EventReader, RefusedHeaderGivesItsReasonAndLeavesTheStreamOpen) {
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    eventgen::put(image, header_field::start_month, 13);
    const Bytes bytes = eventgen::file_bytes(image);
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("month13.kvo"), bytes));
    const Stream input = open_path(dir.file("month13.kvo"));
    EventFile event;
    EXPECT_EQ(Status::start_month_out_of_range, open_event_file(input.get(), event));
    EXPECT_EQ(static_cast<long>(first_sample_offset), std::ftell(input.get()));
    EventFile in_memory;
    EXPECT_EQ(Status::start_month_out_of_range,
              open_event_buffer(bytes.data(), bytes.size(), in_memory));
}

struct DataCase {
    const char* name;
    std::int32_t count;
    std::vector<std::int16_t> stored;
    bool odd_byte;
    std::vector<std::int16_t> delivered;
};

void PrintTo(const DataCase& row, std::ostream* os) { *os << row.name; }

Bytes data_case_bytes(const DataCase& row) {
    eventgen::EventImage image = eventgen::valid_event(3, row.count);
    eventgen::set_samples(image, row.stored);
    if (row.odd_byte) image.data.push_back(0x7F);
    return eventgen::file_bytes(image);
}

// Writes the row's event file as ev.kvo in `dir`.
bool write_data_case(const ScratchDir& dir, const DataCase& row) {
    return eventgen::write_file(dir.file("ev.kvo"), data_case_bytes(row));
}

class SampleDelivery : public ::testing::TestWithParam<DataCase> {};

TEST_P(SampleDelivery, DeliversStoredSamplesUpToTheCount) {
    const DataCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(write_data_case(dir, row));
    const Stream input = open_path(dir.file("ev.kvo"));
    EventFile event;
    ASSERT_EQ(Status::ok, open_event_file(input.get(), event));
    EXPECT_EQ(row.count, event.sample_count);
    EXPECT_EQ(row.delivered, read_all(event)) << row.name;
    EXPECT_FALSE(event.read_failed) << row.name;
}

// Through a stream that delivers three bytes at a time, so that no read ends on a whole sample.
TEST_P(SampleDelivery, DeliversTheSameFromAStreamInOddPieces) {
    const DataCase& row = GetParam();
    const Stream input = piecewise_stream(data_case_bytes(row), 3);
    EventFile event;
    ASSERT_EQ(Status::ok, open_event_file(input.get(), event));
    EXPECT_EQ(row.delivered, read_all(event)) << row.name;
    EXPECT_FALSE(event.read_failed) << row.name;
}

TEST_P(SampleDelivery, DeliversTheSameFromMemory) {
    const DataCase& row = GetParam();
    const Bytes bytes = data_case_bytes(row);
    EventFile event;
    ASSERT_EQ(Status::ok, open_event_buffer(bytes.data(), bytes.size(), event));
    EXPECT_EQ(row.count, event.sample_count);
    EXPECT_EQ(row.delivered, read_all(event)) << row.name;
    EXPECT_FALSE(event.read_failed) << row.name;
}

// Runs of at most `limit` samples, each followed by a single read, until both answer nothing.
std::vector<std::int16_t> read_all_in_runs(EventFile& event, std::size_t limit) {
    std::vector<std::int16_t> samples;
    for (;;) {
        const SampleRun run = read_sample_run(event, limit);
        EXPECT_LE(run.count, limit);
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

// Decoded `limit` samples at a time, until read_samples answers fewer than asked.
std::vector<std::int16_t> read_all_decoded(EventFile& event, std::size_t limit) {
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> chunk(limit);
    for (;;) {
        const std::size_t got = read_samples(event, chunk.data(), limit);
        EXPECT_LE(got, limit);
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        if (got < limit) break;
    }
    EXPECT_EQ(0u, read_samples(event, chunk.data(), limit)) << "the end stays the end";
    return samples;
}

const std::size_t read_limits[] = {1, 7, sample_block_size / sample_size - 1, std::size_t{1} << 20};

// Runs cut at every size, from single samples to more than a read-ahead block; a stream's run
// never holds more than one block.
TEST_P(SampleDelivery, RunsAndSingleReadsDeliverTheSameSamples) {
    const DataCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(write_data_case(dir, row));
    const Bytes bytes = data_case_bytes(row);
    for (const std::size_t limit : read_limits) {
        const Stream input = open_path(dir.file("ev.kvo"));
        EventFile event;
        ASSERT_EQ(Status::ok, open_event_file(input.get(), event));
        EXPECT_EQ(row.delivered, read_all_in_runs(event, limit)) << row.name << ", runs of " << limit;
        EventFile in_memory;
        ASSERT_EQ(Status::ok, open_event_buffer(bytes.data(), bytes.size(), in_memory));
        EXPECT_EQ(row.delivered, read_all_in_runs(in_memory, limit))
            << row.name << ", runs of " << limit << " from memory";
    }
}

TEST_P(SampleDelivery, ReadSamplesDecodesTheSameSamples) {
    const DataCase& row = GetParam();
    const Bytes bytes = data_case_bytes(row);
    for (const std::size_t limit : read_limits) {
        const Stream input = piecewise_stream(bytes, 4096);
        EventFile event;
        ASSERT_EQ(Status::ok, open_event_file(input.get(), event));
        EXPECT_EQ(row.delivered, read_all_decoded(event, limit)) << row.name << ", " << limit;
        EventFile in_memory;
        ASSERT_EQ(Status::ok, open_event_buffer(bytes.data(), bytes.size(), in_memory));
        EXPECT_EQ(row.delivered, read_all_decoded(in_memory, limit))
            << row.name << ", " << limit << " from memory";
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

// A read error is not the end of the file: inside the prefix or header it is the reason the
// file is refused; inside the data block the samples before it are delivered and the record
// says it failed.
struct ReadErrorCase {
    const char* name;
    std::size_t fail_at;  // the file offset at which reads start to fail
    Status status;
    std::size_t samples_delivered;
};

void PrintTo(const ReadErrorCase& row, std::ostream* os) { *os << row.name; }

class ReadError : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadError, IsToldApartFromTheEnd) {
    const ReadErrorCase& row = GetParam();
    eventgen::EventImage image = eventgen::valid_event(3, 40000);
    eventgen::set_samples(image, ramp(40000));
    const Stream input = piecewise_stream(eventgen::file_bytes(image), 4096, row.fail_at);
    EventFile event;
    ASSERT_EQ(row.status, open_event_file(input.get(), event)) << row.name;
    if (row.status != Status::ok) return;
    EXPECT_EQ(ramp(static_cast<int>(row.samples_delivered)), read_all(event)) << row.name;
    EXPECT_TRUE(event.read_failed) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadError,
    ::testing::Values(ReadErrorCase{"at the first byte", 0, Status::read_error, 0},
                      ReadErrorCase{"inside the prefix", 3, Status::read_error, 0},
                      ReadErrorCase{"inside the header", 100, Status::read_error, 0},
                      ReadErrorCase{"at the first sample", first_sample_offset, Status::ok, 0},
                      ReadErrorCase{"inside a sample of the first block", first_sample_offset + 1001,
                                    Status::ok, 500},
                      ReadErrorCase{"in the second block", first_sample_offset + sample_block_size + 4,
                                    Status::ok, sample_block_size / sample_size + 2}),
    testing::row_name<ReadErrorCase>);

// A byte source over `bytes` that answers at most `piece` bytes a read (and a byte more than
// asked at read number `oversize_at`), fails from byte `fail_at` on, and says it
// holds `holds` bytes. It counts the reads asked of it and where it stands.
struct ScriptedSource {
    Bytes bytes;
    std::size_t piece = SIZE_MAX;
    std::size_t fail_at = SIZE_MAX;
    std::int64_t holds = -1;
    std::size_t oversize_at = SIZE_MAX;
    std::size_t at = 0;
    std::size_t reads = 0;
    std::size_t reads_after_the_end = 0;  // reads asked after one answered 0 or failed
    bool finished = false;

    ByteSource source() {
        return ByteSource{this,
                          [](void* context, unsigned char* buffer, std::size_t asked) {
                              return static_cast<ScriptedSource*>(context)->read(buffer, asked);
                          },
                          [](void* context) {
                              return static_cast<ScriptedSource*>(context)->holds;
                          }};
    }

    std::ptrdiff_t read(unsigned char* buffer, std::size_t asked) {
        ++reads;
        if (finished) ++reads_after_the_end;
        if (at >= fail_at) {
            finished = true;
            return -1;
        }
        const std::size_t left = std::min(bytes.size(), fail_at) - at;
        const std::size_t count = std::min({asked, piece, left});
        std::memcpy(buffer, bytes.data() + at, count);
        at += count;
        finished = finished || count == 0;
        return static_cast<std::ptrdiff_t>(reads == oversize_at ? asked + 1 : count);
    }
};

struct SourceCase {
    const char* name;
    std::int32_t count;          // the header's sample count
    std::int32_t stored;         // samples stored after the header
    ScriptedSource script;       // without its bytes
    Status status;
    std::int32_t stored_samples;  // as the reader says after the open
    std::size_t delivered;
    bool read_failed;
};

void PrintTo(const SourceCase& row, std::ostream* os) { *os << row.name; }

ScriptedSource script(std::size_t piece, std::int64_t size, std::size_t fail_at = SIZE_MAX,
                      std::size_t oversize_at = SIZE_MAX) {
    ScriptedSource source;
    source.piece = piece;
    source.holds = size;
    source.fail_at = fail_at;
    source.oversize_at = oversize_at;
    return source;
}

class FromAByteSource : public ::testing::TestWithParam<SourceCase> {};

// Whatever the source's pieces, the reader puts them together, stops at an end or a failure
// for good, and asks for no byte past the sample count.
TEST_P(FromAByteSource, DeliversTheStoredSamplesAndAsksNoMore) {
    const SourceCase& row = GetParam();
    eventgen::EventImage image = eventgen::valid_event(3, row.count);
    eventgen::set_samples(image, ramp(row.stored));
    ScriptedSource input = row.script;
    input.bytes = eventgen::file_bytes(image);
    EventFile event;
    ASSERT_EQ(row.status, open_event_source(input.source(), event)) << row.name;
    EXPECT_EQ(row.stored_samples, event.stored_samples) << row.name;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(row.count) + 10);
    samples.resize(read_samples(event, samples.data(), samples.size()));
    EXPECT_EQ(ramp(static_cast<std::int32_t>(row.delivered)), samples) << row.name;
    EXPECT_EQ(row.read_failed, event.read_failed) << row.name;
    EXPECT_EQ(0u, read_samples(event, samples.data(), 1)) << row.name << ": the end stays";
    EXPECT_EQ(0u, input.reads_after_the_end) << row.name;
    EXPECT_LE(input.at, first_sample_offset + sample_size * static_cast<std::size_t>(row.count))
        << row.name;
}

constexpr std::int64_t unknown = -1;
constexpr std::size_t whole = SIZE_MAX;

INSTANTIATE_TEST_SUITE_P(
    Cases, FromAByteSource,
    ::testing::Values(
        SourceCase{"in one piece, size unknown", 40000, 40000, script(whole, unknown), Status::ok,
                   40000, 40000, false},
        SourceCase{"a byte at a time", 300, 300, script(1, unknown), Status::ok, 300, 300, false},
        SourceCase{"three bytes at a time, surplus left unread", 300, 400, script(3, unknown),
                   Status::ok, 300, 300, false},
        SourceCase{"cut short, its size known", 40000, 1000, script(4096, 207 + 2000),
                   Status::ok, 1000, 1000, false},
        SourceCase{"a size under the header's", 100, 100, script(whole, 100), Status::ok, 0, 100,
                   false},
        SourceCase{"a size beyond the count", 100, 200, script(whole, 207 + 400), Status::ok, 100,
                   100, false},
        SourceCase{"fails inside a sample", 100, 100, script(whole, unknown, 207 + 101),
                   Status::ok, 100, 50, true},
        SourceCase{"fails in the header", 100, 100, script(64, unknown, 150), Status::read_error,
                   0, 0, false},
        SourceCase{"fails in the samples", 40000, 40000, script(1000, unknown, 207 + 30001),
                   Status::ok, 40000, 15000, true},
        SourceCase{"answers more than asked for the header", 100, 100,
                   script(whole, unknown, whole, 2), Status::read_error, 0, 0, false},
        SourceCase{"answers more than asked in the samples", 40000, 40000,
                   script(5000, unknown, whole, 4), Status::ok, 40000, 2500, true}),
    testing::row_name<SourceCase>);

// The samples that read_samples delivers from a source come in one request straight into the
// caller's array, after the two of the prefix and the header; runs and single samples mixed in
// first take from the read-ahead block.
TEST(FromAByteSource, ReadSamplesAsksOnceForAllOfThem) {
    eventgen::EventImage image = eventgen::valid_event(3, 250000);
    eventgen::set_samples(image, ramp(250000, 3));
    ScriptedSource input;
    input.bytes = eventgen::file_bytes(image);
    EventFile event;
    ASSERT_EQ(Status::ok, open_event_source(input.source(), event));
    EXPECT_EQ(2u, input.reads);
    std::vector<std::int16_t> samples(250000);
    EXPECT_EQ(250000u, read_samples(event, samples.data(), samples.size()));
    EXPECT_EQ(3u, input.reads);
    EXPECT_EQ(ramp(250000, 3), samples);

    // A source without a size function holds as many as the count says.
    ScriptedSource mixed;
    mixed.bytes = input.bytes;
    mixed.holds = 300;
    ByteSource without_size = mixed.source();
    without_size.size = nullptr;
    ASSERT_EQ(Status::ok, open_event_source(without_size, event));
    EXPECT_EQ(250000, event.stored_samples);
    std::int16_t first = 0;
    ASSERT_TRUE(read_sample(event, first));
    EXPECT_EQ(3, first);
    EXPECT_EQ(249999u, read_samples(event, samples.data(), samples.size()));
    const std::vector<std::int16_t> all = ramp(250000, 3);
    EXPECT_EQ(std::vector<std::int16_t>(all.begin() + 1, all.end()),
              std::vector<std::int16_t>(samples.begin(), samples.end() - 1));
    // The block of the single read, then one request for the rest.
    EXPECT_EQ(4u, mixed.reads);
}

// A C stream as a source: what fread met (the end, an error) is final, as a terminal's end of
// input is; its size is not known.
// What a size says of the samples without reading them (the reader's stored_samples, the
// module's plugin): the whole samples after the 207 bytes of prefix and header, up to the count.
TEST(StoredSampleCount, WholeSamplesAfterTheHeaderUpToTheCount) {
    EXPECT_EQ(0, stored_sample_count(0, 100));
    EXPECT_EQ(0, stored_sample_count(206, 100));
    EXPECT_EQ(0, stored_sample_count(208, 100));  // one byte is no sample
    EXPECT_EQ(1, stored_sample_count(210, 100));
    EXPECT_EQ(99, stored_sample_count(406, 100));
    EXPECT_EQ(100, stored_sample_count(407, 100));
    EXPECT_EQ(100, stored_sample_count(UINT64_MAX, 100));
    EXPECT_EQ(0, stored_sample_count(407, 0));
}

TEST(FromAByteSource, AStreamEndsForGood) {
    const Stream input = piecewise_stream(eventgen::file_bytes(eventgen::valid_event(3, 100)), 50);
    const ByteSource source = stream_byte_source(input.get());
    EXPECT_GT(0, source.size(source.context));
    unsigned char buffer[1000];
    EXPECT_EQ(207 + 200, source.read(source.context, buffer, sizeof buffer));
    EXPECT_EQ(0, source.read(source.context, buffer, sizeof buffer));
    std::clearerr(input.get());
    const Stream failing = piecewise_stream(Bytes(500, 1), 50, 100);
    const ByteSource failing_source = stream_byte_source(failing.get());
    EXPECT_EQ(100, failing_source.read(failing_source.context, buffer, sizeof buffer));
    EXPECT_GT(0, failing_source.read(failing_source.context, buffer, sizeof buffer));
}

// Each record holds all of its reader's state: two files and an event in memory read in turns,
// each across several read-ahead blocks, give each its own samples; a record opened again
// starts afresh.
TEST(EventReader, SeveralEventsReadAtOnce) {
    const std::int32_t count = 3 * static_cast<std::int32_t>(sample_block_size / sample_size);
    const std::vector<std::int16_t> first = ramp(count, 0);
    const std::vector<std::int16_t> second = ramp(count, -20000);
    const std::vector<std::int16_t> third = ramp(count, 7);
    ScratchDir dir;
    for (const auto& [name, samples] : {std::pair{"first.kvo", first}, std::pair{"second.kvo", second}}) {
        eventgen::EventImage image = eventgen::valid_event(3, count);
        eventgen::set_samples(image, samples);
        ASSERT_TRUE(eventgen::write_file(dir.file(name), eventgen::file_bytes(image)));
    }
    eventgen::EventImage image = eventgen::valid_event(2, count);
    eventgen::set_samples(image, third);
    const Bytes third_bytes = eventgen::file_bytes(image);

    const Stream first_input = open_path(dir.file("first.kvo"));
    const Stream second_input = open_path(dir.file("second.kvo"));
    EventFile events[3];
    ASSERT_EQ(Status::ok, open_event_file(first_input.get(), events[0]));
    ASSERT_EQ(Status::ok, open_event_file(second_input.get(), events[1]));
    ASSERT_EQ(Status::ok, open_event_buffer(third_bytes.data(), third_bytes.size(), events[2]));
    std::vector<std::int16_t> read[3];
    for (bool any = true; any;) {
        any = false;
        for (int i = 0; i < 3; ++i) {
            // Uneven steps, so that the records' blocks run out at different times.
            std::int16_t chunk[1000];
            const std::size_t got = read_samples(events[i], chunk, 333 + 300 * static_cast<std::size_t>(i));
            read[i].insert(read[i].end(), chunk, chunk + got);
            any = any || got > 0;
        }
    }
    EXPECT_EQ(first, read[0]);
    EXPECT_EQ(second, read[1]);
    EXPECT_EQ(third, read[2]);

    // Opening a used record again, on another event, leaves nothing of the old one.
    eventgen::EventImage small = eventgen::valid_event(3, 100);
    eventgen::set_samples(small, ramp(50, 9));
    const Bytes small_bytes = eventgen::file_bytes(small);
    ASSERT_EQ(Status::ok, open_event_buffer(small_bytes.data(), small_bytes.size(), events[0]));
    EXPECT_EQ(ramp(50, 9), read_all(events[0]));
}

}  // namespace
}  // namespace kvo
