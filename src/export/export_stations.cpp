// --stations FILE: the station table read once, before any input is opened, and its row laid
// over the request of each input.
#include <cerrno>
#include <cstdio>
#include <string>

#include <kvo/stations.h>

#include "export_steps.h"
#include "host/host_files.h"

namespace kvo {
namespace {

// A station table is a few lines a station; anything larger is some other file.
constexpr std::size_t largest_table = 16 * 1024 * 1024;

}  // namespace

int read_station_option(ExportRun& run, ExportOptions& options) {
    const std::string& path = options.stations_path;
    std::FILE* const file = open_input_file(path);
    if (file == nullptr) {
        tell(run, "cannot open station table " + path + ": " + cause(errno));
        return export_refused;
    }
    // Kept open for the run, so that no output replaces it (open_named_output).
    run.stations_file = file;
    std::string text;
    char chunk[65536];
    std::size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, read);
        if (text.size() > largest_table) {
            tell(run, "station table " + path + " is larger than 16 MiB: is it the right file?");
            return export_refused;
        }
    }
    if (std::ferror(file) != 0) {
        tell(run, "cannot read station table " + path + ": " + cause(errno));
        return export_incomplete;
    }
    StationTable table;
    StationTableError error;
    if (!parse_station_table(text, table, error)) {
        tell(run, station_table_error_text(path, error));
        return export_refused;
    }
    options.stations = std::move(table);
    return export_ok;
}

ExportRequest request_for(ExportRun& run, const ExportOptions& options,
                          const std::string& input_path, const Header& header) {
    if (!options.stations) return options.request;
    if (const StationRow* row = find_station_row(*options.stations, header)) {
        return with_station_row(options.request, *row);
    }
    note(run, input_path + ": the station table " + options.stations_path +
                  " has no row for the sensor location \"" + header.sensor_location +
                  "\"; its defaults are written");
    return options.request;
}

}  // namespace kvo
