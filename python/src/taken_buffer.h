// The bytes of a bytes-like object (bytes, bytearray, memoryview, mmap, a numpy array, ...), held
// while they are read: its buffer as it exports it, strides and all, released at the end of the
// scope. Used where the module reads an object's bytes: a buffer given to kvo.read, a file
// object's answer to read.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace kvo::python {

struct TakenBuffer {
    Py_buffer view{};
    TakenBuffer() = default;
    TakenBuffer(const TakenBuffer&) = delete;
    TakenBuffer& operator=(const TakenBuffer&) = delete;
    ~TakenBuffer() {
        if (view.obj != nullptr) PyBuffer_Release(&view);
    }
};

// Takes the buffer of `object` into `taken`, or raises TypeError: "`what` cannot be taken (the
// object's own reason)".
void take_buffer(pybind11::handle object, const std::string& what, TakenBuffer& taken);

// Sets a Python exception of `type` and throws it.
[[noreturn]] void raise_python(PyObject* type, const std::string& message);

}  // namespace kvo::python
