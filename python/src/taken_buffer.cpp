/*
 * Requests a buffer of any layout, read-only ones included, and rewords a refusal as a TypeError.
 */
#include "taken_buffer.h"

namespace py = pybind11;

namespace kvo::python {

void take_buffer(py::handle object, const std::string& what, TakenBuffer& taken) {
    if (PyObject_GetBuffer(object.ptr(), &taken.view, PyBUF_FULL_RO) == 0) return;
    taken.view = Py_buffer{};
    // Constructing this takes the pending exception off Python's error indicator, keeping its text
    // for the new message.
    const py::error_already_set refused;
    raise_python(PyExc_TypeError, what + " cannot be taken (" +
                                      py::str(refused.value()).cast<std::string>() + ")");
}

void raise_python(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

}  // namespace kvo::python
