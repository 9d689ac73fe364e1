#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <pybind11/stl.h>

#include "host/output_file.h"

namespace py = pybind11;

namespace kvo::python {
namespace {

[[noreturn]] void raise_os_error(int error, const py::object& filename) {
    errno = error != 0 ? error : EIO;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
    throw py::error_already_set();
}

// Runs the handlers of the signals that arrived meanwhile: false when one raised (Ctrl-C:
// KeyboardInterrupt), its exception then set.
bool no_signal_raised() { return PyErr_CheckSignals() == 0; }

bool no_signal_raised_unlocked() {
    const py::gil_scoped_acquire locked;
    return no_signal_raised();
}

// `path` as os.fsencode gives it; `filename` names it in the exceptions. The checks, the open
// under a temporary name, every byte, the close and the rename, as the export programs write
// their output; on a failure the temporary file is removed and the old file kept. A signal
// whose Python handler raises (Ctrl-C: KeyboardInterrupt) while the bytes are written keeps
// the old file too: its exception is raised, and nothing is renamed.
void write_path(const py::bytes& path, const py::object& filename, const py::bytes& data) {
    const std::string name = path;
    if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    char* bytes = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &size) != 0) throw py::error_already_set();
    OutputFile output;
    bool opened = false;
    bool written = false;
    {
        const py::gil_scoped_release unlocked;
        opened = open_checked_output(place_at(name), nullptr, OutputForm::binary,
                                     Replacement::whole, output);
        written = opened && write_output(output, bytes, static_cast<std::size_t>(size));
    }
    if (output.refusal != OutputRefusal::none) {
        throw py::value_error(
            output_failure_said(output, "the output " + py::repr(filename).cast<std::string>()));
    }
    if (!opened) raise_os_error(output.error, filename);
    bool finished = false;
    if (written && no_signal_raised()) {
        const py::gil_scoped_release unlocked;
        finished = finish_output(output, no_signal_raised_unlocked);
    }
    if (PyErr_Occurred() != nullptr) {
        abandon_output(output);
        throw py::error_already_set();
    }
    if (!finished) {
        const int error = output.error;
        abandon_output(output);
        raise_os_error(error, filename);
    }
}

// The open descriptor `fd` as a stream of its own (a duplicate, which the caller closes), for
// the host layer's checks of standard streams.
std::FILE* stream_of_descriptor(int fd) {
#ifdef _WIN32
    const int copy = _dup(fd);
    std::FILE* stream = copy < 0 ? nullptr : _fdopen(copy, "ab");
    if (stream == nullptr && copy >= 0) _close(copy);
#else
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int access = copy < 0 ? -1 : fcntl(copy, F_GETFL) & O_ACCMODE;
    const char* const mode = access == O_RDONLY ? "r" : access == O_WRONLY ? "a" : "r+";
    std::FILE* stream = copy < 0 ? nullptr : fdopen(copy, mode);
    if (stream == nullptr && copy >= 0) close(copy);
#endif
    return stream;
}

// Why nothing may be written to the file open as `fd` (a file object's fileno(), standard
// output): "" when it may; else the refusal as said after `name`, as the programs refuse their
// standard output (an event file, a start that cannot be read to tell) or, with `arguments`,
// a file the command line names.
std::string descriptor_refusal(int fd, const std::string& name,
                               const std::vector<std::string>& arguments) {
    std::FILE* const stream = stream_of_descriptor(fd);
    if (stream == nullptr) return "";
    const StreamBar bar = check_standard_stream(stream, arguments);
    std::fclose(stream);
    if (bar.named_by) return name + " is " + arguments[bar.named] + ", named on the command line";
    return bar.refusal == OutputRefusal::none ? ""
                                              : output_refusal_said(bar.refusal, name, bar.error);
}

// Event.write_* to a file object: ValueError before a byte is written where its descriptor
// holds an event file (the input it was read from among them) or cannot be read to tell.
void check_descriptor(int fd, const py::object& file) {
    const std::string said =
        descriptor_refusal(fd, "the output " + py::repr(file).cast<std::string>(), {});
    if (!said.empty()) throw py::value_error(said);
}

}  // namespace

void bind_output_file(py::module_& module) {
    module.def("write_path", &write_path, py::arg("path"), py::arg("filename"), py::arg("data"),
               "Writes data to the file at path (bytes, as os.fsencode gives it) as the export "
               "programs write their output: an event file, or one whose start cannot be read, "
               "is refused (ValueError), an existing file is replaced whole or kept as it was; "
               "OSError with errno and filename otherwise.");
    module.def("check_descriptor", &check_descriptor, py::arg("fd"), py::arg("file"),
               "Raises ValueError when the file open as fd holds an event file, or cannot be "
               "read to tell: a file object written to must not be one.");
    module.def("descriptor_refusal", &descriptor_refusal, py::arg("fd"), py::arg("name"),
               py::arg("arguments"),
               "Why nothing may be written to the file open as fd (standard output), as the "
               "programs bar theirs: a file that arguments names, an event file, one whose "
               "start cannot be read; \"\" when it may be written.");
}

}  // namespace kvo::python
