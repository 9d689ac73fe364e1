/*
 * Turns the C++ exceptions that carry a refusal into the package's Python exceptions, and binds
 * the enumerations those carry. bind_errors registers the enumerations, use_package_types and the
 * translator; the package then hands over its classes, which are kept in package_types, the state
 * shared by the translator and codes_tuple. When a bound function throws, translate picks the
 * class and its arguments, and raise_package_error sets the Python error. Until the classes are
 * handed over, a refusal becomes a plain ValueError and codes become a plain tuple.
 */
#include "module_errors.h"

#include <exception>

namespace py = pybind11;

namespace kvo::python {
namespace {

// The package's classes, owned for the life of the process (they outlive any exception raised).
struct PackageTypes {
    // Handles rather than objects, since a handle's destructor drops no reference: destroying this
    // static at exit, perhaps after the interpreter is gone, touches nothing of Python's.
    py::handle invalid_event_file;
    py::handle export_refused;
    py::handle codes_refused;
    py::handle codes;
};
PackageTypes package_types;

void use_package_types(const py::object& invalid_event_file, const py::object& export_refused,
                       const py::object& codes_refused, const py::object& codes) {
    // All three classes are checked before anything is stored, so a refused call leaves
    // package_types as it was. PyType_Check has to come first, as the cast to PyTypeObject is
    // valid for type objects only.
    for (const py::object* type : {&invalid_event_file, &export_refused, &codes_refused}) {
        if (!PyType_Check(type->ptr()) ||
            !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(type->ptr()),
                              reinterpret_cast<PyTypeObject*>(PyExc_ValueError))) {
            throw py::type_error("the package's errors are classes of ValueError");
        }
    }
    // inc_ref takes the references that the handles stand for; nothing here gives them back.
    package_types = PackageTypes{invalid_event_file.inc_ref(), export_refused.inc_ref(),
                                 codes_refused.inc_ref(), codes.inc_ref()};
}

// Raises type(*arguments), or a plain ValueError of `reason` before the package's classes are
// known (the extension imported on its own).
void raise_package_error(py::handle type, const py::tuple& arguments, const std::string& reason) {
    if (!type) {
        PyErr_SetString(PyExc_ValueError, reason.c_str());
        return;
    }
    // The tuple is spread over the constructor's parameters, so its length and order in translate
    // must match what each class accepts.
    PyObject* const error = PyObject_Call(type.ptr(), arguments.ptr(), nullptr);
    if (error == nullptr) return;  // the class's own failure stands
    // PyErr_SetObject takes a reference of its own, so the one from PyObject_Call is dropped after
    // it.
    PyErr_SetObject(type.ptr(), error);
    Py_DECREF(error);
}

// The enumeration's own member for a value (Status.too_short itself, so that `is` compares as
// it does for Python's enumerations), not a new object of the same value.
template <typename Enumeration>
py::object member(Enumeration value) {
    // The cast makes an object used only for its name, under which __members__ holds the
    // registered one. A value added to an enumeration therefore needs its value line in
    // bind_errors too, or this lookup fails.
    const py::object made = py::cast(value);
    return py::type::handle_of(made).attr("__members__")[made.attr("name")];
}

// Sets the Python error and returns for the three exceptions it catches; another type leaves
// through the rethrow, and pybind11 then offers it to the translators registered before this one.
void translate(std::exception_ptr raised) {
    try {
        if (raised) std::rethrow_exception(raised);
    } catch (const InvalidEventFileError& error) {
        const std::string reason = status_text(error.status);
        raise_package_error(package_types.invalid_event_file,
                            py::make_tuple(reason, member(error.status)), reason);
    } catch (const ExportRefusedError& error) {
        // An export refusal can come without an enumeration value, and None then takes its place
        // in the arguments.
        const py::object refusal = error.refusal ? member(*error.refusal) : py::none();
        raise_package_error(package_types.export_refused, py::make_tuple(error.reason, refusal),
                            error.reason);
    } catch (const CodesRefusedError& error) {
        raise_package_error(
            package_types.codes_refused,
            py::make_tuple(error.reason, codes_tuple(error.codes), member(error.refusal)),
            error.reason);
    }
}

}  // namespace

