// The event-file reader: checks the prefix and header of an event held in an open file or in
// memory, then hands out its samples.
//
// Every reader's state lives in its own EventFile record, so any number of events can be read
// at once. The reader prints nothing and never closes a stream: whoever opened it closes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <kvo/layout.h>
#include <kvo/status.h>

namespace kvo {

struct HeaderCheck {
    Status status;
    std::int32_t sample_count;  // meaningful only when status is Status::ok
};

// Applies the validity checks in their fixed order (the marker, the version, then
// header_field_bounds and the sample count) and answers the first that fails; no side effects.
HeaderCheck check_event_header(const FilePrefix& prefix, const EventHeader& header);

// Bytes of sample data the reader asks a stream for at a time.
constexpr std::size_t sample_block_size = 32 * 1024;

// Whole samples, each stored little-endian (read them with int16_from_le). The bytes stay
// valid until the next read from the same record (for an event in memory, as long as the
// memory does).
struct SampleRun {
    const unsigned char* bytes;
    std::size_t count;
};

// The reader's record: the prefix and header as read, the sample count, and the reader's own
// state. Set up by open_event_file or open_event_buffer.
struct EventFile {
    FilePrefix prefix{};
    EventHeader header{};
    std::int32_t sample_count = 0;
    // The data block could not be read to its end: a read error, not the end of the file.
    bool read_failed = false;

    // The reader's private state; callers never touch it.
    struct ReaderState {
        std::FILE* stream = nullptr;  // the borrowed input, or null for an event in memory
        // Read ahead of the listing from a stream, never more than the sample count asks for:
        // one block of sample_block_size bytes, allocated at the open and left uninitialised
        // (only the bytes read are used). It lives off the stack, so a program using the
        // reader runs on the smallest stack.
        std::unique_ptr<unsigned char[]> block;
        // The samples at hand: the read-ahead block, or the samples of an event in memory.
        const unsigned char* window = nullptr;
        std::size_t window_pos = 0;
        std::size_t window_end = 0;
        std::size_t data_bytes_unrequested = 0;  // bytes of the data block not yet asked for
        bool input_ended = true;
    } reader;
};

// Borrows `input` (binary mode, at the start of the file); never closes it. Reads and checks
// the prefix and header; on Status::ok the stream stands at the first sample. A read error
// inside the prefix or header is Status::read_error, a file that ends there Status::too_short.
Status open_event_file(std::FILE* input, EventFile& event);

// Parses an event held in memory; `data` must outlive the reading of the samples, which are
// handed out from it without a copy.
Status open_event_buffer(const unsigned char* data, std::size_t size, EventFile& event);

// The next sample, or false when fewer than two bytes remain, the read fails or the sample
// count has been delivered.
bool read_sample(EventFile& event, std::int16_t& sample);

// Up to `max_count` of the next samples, as many as are at hand at once (a stream's read-ahead
// block, or all of an event in memory), so that a listing pays one call per block rather than
// one per sample. An empty run when read_sample would answer no sample. Runs, single reads and
// read_samples take from the same position and mix freely.
SampleRun read_sample_run(EventFile& event, std::size_t max_count);

// Up to `max_count` next samples decoded into host int16 at `out`; returns how many. Fewer than
// asked means the data ended (or read_failed is set).
std::size_t read_samples(EventFile& event, std::int16_t* out, std::size_t max_count);

}  // namespace kvo
