// The event-file reader: checks the prefix and header of an event taken from a byte source (an
// open C stream, or any other input its owner reads for it) or held in memory, then hands out
// its samples.
//
// Every reader's state lives in its own EventFile record, so any number of events can be read
// at once. The reader prints nothing and never closes its input: whoever opened it closes it.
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

// Bytes of sample data the reader asks a source for at a time when it hands out runs (a
// listing); read_samples asks for all it is to deliver at once.
constexpr std::size_t sample_block_size = 32 * 1024;

// Where the reader takes an event's bytes from, in order: a context and two plain functions
// over it, made by whoever owns the input (the C stream of stream_byte_source, a Python file
// object, ...), which must outlive the reading. The reader asks for exactly the bytes it needs,
// never past the sample count, so the input stands just after the last byte delivered.
struct ByteSource {
    void* context = nullptr;
    // Reads up to `size` bytes (at least 1) into `buffer`: answers how many it read, which may
    // be fewer than asked (the reader asks again for the rest); 0 at the end of the input; a
    // negative number when the read failed, after which the reader asks no more (the source
    // keeps why). An answer above `size` is taken as a failure.
    std::ptrdiff_t (*read)(void* context, unsigned char* buffer, std::size_t size) = nullptr;
    // The bytes the input holds from where it stands, or a negative number when that is not
    // known (a pipe, a terminal); asked once, before the first read. May be null: not known.
    std::int64_t (*size)(void* context) = nullptr;
};

// A C stream as a byte source, read with fread from where it stands; its size is not known.
// An error or the end of the input that a read meets is final: the stream is asked no more
// (a terminal's end of input is not read past).
ByteSource stream_byte_source(std::FILE* stream);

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
    // The samples the input holds after the header, up to sample_count: from the source's
    // size, or sample_count when that is not known. Reading on delivers at most this many
    // (fewer when the input shrinks or fails), so it sizes the array the samples go to.
    std::int32_t stored_samples = 0;
    // The data block could not be read to its end: a read error, not the end of the file.
    bool read_failed = false;

    // The reader's private state; callers never touch it.
    struct ReaderState {
        ByteSource source;  // the borrowed input; read is null for an event in memory
        // Read ahead of a listing from a source, never more than the sample count asks for:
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

// The samples that an input of `size` bytes from the event's start holds after the header, up
// to `sample_count` (a trailing odd byte is no sample): stored_samples of an input whose size
// is known, and what a file's size says without reading it.
std::int32_t stored_sample_count(std::uint64_t size, std::int32_t sample_count);

// Borrows `source` (standing at the start of the event); reads and checks the prefix and
// header, and on Status::ok the source stands at the first sample. A read error inside the
// prefix or header is Status::read_error, an input that ends there Status::too_short.
Status open_event_source(const ByteSource& source, EventFile& event);

// open_event_source over stream_byte_source(input): `input` in binary mode, never closed here.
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
// asked means the data ended (or read_failed is set). From a source, what the read-ahead block
// does not hold is read straight into `out`, in one request for all of it (so `out` up to
// max_count may have been written past the samples returned).
std::size_t read_samples(EventFile& event, std::int16_t* out, std::size_t max_count);

}  // namespace kvo
