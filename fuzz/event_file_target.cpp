// Any byte sequence as an event file, through the whole in-process pipeline: open and validate,
// then the dump in each of the three modes, into memory streams.
//
// Besides the sanitizers' checks, the three dumps must agree with each other: the combined dump
// is the header-only report, the line "Data:", then the data-only listing; and the listing holds
// one line per whole sample present, up to the sample count.
#include <cstdlib>
#include <string>

#include "dump/dump.h"
#include "eventfile/event_file.h"
#include "fuzz_entry.h"

namespace {

using kvo::DumpMode;

struct DumpResult {
    bool valid = false;
    std::int32_t sample_count = 0;
    std::string text;
};

void require(bool property) {
    if (!property) std::abort();
}

// The input as a read-only stream; fmemopen wants a buffer even for an empty input.
std::FILE* input_stream(const std::uint8_t* data, std::size_t size) {
    static unsigned char empty_input = 0;
    void* buffer = size == 0 ? &empty_input
                             : const_cast<void*>(static_cast<const void*>(data));
    std::FILE* stream = fmemopen(buffer, size, "rb");
    require(stream != nullptr);
    return stream;
}

DumpResult dump(const std::uint8_t* data, std::size_t size, DumpMode mode) {
    DumpResult result;
    kvo::EventFile event;
    result.valid = kvo::open_event_file(input_stream(data, size), event);
    if (!result.valid) {
        require(event.stream == nullptr);
        return result;
    }
    result.sample_count = event.sample_count;

    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* output = open_memstream(&text, &length);
    require(output != nullptr);
    require(kvo::write_dump(output, event, mode).status == kvo::DumpStatus::complete);
    require(kvo::close_event_file(event) == 0);
    require(std::fclose(output) == 0);
    result.text.assign(text, length);
    std::free(text);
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

    require(both.valid == header.valid && both.valid == samples.valid);
    if (size < kvo::first_sample_offset) require(!both.valid);
    if (!both.valid) return 0;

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
