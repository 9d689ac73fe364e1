// Any byte sequence as an event file in memory, through the whole in-process pipeline: open
// and check, then the dump in each of the three modes, each into a temporary file, and the
// exports to SAC and (where libmseed is built in) miniSEED, in memory. The same bytes are read
// through the reader's other entries as well: a C stream over a temporary file, and a byte
// source that answers in pieces, may say its size and may fail, all three as the input's own
// bytes choose; each must give what the event in memory gives, up to a failure.
//
// Besides the sanitizers' checks, the three dumps must agree with each other: the combined dump
// is the header-only report, the line "Data:", then the data-only listing; and the listing holds
// one line per whole sample present, up to the sample count. An export either is refused with
// a reason or holds every sample present: the SAC file as float32 after its header, the
// miniSEED records, unpacked again by libmseed, in order.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <kvo/export.h>
#include <kvo/header.h>
#include <kvo/reader.h>
#include <kvo/sac.h>
#ifdef KVO2ASCII_FUZZ_MSEED
#include <kvo/mseed.h>
#include <libmseed.h>
#endif

#include "dump/dump.h"
#include "fuzz_entry.h"

namespace {

using kvo::DumpMode;
using kvo::Status;

struct DumpResult {
    Status status = Status::ok;
    std::int32_t sample_count = 0;
    std::string text;
};

void require(bool property) {
    if (!property) std::abort();
}

// Everything written to `stream` so far.
std::string contents(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;) {
        text.append(block, got);
    }
    require(std::ferror(stream) == 0);
    return text;
}

DumpResult dump(const std::uint8_t* data, std::size_t size, DumpMode mode) {
    DumpResult result;
    kvo::EventFile event;
    result.status = kvo::open_event_buffer(data, size, event);
    require(kvo::status_text(result.status) != nullptr);
    if (result.status != Status::ok) return result;
    result.sample_count = event.sample_count;

    std::FILE* output = std::tmpfile();
    require(output != nullptr);
    require(kvo::write_dump(output, event, mode).status == kvo::DumpStatus::complete);
    result.text = contents(output);
    require(std::fclose(output) == 0);
    return result;
}

std::size_t line_count(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

void check_sac(const kvo::Header& header, const kvo::ExportPlan& plan,
               const std::vector<std::int16_t>& samples) {
    const std::vector<unsigned char> sac =
        kvo::sac_file_bytes(header, plan, samples.data(), samples.size());
    require(sac.size() == kvo::sac_header_size + 4 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint32_t bits = kvo::load_le32(sac.data() + kvo::sac_header_size + 4 * i);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        require(value == static_cast<float>(samples[i]));
    }
}

#ifdef KVO2ASCII_FUZZ_MSEED
// The records, each unpacked by libmseed, give back the samples in order.
void check_mseed(const kvo::ExportPlan& plan, const std::vector<std::int16_t>& samples,
                 std::size_t choice) {
    static constexpr std::int32_t encodings[] = {1, 10, 11};
    const kvo::MseedFormat format{choice % 2 == 0 ? 512 : 4096, encodings[choice % 3]};
    require(kvo::check_mseed_format(format).empty());
    std::vector<unsigned char> records =
        kvo::mseed_records(plan, format, samples.data(), samples.size());
    const std::size_t length = static_cast<std::size_t>(format.record_length);
    require(!records.empty() && records.size() % length == 0);
    std::size_t next = 0;
    for (std::size_t at = 0; at < records.size(); at += length) {
        MSRecord* record = nullptr;
        require(msr_unpack(reinterpret_cast<char*>(records.data() + at), format.record_length,
                           &record, 1, 0) == MS_NOERROR);
        const auto* values = static_cast<const std::int32_t*>(record->datasamples);
        for (std::int64_t i = 0; i < record->numsamples; ++i, ++next) {
            require(next < samples.size() && values[i] == samples[next]);
        }
        msr_free(&record);
    }
    require(next == samples.size());
}
#endif

// Both exports of an opened event, with the codes of the defaults and, if those are refused,
// with every code given.
void export_to_memory(const std::uint8_t* data, std::size_t size) {
    kvo::EventFile event;
    require(kvo::open_event_buffer(data, size, event) == Status::ok);
    const kvo::Header header = kvo::decode_header(event.prefix, event.header, event.sample_count);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(event.sample_count));
    samples.resize(kvo::read_samples(event, samples.data(), samples.size()));

    kvo::ExportPlan plan{};
    const kvo::ExportRequest defaults{};
    kvo::ExportRefusal refusal = kvo::plan_export(header, defaults, plan);
    require(!kvo::refusal_text(refusal, defaults, header).empty() ||
            refusal == kvo::ExportRefusal::none);
    if (refusal != kvo::ExportRefusal::none) {
        const kvo::ExportRequest given{"XX", "FUZZ", "00", "HNZ", "N"};
        refusal = kvo::plan_export(header, given, plan);
    }
    // Only the rate and the start are left to refuse a request with every code given.
    if (refusal != kvo::ExportRefusal::none || samples.empty()) return;
    require(plan.rate.samples > 0 && plan.rate.seconds > 0);
    check_sac(header, plan, samples);
#ifdef KVO2ASCII_FUZZ_MSEED
    check_mseed(plan, samples, size);
#endif
}

