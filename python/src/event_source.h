// Opening the source of an event for the module: a file by its path, an open stream, or bytes
// in memory. Plain C++ with no Python in it, so that it can run without the interpreter's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <kvo/kvo.h>

namespace kvo::python {

// An event being read: the reader's record and the stream it borrows, which this record owns.
struct EventSource {
    EventFile event;
    std::FILE* stream = nullptr;
    Status status = Status::ok;
    int error = 0;                   // errno of a failed open or read, 0 when none failed
    bool opened = false;             // false: the path could not be opened (see error)
    std::size_t stored_samples = 0;  // whole samples the source holds after the header
};

// Opens the file at `path` (a directory is refused with EISDIR, as Python's open refuses it)
// and reads its prefix and header. On success status and stored_samples are set.
void open_path(const char* path, EventSource& source);

// Reads the prefix and header from `stream`, an open binary stream that the source then owns
// (close_source closes it), holding at most `stored_samples` whole samples after the header.
// The stream's buffering is left as it was set where it was opened.
void open_stream(std::FILE* stream, std::size_t stored_samples, EventSource& source);

// Parses an event held in memory; `data` must outlive the reading of the samples.
void open_bytes(const unsigned char* data, std::size_t size, EventSource& source);

// Reads up to max_count samples into `out`; returns how many. A read error sets error.
std::size_t read_samples_into(EventSource& source, std::int16_t* out, std::size_t max_count);

// Closes the stream, if one is open.
void close_source(EventSource& source);

}  // namespace kvo::python
