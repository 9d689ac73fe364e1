/*
 * Turns a library station table into Python objects and builds the export request that the stored
 * header's codes, checks and writers start from. Bytes from Python go through the parser once; the
 * parsed table then lives inside a Python object whose rows are handed out as plain tuples. The
 * same table comes back by pointer when a request is made, where the row matching the event's
 * header completes what the caller gave. Library failures arrive here as return values and leave
 * as a tuple or a ValueError.
 */
#include "station_table.h"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace kvo::python {
namespace {

py::object optional_text(const std::optional<std::string>& text) {
    return text ? py::cast(*text) : py::none();
}

py::object optional_number(const std::optional<double>& value) {
    return value ? py::cast(*value) : py::none();
}

// A row as the package's StationRow takes it: sensor_location, network, station, location,
// channel, sampling_rate, elevation, sensitivity, unit (None for an empty field), then its line.
py::tuple row_tuple(const StationRow& row) {
    // The cast makes this a floating-point division: 1 sample in 10 seconds gives 0.1, where whole
    // numbers would give 0.
    const py::object rate =
        row.sampling_rate
            ? py::cast(static_cast<double>(row.sampling_rate->samples) / row.sampling_rate->seconds)
            : py::none();
    // The values go by position, so a change of order here must be matched wherever the tuple is
    // unpacked. The sensor location is passed as text even when empty, never as None.
    return py::make_tuple(row.sensor_location, optional_text(row.network),
                          optional_text(row.station), optional_text(row.location),
                          optional_text(row.channel), rate, optional_number(row.elevation),
                          optional_number(row.sensitivity), optional_text(row.unit), row.line);
}

// (table, None), or (None, (line, field, reason)) for the package to raise its
// StationTableError with the file's name.
py::tuple parse_table(const py::bytes& data) {
    const std::string text = data;
    StationTable table;
    StationTableError error;
    if (!parse_station_table(text, table, error)) {
        return py::make_tuple(py::none(), py::make_tuple(error.line, error.field, error.reason));
    }
    // The move hands the rows to the new Python object, which owns them from here on, without
    // copying them.
    return py::make_tuple(py::cast(std::move(table)), py::none());
}

// (samples, seconds), or a ValueError with the library's reason.
RatePair nominal_rate(const std::string& text) {
    ExactRate rate{};
    const std::string refusal = parse_nominal_rate(text, rate);
    // An empty text means the rate was accepted, so the fraction is read only past this test.
    if (!refusal.empty()) throw py::value_error(refusal);
    return {rate.samples, rate.seconds};
}

}  // namespace

ExportRequest event_request(const Header& header, const std::optional<std::string>& network,
                            const std::optional<std::string>& station,
                            const std::optional<std::string>& location,
                            const std::optional<std::string>& channel,
                            const std::string& instrument, const StationTable* stations,
                            const std::optional<RatePair>& rate) {
    ExportRequest request;
    request.network = network;
    request.station = station;
    request.location = location;
    request.channel = channel;
    request.instrument = instrument;
    if (rate) request.nominal_rate = ExactRate{std::get<0>(*rate), std::get<1>(*rate)};
    // Runs after the given codes and rate are in the request, because with_station_row has to see
    // them to let them win. With no table, or no row for this header, the request stays as given.
    if (stations != nullptr) {
        if (const StationRow* row = find_station_row(*stations, header)) {
            request = with_station_row(request, *row);
        }
    }
    return request;
}

void bind_station_table(py::module_& module) {
    py::class_<StationTable>(
        module, "StationTable",
        "The library's station table, as kvo.StationTable holds it: made by parse, read by "
        "rows and lookup, and handed to the codes and the writers.")
        .def_static("parse", &parse_table, py::arg("data"),
                    "(table, None) for a table's bytes, or (None, (line, field, reason)) for "
                    "the first fault (field \"\" for a fault of the line as a whole).")
        .def("rows",
             [](const StationTable& table) {
                 py::list rows;
                 for (const StationRow& row : table.rows) rows.append(row_tuple(row));
                 return rows;
             },
             "Every row as a tuple of its nine values and its line, in the file's order.")
        .def("lookup",
             [](const StationTable& table, const std::string& sensor_location) -> py::object {
                 const StationRow* row = find_station_row(table, sensor_location);
                 // Both arms need one type, hence the explicit py::object. The tuple holds copies,
                 // so it stays valid after the table is gone.
                 return row != nullptr ? py::object(row_tuple(*row)) : py::none();
             },
             py::arg("sensor_location"),
             "The row of a sensor location (the blanks around it not compared), or None.")
        .def("__len__", [](const StationTable& table) { return table.rows.size(); });
    module.def("nominal_rate", &nominal_rate, py::arg("text"),
               "A nominal rate as typed (a positive decimal number of up to 6 decimals, at most "
               "1000000) as the reduced fraction (samples, seconds); ValueError with the reason "
               "otherwise.");
}

}  // namespace kvo::python
