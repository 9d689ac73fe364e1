#include "stored_header.h"

#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <datetime.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <kvo/export.h>
#include <kvo/sac.h>
#ifdef KVO_PYTHON_MSEED
#include <kvo/mseed.h>
#endif

#include "module_errors.h"
#include "station_table.h"

namespace py = pybind11;

namespace kvo::python {
namespace {

py::object checked(PyObject* made) {
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
}

// A dated time as a timezone-aware datetime in UTC, or None.
py::object utc(const std::optional<UtcTime>& time) {
    if (!time) return py::none();
    return checked(PyDateTimeAPI->DateTime_FromDateAndTime(
        time->year, time->month, time->day, time->hour, time->minute, time->second,
        time->tenths * 100000, PyDateTime_TimeZone_UTC, PyDateTimeAPI->DateTimeType));
}

// A stored text, one character a byte.
py::object latin1(const std::string& text) {
    return checked(PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()),
                                          nullptr));
}

template <typename Value>
py::object optional_value(const std::optional<Value>& value) {
    return value ? py::cast(*value) : py::none();
}

py::object tenths(const std::optional<std::int16_t>& value) {
    return value ? py::cast(*value / 10.0) : py::none();
}

// The fields as kvo.Header shows them, in its order: the one list of them (the package makes
// its Header class of it). kind is the Python type; optional says it may be None.
struct FieldView {
    const char* name;
    const char* kind;
    bool optional;
    py::object (*value)(const Header& header);
};

const FieldView field_views[] = {
    {"start_time", "datetime", true, [](const Header& h) { return utc(h.start_utc); }},
    {"end_time", "datetime", true, [](const Header& h) { return utc(h.end_utc); }},
    {"sample_count", "int", false,
     [](const Header& h) -> py::object { return py::int_(h.sample_count); }},
    // The exports' rate (D27): the count over the exact span, tenths included; negative for
    // an end before the start, as the report's is.
    {"sampling_rate", "float", true,
     [](const Header& h) -> py::object {
         if (h.duration_tenths == 0) return py::none();
         return py::float_(static_cast<double>(h.sample_count) * 10.0 / h.duration_tenths);
     }},
    // The header report's SPS: the count over the whole seconds.
    {"sps", "float", true, [](const Header& h) { return optional_value(h.sampling_rate); }},
    {"comment", "str", false, [](const Header& h) { return latin1(h.comment); }},
    {"ad_base", "int", false, [](const Header& h) -> py::object { return py::int_(h.ad_base); }},
    {"ad_bits", "int", true, [](const Header& h) { return optional_value(h.ad_bits); }},
    {"data_minimum", "int", false,
     [](const Header& h) -> py::object { return py::int_(h.data_minimum); }},
    {"data_maximum", "int", false,
     [](const Header& h) -> py::object { return py::int_(h.data_maximum); }},
    {"sensor_location", "str", false, [](const Header& h) { return latin1(h.sensor_location); }},
    {"sensor_latitude", "float", false,
     [](const Header& h) -> py::object { return py::float_(h.sensor_latitude); }},
    {"sensor_longitude", "float", false,
     [](const Header& h) -> py::object { return py::float_(h.sensor_longitude); }},
    {"sensor_orientation", "str", false,
     [](const Header& h) {
         return latin1(std::string(1, static_cast<char>(h.sensor_orientation)));
     }},
    {"event_latitude", "float", true,
     [](const Header& h) { return optional_value(h.event_latitude); }},
    {"event_longitude", "float", true,
     [](const Header& h) { return optional_value(h.event_longitude); }},
    {"event_time", "datetime", true, [](const Header& h) { return utc(h.event_utc); }},
    // The type goes with a magnitude: none without one, "" for a magnitude of no stated type.
    {"magnitude_type", "str", true,
     [](const Header& h) -> py::object {
         if (!h.magnitude_tenths) return py::none();
         return latin1(h.magnitude_type);
     }},
    {"magnitude", "float", true, [](const Header& h) { return tenths(h.magnitude_tenths); }},
    {"depth", "float", true, [](const Header& h) { return tenths(h.depth_tenths); }},
    {"version", "int", false, [](const Header& h) -> py::object { return py::int_(h.version); }},
};

