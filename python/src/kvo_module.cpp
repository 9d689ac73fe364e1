// The extension _kvo: the library's reader for the package kvo (python/kvo/__init__.py), which
// makes a Header and an Event of what it answers and raises the package's own errors.
//
// Each entry (a path, a file object, a buffer) answers a tuple (reason, fields, data,
// truncated, stored header): reason is the library's text for an invalid event file (and the
// rest None), or None and then the decoded header fields, the samples as a numpy int16 array
// that the library filled, whether the data block ended before the count, and the prefix and
// header as stored (207 bytes). OS errors (opening, reading) are raised as OSError from errno,
// which Python turns into FileNotFoundError, PermissionError, IsADirectoryError and so on; a
// file object's own exception is raised as it raised it.
//
// New operations on an event go here, one function and one module.def each, with a method of
// kvo.Event that calls them: the event's stored header (Event._stored_header) gives the
// library's records and Header back through open_event_buffer and decode_header, and
// Event.data the samples.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <kvo/kvo.h>
#include <kvo/version.h>

#include "event_source.h"
#include "file_object_stream.h"

namespace py = pybind11;

namespace kvo::python {
namespace {

// Closes the source's stream on every way out of a read.
struct SourceCloser {
    EventSource& source;
    ~SourceCloser() { close_source(source); }
};

[[noreturn]] void raise_os_error(int error, const py::object& filename) {
    errno = error;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
    throw py::error_already_set();
}

py::tuple clock_fields(const ClockTime& time) {
    return py::make_tuple(time.hour, time.minute, time.second, time.tenths);
}

// The fields in the order python/kvo/__init__.py (_header) unpacks them; texts as the stored
// bytes, which the package decodes.
py::tuple header_fields(const Header& header) {
    const py::object event_time =
        header.event_time ? py::object(clock_fields(*header.event_time)) : py::none();
    return py::make_tuple(
        header.version,
        py::make_tuple(header.start_date.year, header.start_date.month, header.start_date.day),
        clock_fields(header.start_time), clock_fields(header.end_time), header.sample_count,
        header.sampling_rate, py::bytes(header.comment), header.ad_base, header.ad_bits,
        header.data_minimum, header.data_maximum, py::bytes(header.sensor_location),
        header.sensor_latitude, header.sensor_longitude, header.sensor_orientation,
        header.event_latitude, header.event_longitude, event_time,
        py::bytes(header.magnitude_type), header.magnitude_tenths, header.depth_tenths);
}

// The prefix and header as stored, in one bytes object of first_sample_offset bytes.
py::bytes stored_header(const EventFile& event) {
    std::string bytes(event.prefix.bytes.begin(), event.prefix.bytes.end());
    bytes.append(event.header.bytes.begin(), event.header.bytes.end());
    return py::bytes(bytes);
}

// A failed read: the file object's own exception, or the OSError of errno.
[[noreturn]] void raise_read_error(const EventSource& source, const py::object& filename,
                                   const FileObjectReader* reader) {
    if (reader != nullptr && reader->error) throw *reader->error;
    raise_os_error(source.error, filename);
}

// After the header has been read: the reason of an invalid file, or the header and samples.
// `reader` is the file object's, for a source that is one.
py::tuple finish_reading(EventSource& source, bool headonly, const py::object& filename,
                         const FileObjectReader* reader = nullptr) {
    if (source.status == Status::read_error) raise_read_error(source, filename, reader);
    if (source.status != Status::ok) {
        return py::make_tuple(status_text(source.status), py::none(), py::none(), py::none(),
                              py::none());
    }
    const EventFile& event = source.event;
    const Header header = decode_header(event.prefix, event.header, event.sample_count);
    if (headonly) {
        return py::make_tuple(py::none(), header_fields(header), py::array_t<std::int16_t>(0),
                              py::none(), stored_header(event));
    }
    const auto count = static_cast<std::size_t>(event.sample_count);
    const std::size_t wanted = std::min(count, source.stored_samples);
    py::array_t<std::int16_t> data(static_cast<py::ssize_t>(wanted));
    std::int16_t* const out = data.mutable_data();
    std::size_t read = 0;
    {
        const py::gil_scoped_release unlocked;
        read = read_samples_into(source, out, wanted);
    }
    if (source.error != 0) raise_read_error(source, filename, reader);
    // A file that shrank since it was opened holds fewer samples than its size said.
    if (read < wanted) data.resize({static_cast<py::ssize_t>(read)}, false);
    return py::make_tuple(py::none(), header_fields(header), std::move(data), read < count,
                          stored_header(event));
}

py::tuple read_path(const py::bytes& path, const py::object& filename, bool headonly) {
    const std::string name = path;
    if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    EventSource source;
    const SourceCloser closer{source};
    {
        const py::gil_scoped_release unlocked;
        open_path(name.c_str(), source);
    }
    if (!source.opened) raise_os_error(source.error, filename);
    return finish_reading(source, headonly, filename);
}

// With headonly, exactly the prefix and header are read from the file object; otherwise it is
// read in blocks (the package then moves it back to the end of the samples where it can).
py::tuple read_file_object(const py::object& file, bool headonly) {
    if (headonly) {
        unsigned char start[first_sample_offset];
        std::size_t got = 0;
        while (got < first_sample_offset) {
            const std::size_t more = read_some(file, reinterpret_cast<char*>(start) + got,
                                               first_sample_offset - got);
            if (more == 0) break;
            got += more;
        }
        EventSource source;
        open_bytes(start, got, source);
        return finish_reading(source, headonly, py::none());
    }
    FileObjectReader reader{file, std::nullopt, nullptr};
    EventSource source;
    const SourceCloser closer{source};
    std::FILE* const stream = open_file_object_stream(reader);
    if (stream == nullptr) raise_os_error(errno, py::none());
    open_stream(stream, std::numeric_limits<std::size_t>::max(), source);
    return finish_reading(source, headonly, py::none(), &reader);
}

py::tuple read_buffer(const py::object& bytes, bool headonly) {
    Py_buffer view{};
    if (PyObject_GetBuffer(bytes.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    struct BufferRelease {
        Py_buffer& view;
        ~BufferRelease() { PyBuffer_Release(&view); }
    } const release{view};
    EventSource source;
    open_bytes(static_cast<const unsigned char*>(view.buf), static_cast<std::size_t>(view.len),
               source);
    return finish_reading(source, headonly, py::none());
}

}  // namespace
}  // namespace kvo::python

PYBIND11_MODULE(_kvo, module) {
    module.doc() = "The event-file reader of the kvo library, for the package kvo: use kvo.read.";
    module.attr("__version__") = KVO_VERSION;
    module.attr("first_sample_offset") = kvo::first_sample_offset;
    module.def("read_path", &kvo::python::read_path, py::arg("path"), py::arg("filename"),
               py::arg("headonly"),
               "Reads the event file at path (bytes, as os.fsencode gives it); filename names it "
               "in OS errors.");
    module.def("read_file_object", &kvo::python::read_file_object, py::arg("file"),
               py::arg("headonly"),
               "Reads an event file from a binary file object, from where it stands, through its "
               "readinto (or read): the prefix and header, then the samples up to the count.");
    module.def("read_buffer", &kvo::python::read_buffer, py::arg("data"), py::arg("headonly"),
               "Reads an event file held in a bytes-like object.");
}
