// The extension _kvo: the library for the package kvo (python/kvo/), which makes a Header and an
// Event of what it answers: the reader here, the stored header with its fields, codes and exports
// (stored_header.h), the station table (station_table.h) and the writers' guarded output
// (output_file.h); the package's errors are raised from here (module_errors.h).
//
// Each entry (a file object, a buffer) answers (stored header, data, truncated): the prefix and
// header as stored with the library's one decode of them (stored_header.h, _kvo.StoredHeader),
// the samples as a numpy int16 array that the library filled, and whether the data block ended
// before the count (None with headonly); an invalid event file raises kvo.InvalidEventFile with
// its status. A path is opened by the package with Python's own open (which names the file in
// its errors and retries what a signal interrupted) and read as a file object through the
// library's byte source (file_object_source.h); a file object's own exception, the OSError of a
// failed read included, is raised as it raised it.
//
// New operations on an event go to StoredHeader (stored_header.cpp), one method each, with a
// method of kvo.Event that calls it: the stored header gives the library's records and Header,
// and Event.data the samples.
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <kvo/kvo.h>
#include <kvo/version.h>

#include "stored_header.h"
#include "file_object_source.h"
#include "layout_table.h"
#include "module_errors.h"
#include "output_file.h"
#include "station_table.h"
#include "taken_buffer.h"

namespace py = pybind11;

namespace kvo::python {
namespace {

py::tuple read_result(const EventFile& event, py::array_t<std::int16_t> data,
                      const py::object& truncated) {
    return py::make_tuple(stored_header(event), std::move(data), truncated);
}

// What failed a file object's read: its exception, or the module's about its answer.
[[noreturn]] void raise_read_error(const FileObjectSource& source) {
    if (source.error) throw *source.error;
    raise_python(PyExc_OSError, "the file object's read failed");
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
    if (status != Status::ok) throw InvalidEventFileError{status};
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

// Any bytes-like object; one whose bytes do not lie one after another (a strided or reversed
// view, a Fortran-ordered array) is read from a copy of them in their order.
py::tuple read_buffer(const py::object& bytes, bool headonly) {
    TakenBuffer taken;
    take_buffer(bytes, std::string("the bytes of a ") + Py_TYPE(bytes.ptr())->tp_name, taken);
    const Py_buffer& view = taken.view;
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
    if (status != Status::ok) throw InvalidEventFileError{status};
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

// The int32 of a whole number's text, or ValueError with what is wrong with it ("is far too
// large"), for the package to say after the argument's name.
std::int32_t whole_number(const std::string& text) {
    std::int32_t value = 0;
    const WholeNumber parsed = parse_whole_number(text, value);
    if (parsed != WholeNumber::number) throw py::value_error(whole_number_refusal(parsed));
    return value;
}

}  // namespace
}  // namespace kvo::python

PYBIND11_MODULE(_kvo, module) {
    module.doc() = "The kvo library for the package kvo (its reader, exports, station table and "
                   "guarded output): use the package kvo.";
    module.attr("__version__") = KVO_VERSION;
    module.attr("first_sample_offset") = kvo::first_sample_offset;
    kvo::python::bind_errors(module);
    kvo::python::bind_station_table(module);
    kvo::python::bind_stored_header(module);
    module.def("read_file_object", &kvo::python::read_file_object, py::arg("file"),
               py::arg("headonly"), py::arg("size"),
               "Reads an event file from a binary file object, from where it stands, through its "
               "readinto (or read): the prefix and header, then the samples up to the count, "
               "read straight into the array; size is the bytes it holds from there, or -1.");
    module.def("read_buffer", &kvo::python::read_buffer, py::arg("data"), py::arg("headonly"),
               "Reads an event file held in a bytes-like object.");
    module.def("stored_sample_count", &kvo::stored_sample_count, py::arg("size"),
               py::arg("sample_count"),
               "The samples that a file of size bytes (from the event's start) holds after its "
               "header, up to sample_count, as the reader counts them.");
    module.def("whole_number", &kvo::python::whole_number, py::arg("text"),
               "A whole number's text as an int32, as kvo2mseed reads -r and -e; ValueError "
               "with what is wrong with it (\"is far too large\") otherwise.");
#ifdef KVO_PYTHON_MSEED
    module.attr("has_mseed") = true;
#else
    module.attr("has_mseed") = false;
#endif
    kvo::python::bind_output_file(module);
    kvo::python::bind_layout_table(module);
}
