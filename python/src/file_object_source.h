// A binary Python file object as the reader's byte source: each request of the reader becomes
// one call of the object's readinto (or, without one, its read). Whatever the object is handed
// to read into is memory Python owns, so a view of it that the object keeps after the call
// can never point into freed memory: a read that lands in the samples' numpy array gets a view
// of that array, any other read (the prefix and header) a new bytearray whose bytes are then
// copied. Everything here runs with the interpreter's lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <pybind11/pybind11.h>

#include <kvo/reader.h>

namespace kvo::python {

struct FileObjectSource {
    pybind11::handle file;   // borrowed: never closed here
    std::int64_t size = -1;  // the bytes it holds from where it stands, -1 when not known
    // The numpy array the samples are read into, and its bytes, while they are read.
    pybind11::handle samples;
    unsigned char* samples_bytes = nullptr;
    std::size_t samples_size = 0;
    // Why a read failed: what the object raised, or the module's own TypeError, ValueError or
    // BlockingIOError about what it answered.
    std::optional<pybind11::error_already_set> error;
};

// The reader's view of `source`, which must outlive the reading. A read answers a failure
// (and keeps the exception in source.error) when the object raises, answers None (no data
// ready: BlockingIOError), a count that is no integer (TypeError) or outside the request
// (ValueError), or reads text (TypeError); a signal handler that raises fails it too.
ByteSource file_object_byte_source(FileObjectSource& source);

}  // namespace kvo::python