constexpr std::size_t field_count = std::size(field_views);

// Each field's name as an interned Python string, made once by bind_stored_header: every dict of
// the fields is keyed by these. Never released: they live as long as the interpreter.
PyObject* field_names[field_count] = {};

py::dict header_fields(const StoredHeader& stored) {
    const Header& decoded = decoded_header(stored);
    py::dict fields;
    for (std::size_t i = 0; i < field_count; ++i) {
        const py::object value = field_views[i].value(decoded);
        if (PyDict_SetItem(fields.ptr(), field_names[i], value.ptr()) != 0) {
            throw py::error_already_set();
        }
    }
    return fields;
}

// An instance of `header_class` (kvo.Header) with every field set, as object.__new__ and
// object.__setattr__ would set them: the frozen dataclass's own __init__ parses keywords.
py::object make_header(const StoredHeader& stored, const py::type& header_class) {
    const py::tuple no_arguments;
    PyObject* const made = PyBaseObject_Type.tp_new(
        reinterpret_cast<PyTypeObject*>(header_class.ptr()), no_arguments.ptr(), nullptr);
    if (made == nullptr) throw py::error_already_set();
    const py::object header = py::reinterpret_steal<py::object>(made);
    const Header& decoded = decoded_header(stored);
    for (std::size_t i = 0; i < field_count; ++i) {
        const py::object value = field_views[i].value(decoded);
        if (PyObject_GenericSetAttr(header.ptr(), field_names[i], value.ptr()) != 0) {
            throw py::error_already_set();
        }
    }
    return header;
}

// The fields' values in their order, as a row of read_headers holds them.
py::tuple values_of(const Header& decoded) {
    py::tuple values(field_count);
    for (std::size_t i = 0; i < field_count; ++i) {
        PyTuple_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(i),
                         field_views[i].value(decoded).release().ptr());
    }
    return values;
}

py::tuple header_values(const StoredHeader& stored) { return values_of(decoded_header(stored)); }

// The values of the fields of an event file's first bytes, with no StoredHeader made: one row
// of read_headers each. Raises InvalidEventFile.
py::tuple stored_header_values(const py::bytes& stored) {
    const auto* const data =
        reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(stored.ptr()));
    const auto size = static_cast<std::size_t>(PyBytes_GET_SIZE(stored.ptr()));
    EventFile event;
    const Status status = open_event_buffer(data, size, event);
    if (status != Status::ok) throw InvalidEventFileError{status};
    return values_of(decode_header(event.prefix, event.header, event.sample_count));
}

py::bytes stored_bytes(const StoredHeader& stored) {
    std::string bytes(stored.prefix.bytes.begin(), stored.prefix.bytes.end());
    bytes.append(stored.header.bytes.begin(), stored.header.bytes.end());
    return py::bytes(bytes);
}

StoredHeader stored_header_of_bytes(const py::object& given) {
    if (!py::isinstance<py::bytes>(given)) {
        throw py::type_error(std::string("a StoredHeader is made of the stored bytes, not ") +
                             Py_TYPE(given.ptr())->tp_name);
    }
    const std::string bytes = given.cast<std::string>();
    EventFile event;
    const Status status = open_event_buffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            bytes.size(), event);
    if (status != Status::ok) throw InvalidEventFileError{status};
    return stored_header(event);
}