py::object codes_tuple(const Codes& codes) {
    py::tuple made = py::make_tuple(codes.network, codes.station, codes.location, codes.channel);
    if (!package_types.codes) return std::move(made);
    // Unpacks the tuple, so Codes is called with four positional arguments in the order network,
    // station, location, channel.
    return package_types.codes(*made);
}

void bind_errors(py::module_& module) {
    py::enum_<Status>(module, "Status",
                      "Why an event file was accepted or refused: ok, or the first check that "
                      "failed, in the order the checks run (InvalidEventFile.status).")
        .value("ok", Status::ok)
        .value("too_short", Status::too_short)
        .value("wrong_marker", Status::wrong_marker)
        .value("unknown_version", Status::unknown_version)
        .value("start_year_out_of_range", Status::start_year_out_of_range)
        .value("start_month_out_of_range", Status::start_month_out_of_range)
        .value("start_day_out_of_range", Status::start_day_out_of_range)
        .value("start_hour_out_of_range", Status::start_hour_out_of_range)
        .value("start_minute_out_of_range", Status::start_minute_out_of_range)
        .value("start_second_out_of_range", Status::start_second_out_of_range)
        .value("end_hour_out_of_range", Status::end_hour_out_of_range)
        .value("end_minute_out_of_range", Status::end_minute_out_of_range)
        .value("end_second_out_of_range", Status::end_second_out_of_range)
        .value("sample_count_out_of_range", Status::sample_count_out_of_range)
        .value("read_error", Status::read_error);
    py::enum_<ExportRefusal> refusals(module, "ExportRefusal",
                             "Why an event or a request cannot be exported: the first check that "
                             "failed, in the order the checks run (ExportRefused.status).");
    // The strings are the names Python sees and the keys that member looks up. The alias set after
    // them is a plain attribute outside __members__, so the member's own name stays
    // no_rate_zero_span.
    refusals.value("none", ExportRefusal::none)
        .value("network_character", ExportRefusal::network_character)
        .value("network_too_long", ExportRefusal::network_too_long)
        .value("station_character", ExportRefusal::station_character)
        .value("station_too_long", ExportRefusal::station_too_long)
        .value("station_empty", ExportRefusal::station_empty)
        .value("location_character", ExportRefusal::location_character)
        .value("location_too_long", ExportRefusal::location_too_long)
        .value("channel_character", ExportRefusal::channel_character)
        .value("channel_too_long", ExportRefusal::channel_too_long)
        .value("channel_too_short", ExportRefusal::channel_too_short)
        .value("instrument_unknown", ExportRefusal::instrument_unknown)
        .value("nominal_rate_not_positive", ExportRefusal::nominal_rate_not_positive)
        .value("record_length_invalid", ExportRefusal::record_length_invalid)
        .value("encoding_unknown", ExportRefusal::encoding_unknown)
        .value("no_rate_zero_span", ExportRefusal::no_rate_zero_span)
        .value("no_rate_end_before_start", ExportRefusal::no_rate_end_before_start)
        .value("start_no_real_time", ExportRefusal::start_no_real_time)
        .value("no_station_to_make", ExportRefusal::no_station_to_make)
        .value("no_channel_to_make", ExportRefusal::no_channel_to_make);
    // The old name of no_rate_zero_span, from when a span under one second gave no rate: the
    // same member.
    refusals.attr("no_rate_under_a_second") = refusals.attr("no_rate_zero_span");
    module.def("use_package_types", &use_package_types, py::arg("invalid_event_file"),
               py::arg("export_refused"), py::arg("codes_refused"), py::arg("codes"),
               "Hands the package's exception classes and Codes to the extension, which raises "
               "and makes them from then on (called once, by kvo's import).");
    py::register_exception_translator(&translate);
}

}  // namespace kvo::python
