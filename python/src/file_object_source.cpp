#include "file_object_source.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "taken_buffer.h"

namespace py = pybind11;

namespace kvo::python {
namespace {

std::string described(py::handle object) { return py::repr(object).cast<std::string>(); }

// What readinto or read answered, as a byte count within the request.
std::size_t answered_count(py::handle file, const char* method, const py::object& answer,
                           std::size_t asked) {
    // A non-blocking object without data at hand answers None.
    if (answer.is_none()) {
        const std::string message =
            "the file object " + described(file) + " has no data ready (non-blocking)";
        PyErr_SetObject(PyExc_BlockingIOError, py::make_tuple(EAGAIN, message).ptr());
        throw py::error_already_set();
    }
    // The object and its answer are described only for an error (a repr may be slow).
    const auto answered = [&] {
        return std::string("the ") + method + " of " + described(file) + " answered " +
               described(answer);
    };
    if (PyIndex_Check(answer.ptr()) == 0) {
        raise_python(PyExc_TypeError, answered() + ", not a number of bytes");
    }
    // Clamped where it overflows, which the range check below then refuses.
    const Py_ssize_t count = PyNumber_AsSsize_t(answer.ptr(), nullptr);
    if (count == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
    if (count < 0 || static_cast<std::size_t>(count) > asked) {
        raise_python(PyExc_ValueError,
                     answered() + " bytes, for a buffer of " + std::to_string(asked) + " bytes");
    }
    return static_cast<std::size_t>(count);
}

// Lets go of a memoryview; one the object still exports from stays (and keeps what it views
// alive), which is no error of the read.
void release_quietly(const py::object& view) {
    PyObject* const result = PyObject_CallMethod(view.ptr(), "release", nullptr);
    if (result == nullptr) PyErr_Clear();
    Py_XDECREF(result);
}

bool lies_in_samples(const FileObjectSource& source, const unsigned char* buffer,
                     std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(source.samples_bytes);
    const auto at = reinterpret_cast<std::uintptr_t>(buffer);
    return source.samples_bytes != nullptr && at >= begin &&
           at - begin <= source.samples_size && size <= source.samples_size - (at - begin);
}

// A one-byte-per-item memoryview of the `size` bytes of the samples' array at `buffer`.
py::object samples_part(const FileObjectSource& source, const unsigned char* buffer,
                        std::size_t size) {
    const auto whole =
        py::reinterpret_steal<py::object>(PyMemoryView_FromObject(source.samples.ptr()));
    if (!whole) throw py::error_already_set();
    const py::object bytes = whole.attr("cast")("B");
    const auto from = static_cast<py::ssize_t>(buffer - source.samples_bytes);
    py::object part = bytes[py::slice(from, from + static_cast<py::ssize_t>(size), 1)];
    // The part holds the array by itself; these two views are done with.
    release_quietly(bytes);
    release_quietly(whole);
    return part;
}

struct ReleaseView {
    const py::object& view;
    ~ReleaseView() { release_quietly(view); }
};

std::size_t read_into(const FileObjectSource& source, const py::object& readinto,
                      unsigned char* buffer, std::size_t size) {
    if (lies_in_samples(source, buffer, size)) {
        const py::object part = samples_part(source, buffer, size);
        const ReleaseView release{part};
        return answered_count(source.file, "readinto", readinto(part), size);
    }
    const auto scratch = py::reinterpret_steal<py::object>(
        PyByteArray_FromStringAndSize(nullptr, static_cast<py::ssize_t>(size)));
    if (!scratch) throw py::error_already_set();
    const std::size_t count =
        answered_count(source.file, "readinto", readinto(scratch), size);
    // The object could have shortened the bytearray it was given.
    if (static_cast<std::size_t>(PyByteArray_GET_SIZE(scratch.ptr())) < count) {
        raise_python(PyExc_ValueError, "the readinto of " + described(source.file) +
                                           " shortened the buffer it was given");
    }
    std::memcpy(buffer, PyByteArray_AS_STRING(scratch.ptr()), count);
    return count;
}

// Through read, for an object without readinto: its answer is any bytes-like object, whose
// bytes (in their order, a strided or reversed view's too) are copied to `buffer`.
std::size_t read_copy(const FileObjectSource& source, unsigned char* buffer, std::size_t size) {
    const py::object chunk = source.file.attr("read")(size);
    if (chunk.is_none()) answered_count(source.file, "read", chunk, size);  // no data ready
    if (PyObject_CheckBuffer(chunk.ptr()) == 0) {
        raise_python(PyExc_TypeError, "the file object " + described(source.file) + " reads " +
                                          Py_TYPE(chunk.ptr())->tp_name +
                                          ", not bytes: open the file in binary mode ('rb')");
    }
    TakenBuffer taken;
    take_buffer(chunk,
                "the read of " + described(source.file) + " answered " +
                    Py_TYPE(chunk.ptr())->tp_name + " whose bytes",
                taken);
    const auto count = answered_count(source.file, "read", py::int_(taken.view.len), size);
    if (PyBuffer_ToContiguous(buffer, &taken.view, static_cast<py::ssize_t>(count), 'C') != 0) {
        throw py::error_already_set();
    }
    return count;
}

std::ptrdiff_t read_file_object(void* context, unsigned char* buffer, std::size_t size) {
    auto& source = *static_cast<FileObjectSource*>(context);
    try {
        // A handler that raises (KeyboardInterrupt) ends the read; one that returns lets it go
        // on, and the object's own reads retry what a signal interrupted (PEP 475).
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        // readinto where the object has one (no copy), read otherwise.
        const py::object readinto = py::getattr(source.file, "readinto", py::none());
        return static_cast<std::ptrdiff_t>(PyCallable_Check(readinto.ptr()) != 0
                                               ? read_into(source, readinto, buffer, size)
                                               : read_copy(source, buffer, size));
    } catch (py::error_already_set& raised) {
        source.error = std::move(raised);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        source.error = py::error_already_set();
    } catch (const std::exception& failure) {
        PyErr_SetString(PyExc_OSError, failure.what());
        source.error = py::error_already_set();
    }
    return -1;
}

std::int64_t file_object_size(void* context) {
    return static_cast<FileObjectSource*>(context)->size;
}

}  // namespace

ByteSource file_object_byte_source(FileObjectSource& source) {
    return ByteSource{&source, read_file_object, file_object_size};
}

}  // namespace kvo::python
