// The extension _kvo: the library's reader for the package kvo (python/kvo/__init__.py), which
// makes a Header and an Event of what it answers and raises the package's own errors.
//
// Each entry (a file object, a buffer) answers a tuple (reason, fields, data, truncated,
// stored header): reason is the library's text for an invalid event file (and the rest None),
// or None and then the decoded header fields, the samples as a numpy int16 array that the
// library filled, whether the data block ended before the count, and the prefix and header as
// stored (207 bytes). A path is opened by the package with Python's own open (which names the
// file in its errors and retries what a signal interrupted) and read as a file object through
// the library's byte source (file_object_source.h); a file object's own exception, the OSError
// of a failed read included, is raised as it raised it.
//
// New operations on an event go here, one function and one module.def each, with a method of
// kvo.Event that calls them: the event's stored header (Event._stored_header) gives the
// library's records and Header back through open_event_buffer and decode_header, and
// Event.data the samples.
#include <cstring>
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

#include "file_object_source.h"
#include "output_file.h"

namespace py = pybind11;

namespace kvo::python {
namespace {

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

[[noreturn]] void raise_python_error(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// The answer for an invalid event file: its reason, and None for the rest.
py::tuple refused_file(Status status) {
    return py::make_tuple(status_text(status), py::none(), py::none(), py::none(), py::none());
}

py::tuple read_result(const EventFile& event, py::array_t<std::int16_t> data,
                      const py::object& truncated) {
    const Header header = decode_header(event.prefix, event.header, event.sample_count);
    return py::make_tuple(py::none(), header_fields(header), std::move(data), truncated,
                          stored_header(event));
}

// What failed a file object's read: its exception, or the module's about its answer.
[[noreturn]] void raise_read_error(const FileObjectSource& source) {
    if (source.error) throw *source.error;
    raise_python_error(PyExc_OSError, "the file object's read failed");
}

// The header, then (unless headonly) the samples through the object's readinto straight into
// the array, as many as `size` says it holds; the object stands just after the last byte read.
py::tuple read_file_object(const py::object& file, bool headonly, std::int64_t size) {
    FileObjectSource source;
    source.file = file;
    source.size = size;
    EventFile event;
    const Status status = open_event_source(file_object_byte_source(source), event);
    if (status == Status::read_error) raise_read_error(source);
    if (status != Status::ok) return refused_file(status);
    if (headonly) return read_result(event, py::array_t<std::int16_t>(0), py::none());

    const auto stored = static_cast<std::size_t>(event.stored_samples);
    py::array_t<std::int16_t> data(static_cast<py::ssize_t>(stored));
    source.samples = data;
    source.samples_bytes = reinterpret_cast<unsigned char*>(data.mutable_data());
    source.samples_size = stored * sizeof(std::int16_t);
    const std::size_t read = read_samples(event, data.mutable_data(), stored);
    source.samples = py::handle();
    source.samples_bytes = nullptr;
    if (event.read_failed) raise_read_error(source);
    if (Py_REFCNT(data.ptr()) != 1) {
        // The object kept hold of the array (a view of what it read into): the event takes a
        // copy of its own, which nothing the object does can change.
        data = py::array_t<std::int16_t>(static_cast<py::ssize_t>(read), data.data());
    } else if (read < stored) {
        // An input that shrank since its size was taken holds fewer samples than it said.
        data.resize({static_cast<py::ssize_t>(read)}, false);
    }
    return read_result(event, std::move(data),
                       py::bool_(read < static_cast<std::size_t>(event.sample_count)));
}

struct ReleaseBuffer {
    Py_buffer& view;
    ~ReleaseBuffer() { PyBuffer_Release(&view); }
};

// Any bytes-like object; one whose bytes do not lie one after another (a strided or reversed
// view, a Fortran-ordered array) is read from a copy of them in their order.
py::tuple read_buffer(const py::object& bytes, bool headonly) {
    Py_buffer view{};
    if (PyObject_GetBuffer(bytes.ptr(), &view, PyBUF_FULL_RO) != 0) {
        const py::error_already_set refused;
        raise_python_error(PyExc_TypeError, std::string("the bytes of a ") +
                                                Py_TYPE(bytes.ptr())->tp_name +
                                                " cannot be taken (" +
                                                py::str(refused.value()).cast<std::string>() + ")");
    }
    const ReleaseBuffer release{view};
    const auto size = static_cast<std::size_t>(view.len);
    std::vector<unsigned char> in_order;
    const auto* data = static_cast<const unsigned char*>(view.buf);
    if (PyBuffer_IsContiguous(&view, 'C') == 0) {
        in_order.resize(size);
        if (PyBuffer_ToContiguous(in_order.data(), &view, view.len, 'C') != 0) {
            throw py::error_already_set();
        }
        data = in_order.data();
    }
    EventFile event;
    const Status status = open_event_buffer(data, size, event);
    if (status != Status::ok) return refused_file(status);
    if (headonly) return read_result(event, py::array_t<std::int16_t>(0), py::none());
    const auto stored = static_cast<std::size_t>(event.stored_samples);
    py::array_t<std::int16_t> samples(static_cast<py::ssize_t>(stored));
    std::int16_t* const out = samples.mutable_data();
    {
        const py::gil_scoped_release unlocked;
        read_samples(event, out, stored);
    }
    return read_result(event, std::move(samples),
                       py::bool_(stored < static_cast<std::size_t>(event.sample_count)));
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
    module.def("read_file_object", &kvo::python::read_file_object, py::arg("file"),
               py::arg("headonly"), py::arg("size"),
               "Reads an event file from a binary file object, from where it stands, through its "
               "readinto (or read): the prefix and header, then the samples up to the count, "
               "read straight into the array; size is the bytes it holds from there, or -1.");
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
    kvo::python::bind_output_file(module);
}