// The codes an export writes, or CodesRefusedError with those that could be made. With
// `partial` (the plugin's codes) only a refused request raises: a default that cannot be made
// is left "".
py::object event_codes(const StoredHeader& stored, const std::optional<std::string>& network,
                       const std::optional<std::string>& station,
                       const std::optional<std::string>& location,
                       const std::optional<std::string>& channel, const std::string& instrument,
                       const StationTable* stations, const std::optional<RatePair>& rate,
                       bool partial) {
    const Header& decoded = decoded_header(stored);
    const ExportRequest request = event_request(decoded, network, station, location, channel,
                                                instrument, stations, rate);
    Codes codes;
    const ExportRefusal refusal = export_codes(decoded, request, codes);
    if (refusal != ExportRefusal::none && (!partial || is_request_refusal(refusal))) {
        throw CodesRefusedError{refusal_text(refusal, request, decoded), refusal, codes};
    }
    return codes_tuple(codes);
}

// The request of an event without codes: the table's row and the nominal rate alone.
ExportRequest request_without_codes(const StoredHeader& stored, const StationTable* stations,
                                    const std::optional<RatePair>& rate) {
    return event_request(decoded_header(stored), std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, "N", stations, rate);
}

// plan_rate_and_start's answer: the plan without its codes, or ExportRefusedError with the
// library's reason.
ExportPlan planned_rate_and_start(const StoredHeader& stored, const ExportRequest& request) {
    ExportPlan plan{};
    const Header& decoded = decoded_header(stored);
    const ExportRefusal refusal = plan_rate_and_start(decoded, request, plan);
    if (refusal != ExportRefusal::none) {
        throw ExportRefusedError{refusal_text(refusal, request, decoded), refusal};
    }
    return plan;
}

void check_rate_and_start(const StoredHeader& stored, const StationTable* stations,
                          const std::optional<RatePair>& rate) {
    planned_rate_and_start(stored, request_without_codes(stored, stations, rate));
}

// The samples per second an export writes (the nominal rate, else the exact span's), or None.
py::object trace_rate(const StoredHeader& stored, const StationTable* stations,
                      const std::optional<RatePair>& rate) {
    ExactRate exact{};
    if (export_rate(decoded_header(stored), request_without_codes(stored, stations, rate), exact) !=
        ExportRefusal::none) {
        return py::none();
    }
    return py::float_(static_cast<double>(exact.samples) / exact.seconds);
}

// The formats the module writes, by the name the package gives.
const ExportFormat& export_format(const std::string& name) {
#ifdef KVO_PYTHON_MSEED
    if (name == mseed_format.name) return mseed_format;
#endif
    if (name == sac_format.name) return sac_format;
    throw py::value_error("this kvo module writes no format \"" + name + "\"");
}

// The event in the field's formats, whole, before any file is opened: the request, the plan,
// the samples and the bytes, as the programs make them. `format` is "sac" or "mseed" (the
// record length and encoding then read).
py::bytes export_event(const StoredHeader& stored, const std::string& format_name,
                       const py::array_t<std::int16_t, py::array::c_style>& data,
                       const std::optional<std::string>& network,
                       const std::optional<std::string>& station,
                       const std::optional<std::string>& location,
                       const std::optional<std::string>& channel, const std::string& instrument,
                       std::int32_t record_length, std::int32_t encoding,
                       const StationTable* stations, const std::optional<RatePair>& rate) {
    const ExportFormat& format = export_format(format_name);
    const Header& decoded = decoded_header(stored);  // made before the lock is let go
    ExportRequest request = event_request(decoded, network, station, location, channel,
                                          instrument, stations, rate);
    request.mseed = MseedFormat{record_length, encoding};
    ExportPlan plan{};
    const ExportRefusal refusal = plan_export(format, decoded, request, plan);
    if (refusal != ExportRefusal::none) {
        throw ExportRefusedError{refusal_text(refusal, request, decoded), refusal};
    }
    const std::int16_t* const samples = data.data();
    const auto count = static_cast<std::size_t>(data.size());
    if (count == 0) {
        throw ExportRefusedError{"the event holds no samples (read without headonly)",
                                 std::nullopt};
    }
    std::vector<unsigned char> bytes;
    {
        const py::gil_scoped_release unlocked;
        bytes = format.make(decoded, plan, samples, count);
    }
    if (bytes.empty()) throw std::bad_alloc();
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A SAC field's name (one of the library's constant texts) as an interned Python string, made on
// its first use: every trace's fields are keyed by these. Never released: they live as long as
// the interpreter.
PyObject* sac_name(const char* name) {
    static std::unordered_map<const char*, PyObject*> names;
    PyObject*& made = names[name];
    if (made == nullptr) {
        made = PyUnicode_InternFromString(name);
        if (made == nullptr) throw py::error_already_set();
    }
    return made;
}

