// Any byte sequence as an event file in memory, through the whole in-process pipeline: open
// and check, then the dump in each of the three modes, each into a temporary file.
//
// Besides the sanitizers' checks, the three dumps must agree with each other: the combined dump
// is the header-only report, the line "Data:", then the data-only listing; and the listing holds
// one line per whole sample present, up to the sample count.
#include <cstdlib>
#include <string>

#include <kvo/reader.h>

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
    return 0;
}
