// A binary Python file object as a C stream, so that the library reads it as it reads a file:
// the stream asks the object's readinto (or read) for a buffer of sample_block_size bytes at a
// time, and the reader takes the prefix, the header and the samples from it.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>

#include <pybind11/pybind11.h>

namespace kvo::python {

struct FileObjectReader {
    pybind11::object file;  // borrowed: never closed here
    std::optional<pybind11::error_already_set> error;  // what the object's read raised, if it did
    // The stream's buffer (the C library would otherwise take one of its own default size).
    std::unique_ptr<char[]> buffer;
};

// One read of the file object into `buffer`: through readinto where it has one (no copy), read
// otherwise. Answers the bytes delivered, 0 at its end. Raises (pybind11::error_already_set)
// what the object raises, BlockingIOError when it has no data ready (it answers None), and
// TypeError when it reads text.
std::size_t read_some(const pybind11::object& file, char* buffer, std::size_t size);

// A read-only stream over `reader.file` (glibc's fopencookie), buffered in blocks of
// sample_block_size bytes, so it may ask the object for more than the event holds; `reader`
// must outlive it. A read that fails as read_some does fails the stream's read with EIO and
// keeps the exception in `reader.error`. Closing the stream leaves the file object open.
std::FILE* open_file_object_stream(FileObjectReader& reader);

}  // namespace kvo::python
