#include "output_file.h"

#include <cerrno>
#include <string>

#include "host/output_file.h"

namespace py = pybind11;

namespace kvo::python {
namespace {

// What became of a write: refused before anything was opened, failed with an errno, or done.
struct PathWrite {
    OutputRefusal refusal = OutputRefusal::none;
    int error = 0;
};

// The checks, the open under a temporary name, every byte, the close and the rename; on a
// failure the temporary file is removed and the old file kept.
PathWrite write_whole(const std::string& path, const char* bytes, std::size_t size) {
    PathWrite result;
    result.refusal = check_output_path(path, nullptr, nullptr);
    if (result.refusal != OutputRefusal::none) return result;
    OutputFile output;
    if (!open_output(path, nullptr, OutputForm::binary, Replacement::whole, output)) {
        result.error = output.error;
        return result;
    }
    if (!write_output(output, bytes, size) || !finish_output(output)) {
        result.error = output.error != 0 ? output.error : EIO;
        abandon_output(output);
    }
    return result;
}

// `path` as os.fsencode gives it; `filename` names it in the exceptions.
void write_path(const py::bytes& path, const py::object& filename, const py::bytes& data) {
    const std::string name = path;
    if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    char* bytes = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &size) != 0) throw py::error_already_set();
    PathWrite result;
    {
        const py::gil_scoped_release unlocked;
        result = write_whole(name, bytes, static_cast<std::size_t>(size));
    }
    if (result.refusal != OutputRefusal::none) {
        PyErr_Format(PyExc_ValueError, "the output %R %s", filename.ptr(),
                     output_refusal_text(result.refusal));
        throw py::error_already_set();
    }
    if (result.error != 0) {
        errno = result.error;
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
        throw py::error_already_set();
    }
}

}  // namespace

void bind_output_file(py::module_& module) {
    module.def("write_path", &write_path, py::arg("path"), py::arg("filename"), py::arg("data"),
               "Writes data to the file at path (bytes, as os.fsencode gives it) as the export "
               "programs write their output: an event file is refused (ValueError), an existing "
               "file is replaced whole or kept as it was; OSError with errno and filename "
               "otherwise.");
}

}  // namespace kvo::python
