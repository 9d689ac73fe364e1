#include "file_object_stream.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>

#include <kvo/reader.h>

namespace py = pybind11;

namespace kvo::python {
namespace {

// Raised as a Python exception, so that it is kept like one the file object raised.
[[noreturn]] void raise_python(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

std::string described(const py::handle& file) { return py::repr(file).cast<std::string>(); }

// A non-blocking object without data at hand answers None, from readinto and from read alike.
[[noreturn]] void raise_no_data_ready(const py::handle& file) {
    raise_python(PyExc_BlockingIOError,
                 "the file object " + described(file) + " has no data ready (non-blocking)");
}

}  // namespace

std::size_t read_some(const py::object& file, char* buffer, std::size_t size) {
    const auto length = static_cast<py::ssize_t>(size);
    if (py::hasattr(file, "readinto")) {
        py::memoryview view = py::memoryview::from_memory(buffer, length, false);
        py::object got = file.attr("readinto")(view);
        // The view must not outlive the call: the buffer is the reader's.
        view.attr("release")();
        if (got.is_none()) raise_no_data_ready(file);
        const auto count = got.cast<py::ssize_t>();
        if (count < 0 || count > length) {
            raise_python(PyExc_OSError, "the readinto of " + described(file) +
                                            " answered " + std::to_string(count) + " bytes");
        }
        return static_cast<std::size_t>(count);
    }
    py::object chunk = file.attr("read")(length);
    if (chunk.is_none()) raise_no_data_ready(file);
    if (!PyObject_CheckBuffer(chunk.ptr())) {
        raise_python(PyExc_TypeError, "the file object " + described(file) + " reads " +
                                          std::string(Py_TYPE(chunk.ptr())->tp_name) +
                                          ", not bytes: open the file in binary mode ('rb')");
    }
    const py::buffer_info bytes = py::reinterpret_borrow<py::buffer>(chunk).request();
    const auto count = bytes.size * bytes.itemsize;
    if (count > length) {
        raise_python(PyExc_OSError, "the read of " + described(file) + " answered " +
                                        std::to_string(count) + " bytes for " +
                                        std::to_string(length));
    }
    std::memcpy(buffer, bytes.ptr, static_cast<std::size_t>(count));
    return static_cast<std::size_t>(count);
}

namespace {

// The stream's read function. The reader may have let go of the interpreter's lock while it
// reads samples, so it is taken here; no exception leaves this function into the C library.
ssize_t read_file_object(void* cookie, char* buffer, std::size_t size) {
    auto& reader = *static_cast<FileObjectReader*>(cookie);
    const py::gil_scoped_acquire locked;
    if (reader.error) {
        errno = EIO;
        return -1;
    }
    try {
        return static_cast<ssize_t>(read_some(reader.file, buffer, size));
    } catch (py::error_already_set& raised) {
        reader.error = std::move(raised);
    } catch (const std::exception& failure) {
        PyErr_SetString(PyExc_OSError, failure.what());
        reader.error = py::error_already_set();
    }
    errno = EIO;
    return -1;
}

}  // namespace

std::FILE* open_file_object_stream(FileObjectReader& reader) {
    cookie_io_functions_t functions{};
    functions.read = read_file_object;
    std::FILE* const stream = ::fopencookie(&reader, "rb", functions);
    // The C library's reads through a cookie stream go one buffer at a time: without a buffer
    // that is one call of the object per byte, and with the reader's block size one call per
    // block.
    reader.buffer.reset(new char[sample_block_size]);
    if (stream != nullptr &&
        std::setvbuf(stream, reader.buffer.get(), _IOFBF, sample_block_size) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

}  // namespace kvo::python