// The input's bytes as a byte source whose piece sizes, size and failure point come from the
// bytes themselves, so that the fuzzer explores them with the event.
struct PiecewiseSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::size_t fail_at;    // reads from here on fail (size or beyond: none fails)
    bool size_known;
    std::size_t reads = 0;

    static std::ptrdiff_t read(void* context, unsigned char* buffer, std::size_t asked) {
        auto& source = *static_cast<PiecewiseSource*>(context);
        require(asked > 0);
        if (source.at >= source.fail_at) return -1;
        // 1 to 4096 bytes a piece, from a byte of the input.
        const std::size_t piece =
            1 + (source.data[(source.reads++ * 131) % source.size] * 17u) % 4096;
        std::size_t count = source.size - source.at;
        if (count > asked) count = asked;
        if (count > piece) count = piece;
        if (count > source.fail_at - source.at) count = source.fail_at - source.at;
        std::memcpy(buffer, source.data + source.at, count);
        source.at += count;
        return static_cast<std::ptrdiff_t>(count);
    }

    static std::int64_t bytes_held(void* context) {
        const auto& source = *static_cast<PiecewiseSource*>(context);
        return source.size_known ? static_cast<std::int64_t>(source.size) : -1;
    }
};

// The samples that `event` delivers, through runs and whole reads in turns of sizes taken
// from the input.
std::vector<std::int16_t> all_samples(kvo::EventFile& event, const std::uint8_t* data,
                                      std::size_t size) {
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> chunk(kvo::maximum_sample_count);
    for (std::size_t turn = 0;; ++turn) {
        const std::size_t limit = 1 + data[(turn * 7) % size] * 97u;
        std::size_t got = 0;
        if (turn % 2 == 0) {
            const kvo::SampleRun run = kvo::read_sample_run(event, limit);
            require(run.count <= limit);
            for (std::size_t i = 0; i < run.count; ++i) {
                chunk[i] = kvo::int16_from_le(run.bytes + i * kvo::sample_size);
            }
            got = run.count;
        } else {
            got = kvo::read_samples(event, chunk.data(), limit);
        }
        if (got == 0 && (turn % 2 == 1 || event.read_failed)) break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        require(samples.size() <= static_cast<std::size_t>(event.sample_count));
    }
    return samples;
}

// The stream entry and a byte source give what the event in memory gives: the same status
// and samples, or, after a failure, a read error in the header or the samples before it.
void read_through_sources(const std::uint8_t* data, std::size_t size) {
    kvo::EventFile in_memory;
    const Status status = kvo::open_event_buffer(data, size, in_memory);
    const std::vector<std::int16_t> expected =
        status == Status::ok ? all_samples(in_memory, data, size) : std::vector<std::int16_t>{};

    std::FILE* file = std::tmpfile();
    require(file != nullptr);
    require(std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0);
    std::rewind(file);
    kvo::EventFile from_stream;
    require(kvo::open_event_file(file, from_stream) == status);
    if (status == Status::ok) {
        require(from_stream.stored_samples == from_stream.sample_count);
        require(all_samples(from_stream, data, size) == expected);
        require(!from_stream.read_failed);
    }
    require(std::fclose(file) == 0);

    if (size == 0) return;
    const std::uint8_t last = data[size - 1];
    PiecewiseSource pieces{data, size, 0, last % 3 == 0 ? (size * last) / 256 : size,
                           last % 2 == 0};
    const kvo::ByteSource source{&pieces, PiecewiseSource::read, PiecewiseSource::bytes_held};
    kvo::EventFile from_source;
    const Status opened = kvo::open_event_source(source, from_source);
    if (pieces.fail_at < kvo::first_sample_offset) {
        require(opened == Status::read_error);
        return;
    }
    require(opened == status);
    if (status != Status::ok) return;
    require(from_source.stored_samples ==
            (pieces.size_known ? in_memory.stored_samples : in_memory.sample_count));
    const std::vector<std::int16_t> samples = all_samples(from_source, data, size);
    require(samples.size() <= expected.size() &&
            std::equal(samples.begin(), samples.end(), expected.begin()));
    // All of them, or, where the source failed (a trailing odd byte's read may be the one),
    // those before the failure.
    const std::size_t before_failure =
        (pieces.fail_at - kvo::first_sample_offset) / kvo::sample_size;
    require(samples.size() == (from_source.read_failed ? std::min(before_failure, expected.size())
                                                       : expected.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DumpResult both = dump(data, size, DumpMode::both);
    const DumpResult header = dump(data, size, DumpMode::header_only);
    const DumpResult samples = dump(data, size, DumpMode::data_only);

    require(both.status == header.status && both.status == samples.status);
    if (size < kvo::first_sample_offset) require(both.status == Status::too_short);
    if (both.status != Status::ok) return 0;

    require(kvo::minimum_sample_count <= both.sample_count &&
            both.sample_count <= kvo::maximum_sample_count);
    require(both.text == header.text + "Data:\n" + samples.text);
    const std::size_t stored = (size - kvo::first_sample_offset) / kvo::sample_size;
    const std::size_t expected_lines =
        stored < static_cast<std::size_t>(both.sample_count)
            ? stored : static_cast<std::size_t>(both.sample_count);
    require(line_count(samples.text) == expected_lines);
    read_through_sources(data, size);
    export_to_memory(data, size);
    return 0;
}