// The SAC header fields an export of `plan` sets (kvo2sac's), by SAC's name: floats, ints and
// texts. `data` holds the samples, or nothing for an event read with headonly (no extremes, no
// mean), with `count` the trace's samples.
py::dict sac_fields(const Header& decoded, const ExportPlan& plan,
                    const py::array_t<std::int16_t, py::array::c_style>& data, std::size_t count) {
    const bool has_samples = static_cast<std::size_t>(data.size()) == count && count > 0;
    py::dict fields;
    const std::int16_t* const samples = has_samples ? data.data() : nullptr;
    for (const SacField& field : sac_header_fields(decoded, plan, samples, count)) {
        py::object value;
        if (field.kind == SacField::Kind::real) {
            value = py::float_(field.number);
        } else if (field.kind == SacField::Kind::integer) {
            value = py::int_(static_cast<std::int32_t>(field.number));
        } else {
            value = latin1(field.text);
        }
        if (PyDict_SetItem(fields.ptr(), sac_name(field.name), value.ptr()) != 0) {
            throw py::error_already_set();
        }
    }
    return fields;
}

// The parts of the plugin's trace, the steps of an export taken once in its order: the rate and
// start checked (ExportRefusedError), the codes (CodesRefusedError for a code given that is
// refused; a default that cannot be made is ""), and (codes, the samples per second, the SAC
// fields of an export of those codes: sac_fields).
py::tuple trace_parts(const StoredHeader& stored, const std::optional<std::string>& network,
                      const std::optional<std::string>& station,
                      const std::optional<std::string>& location,
                      const std::optional<std::string>& channel, const std::string& instrument,
                      const py::array_t<std::int16_t, py::array::c_style>& data,
                      std::size_t count, const StationTable* stations,
                      const std::optional<RatePair>& rate) {
    const Header& decoded = decoded_header(stored);
    const ExportRequest request = event_request(decoded, network, station, location, channel,
                                                instrument, stations, rate);
    ExportPlan plan = planned_rate_and_start(stored, request);
    const ExportRefusal refusal = export_codes(decoded, request, plan.codes);
    if (is_request_refusal(refusal)) {
        throw CodesRefusedError{refusal_text(refusal, request, decoded), refusal, plan.codes};
    }
    return py::make_tuple(codes_tuple(plan.codes),
                          static_cast<double>(plan.rate.samples) / plan.rate.seconds,
                          sac_fields(decoded, plan, data, count));
}

py::tuple field_list() {
    py::list fields;
    for (const FieldView& view : field_views) {
        fields.append(py::make_tuple(view.name, view.kind, view.optional));
    }
    return py::tuple(fields);
}

}  // namespace

StoredHeader stored_header(const EventFile& event) {
    return StoredHeader{event.prefix, event.header, event.sample_count, std::nullopt};
}

const Header& decoded_header(const StoredHeader& stored) {
    if (!stored.decoded) {
        stored.decoded = decode_header(stored.prefix, stored.header, stored.sample_count);
    }
    return *stored.decoded;
}

