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
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <kvo/export.h>
#include <kvo/kvo.h>
#include <kvo/sac.h>
#include <kvo/version.h>
#ifdef KVO_PYTHON_MSEED
#include <kvo/mseed.h>
#endif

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

// A dated time as (year, month, day, hour, minute, second, tenths), or None.
py::object utc_fields(const std::optional<UtcTime>& time) {
    if (!time) return py::none();
    return py::make_tuple(time->year, time->month, time->day, time->hour, time->minute,
                          time->second, time->tenths);
}

// The fields in the order python/kvo/__init__.py (_header) unpacks them; the times as the
// library dates them; texts as the stored bytes, which the package decodes.
py::tuple header_fields(const Header& header) {
    return py::make_tuple(
        header.version, utc_fields(header.start_utc), utc_fields(header.end_utc),
        header.sample_count, header.sampling_rate, py::bytes(header.comment), header.ad_base,
        header.ad_bits, header.data_minimum, header.data_maximum,
        py::bytes(header.sensor_location), header.sensor_latitude, header.sensor_longitude,
        header.sensor_orientation, header.event_latitude, header.event_longitude,
        utc_fields(header.event_utc), py::bytes(header.magnitude_type), header.magnitude_tenths,
        header.depth_tenths);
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

std::optional<std::string> code_of(const py::object& code) {
    if (code.is_none()) return std::nullopt;
    return code.cast<std::string>();
}

// The library's Header of an event's stored prefix and header (Event._stored_header).
Header stored_event_header(const py::bytes& stored) {
    const std::string header_bytes = stored;
    EventFile event;
    if (open_event_buffer(reinterpret_cast<const unsigned char*>(header_bytes.data()),
                          header_bytes.size(), event) != Status::ok) {
        throw py::value_error("the event holds no valid stored header");
    }
    return decode_header(event.prefix, event.header, event.sample_count);
}

ExportRequest export_request(const py::object& network, const py::object& station,
                             const py::object& location, const py::object& channel,
                             const std::string& instrument) {
    return ExportRequest{code_of(network), code_of(station), code_of(location), code_of(channel),
                         instrument};
}

// The codes an export writes: (refusal, (network, station, location, channel)); the refusal is
// None, or the library's reason, and then a code that could not be made is empty.
py::tuple event_codes(const py::bytes& stored, const py::object& network,
                      const py::object& station, const py::object& location,
                      const py::object& channel, const std::string& instrument) {
    const Header header = stored_event_header(stored);
    const ExportRequest request = export_request(network, station, location, channel, instrument);
    Codes codes;
    const ExportRefusal refusal = export_codes(header, request, codes);
    const py::tuple made =
        py::make_tuple(codes.network, codes.station, codes.location, codes.channel);
    if (refusal == ExportRefusal::none) return py::make_tuple(py::none(), made);
    return py::make_tuple(refusal_text(refusal, request, header), made);
}

// An event in the field's formats, whole, before any file is opened: (refusal, bytes). The
// refusal is the library's reason (a code, the rate, the start, the record format), and then
// bytes is None. `format` is "sac" or "mseed".
py::tuple export_event(const std::string& format, const py::bytes& stored,
                       const py::array_t<std::int16_t, py::array::c_style>& data,
                       const py::object& network, const py::object& station,
                       const py::object& location, const py::object& channel,
                       const std::string& instrument, std::int32_t record_length,
                       std::int32_t encoding) {
    const Header header = stored_event_header(stored);
    const auto refused = [](const std::string& reason) {
        return py::make_tuple(reason, py::none());
    };
    const ExportRequest request = export_request(network, station, location, channel, instrument);
    const ExportRefusal request_refusal = check_request(request);
    if (request_refusal != ExportRefusal::none) {
        return refused(refusal_text(request_refusal, request));
    }
#ifdef KVO_PYTHON_MSEED
    const MseedFormat mseed_format{record_length, encoding};
    if (format == "mseed") {
        const std::string refusal = check_mseed_format(mseed_format);
        if (!refusal.empty()) return refused(refusal);
    }
#else
    // Without libmseed the package never asks for "mseed" (Event.write_mseed raises first).
    (void)format;
    (void)record_length;
    (void)encoding;
#endif
    ExportPlan plan{};
    const ExportRefusal refusal = plan_export(header, request, plan);
    if (refusal != ExportRefusal::none) return refused(refusal_text(refusal, request, header));
    const std::int16_t* const samples = data.data();
    const auto count = static_cast<std::size_t>(data.size());
    if (count == 0) return refused("the event holds no samples (read without headonly)");

    std::vector<unsigned char> bytes;
    {
        const py::gil_scoped_release unlocked;
#ifdef KVO_PYTHON_MSEED
        bytes = format == "mseed" ? mseed_records(plan, mseed_format, samples, count)
                                  : sac_file_bytes(header, plan, samples, count);
#else
        bytes = sac_file_bytes(header, plan, samples, count);
#endif
    }
    if (bytes.empty()) throw std::bad_alloc();
    return py::make_tuple(py::none(),
                          py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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
#ifdef KVO_PYTHON_MSEED
    module.attr("has_mseed") = true;
#else
    module.attr("has_mseed") = false;
#endif
    module.def("event_codes", &kvo::python::event_codes, py::arg("stored_header"),
               py::arg("network"), py::arg("station"), py::arg("location"), py::arg("channel"),
               py::arg("instrument"),
               "The codes an export of the event writes: (refusal, (network, station, location, "
               "channel)), the refusal None or the reason, with the codes that could be made.");
    module.def("export_event", &kvo::python::export_event, py::arg("format"),
               py::arg("stored_header"), py::arg("data"), py::arg("network"),
               py::arg("station"), py::arg("location"), py::arg("channel"),
               py::arg("instrument"), py::arg("record_length"), py::arg("encoding"),
               "The event as a SAC file or miniSEED records (format \"sac\" or \"mseed\"): "
               "(refusal, bytes), the refusal's reason and None when it cannot be written.");
}
