// The library's station table (kvo/stations.h), bound as _kvo.StationTable for the package's
// kvo.StationTable, and the nominal rate as the library reads it.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include <pybind11/pybind11.h>

#include <kvo/export.h>
#include <kvo/header.h>
#include <kvo/stations.h>

namespace kvo::python {

// A nominal rate as the package passes it on: (samples, seconds), the reduced fraction that
// _kvo.nominal_rate answers.
using RatePair = std::tuple<std::int32_t, std::int32_t>;

// The request of the codes given, the nominal rate given and the table's row for the header
// (what is given wins over the row).
ExportRequest event_request(const Header& header, const std::optional<std::string>& network,
                            const std::optional<std::string>& station,
                            const std::optional<std::string>& location,
                            const std::optional<std::string>& channel,
                            const std::string& instrument, const StationTable* stations,
                            const std::optional<RatePair>& rate);

// Binds StationTable (parse, rows, lookup, len) and nominal_rate.
void bind_station_table(pybind11::module_& module);

}  // namespace kvo::python