void bind_stored_header(py::module_& module) {
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) throw py::error_already_set();
    module.def("header_values", &stored_header_values, py::arg("stored"),
               "The values of kvo.Header's fields, in its order (a tuple), of the event file "
               "whose first bytes are `stored`; raises InvalidEventFile.");

    py::class_<StoredHeader> bound(
        module, "StoredHeader",
        "An event's prefix and header as stored and the library's decode of them, made once "
        "by a read: the fields of kvo.Header (each a property, all of them by fields()), the "
        "codes and the exports of kvo.Event. Pickled as its stored bytes.");
    bound.attr("field_list") = field_list();
    for (std::size_t i = 0; i < field_count; ++i) {
        field_names[i] = PyUnicode_InternFromString(field_views[i].name);
        if (field_names[i] == nullptr) throw py::error_already_set();
    }
    for (const FieldView& view : field_views) {
        const auto value = view.value;
        bound.def_property_readonly(
            view.name, [value](const StoredHeader& h) { return value(decoded_header(h)); });
    }
    bound.def("fields", &header_fields,
             "Every field of kvo.Header by name, in its order (a dict).")
        .def("values", &header_values, "Every field of kvo.Header in its order (a tuple).")
        .def("header", &make_header, py::arg("header_class"),
             "A kvo.Header (header_class) of the fields.")
        .def_property_readonly("stored", &stored_bytes,
                               "The prefix and header as stored (first_sample_offset bytes).")
        .def(py::init(&stored_header_of_bytes), py::arg("stored"),
             "The stored header of an event file's first first_sample_offset bytes (raises "
             "InvalidEventFile).")
        .def("codes", &event_codes, py::arg("network"), py::arg("station"), py::arg("location"),
             py::arg("channel"), py::arg("instrument"), py::arg("stations") = nullptr,
             py::arg("rate") = std::nullopt, py::arg("partial") = false,
             "The codes an export writes (kvo.Codes); raises CodesRefused with those that could "
             "be made. stations: a _kvo.StationTable or None; rate: a nominal rate as "
             "nominal_rate answers it, or None; partial: a default that cannot be made is \"\" "
             "(only a code given that is refused raises).")
        .def("check_rate_and_start", &check_rate_and_start, py::arg("stations") = nullptr,
             py::arg("rate") = std::nullopt,
             "None when the exporters can write a trace of the event's rate and start, whatever "
             "its codes; raises ExportRefused with their reason (no rate, a start that is no "
             "real time).")
        .def("trace_rate", &trace_rate, py::arg("stations") = nullptr,
             py::arg("rate") = std::nullopt,
             "The samples per second an export writes (the nominal rate given, else the "
             "table's, else the count over the exact span), or None where there is none.")
        .def("export", &export_event, py::arg("format"), py::arg("data"), py::arg("network"),
             py::arg("station"), py::arg("location"), py::arg("channel"), py::arg("instrument"),
             py::arg("record_length"), py::arg("encoding"), py::arg("stations") = nullptr,
             py::arg("rate") = std::nullopt,
             "The event as a SAC file or miniSEED records (format \"sac\" or \"mseed\"), as "
             "bytes; raises ExportRefused with the reason when it cannot be written (its status "
             "the ExportRefusal, a record length or encoding included; None for no samples).")
        .def("trace_parts", &trace_parts, py::arg("network"), py::arg("station"),
             py::arg("location"), py::arg("channel"), py::arg("instrument"), py::arg("data"),
             py::arg("count"), py::arg("stations") = nullptr, py::arg("rate") = std::nullopt,
             "The parts of the plugin's trace of `count` samples (data: the samples, or nothing "
             "for an event read with headonly): (the codes, as codes() with partial gives them; "
             "the samples per second, as trace_rate; the SAC header fields an export with those "
             "codes sets, as kvo2sac writes them, by SAC's name: without samples no DEPMIN, "
             "DEPMAX, DEPMEN). Raises ExportRefused as check_rate_and_start does, then "
             "CodesRefused for a code given that is refused.")
        .def(py::pickle([](const StoredHeader& h) { return py::make_tuple(stored_bytes(h)); },
                        [](const py::tuple& state) {
                            if (state.size() != 1) {
                                throw py::value_error("a StoredHeader is pickled as its bytes");
                            }
                            return stored_header_of_bytes(state[0]);
                        }));
    // The name kvo 1.0.0 bound it by, which its pickled events name.
    module.attr("EventHeader") = bound;
}

}  // namespace kvo::python
