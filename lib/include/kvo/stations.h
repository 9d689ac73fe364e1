// The station table: a small CSV file that gives what the event files lack (the codes, the
// nominal rate, the elevation and the sensitivity), one row per sensor location, for the
// export programs and the Python module alike.
//
// What is read: UTF-8 text (a byte order mark at the start is skipped), lines ending in LF or
// CR LF. The first line that is not blank is the header row, naming the columns in any order:
// sensor_location (the one that must be there), network, station, location, channel,
// sampling_rate, elevation, sensitivity, unit. Every later line that is not blank is one row,
// with as many fields as the header row. Fields are separated by commas; blanks (spaces and
// tabs) around a field are not part of it. A field may be quoted as RFC 4180 has it: within
// "...", a comma is text and "" is one quote; a quoted field ends on its own line. An empty
// field gives nothing, and the default stands.
//
// A row's values: sensor_location, the event files' sensor location text (compared without the
// blanks around it; at most 15 characters of Latin-1); network 1 to 2, station 1 to 5,
// location 1 to 2 characters of A-Z and 0-9; channel 3 of them, or 2 (band and instrument)
// that the orientation completes; sampling_rate the nominal samples per second, a positive
// decimal number (100, 0.5; up to 6 decimals, at most 1000000); elevation metres, a decimal
// number from -11000 to 9000; sensitivity counts per unit, a positive number (6.3e8 too),
// which needs a unit; unit the SEED unit of the sensitivity (M/S**2), printable ASCII without
// blanks. Two rows of one sensor location are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kvo/export.h>
#include <kvo/header.h>

namespace kvo {

// One row; an absent value is an empty field or a column the table does not have.
struct StationRow {
    std::string sensor_location;  // UTF-8, without the blanks around it
    std::optional<std::string> network;
    std::optional<std::string> station;
    std::optional<std::string> location;
    std::optional<std::string> channel;    // 3 characters, or 2 completed by the orientation
    std::optional<ExactRate> sampling_rate;  // nominal
    std::optional<double> elevation;       // metres
    std::optional<double> sensitivity;     // counts per unit
    std::optional<std::string> unit;
    std::int64_t line = 0;                 // the row's line in the file, from 1
};

struct StationTable {
    std::vector<StationRow> rows;  // in the file's order
};

// Where and why a table is refused: the line (from 1), the column it concerns (empty for a
// fault of the line as a whole) and the reason.
struct StationTableError {
    std::int64_t line = 0;
    std::string field;
    std::string reason;
};

// Reads a table from the file's bytes. True with `table` filled, or false with the first fault
// in `error` (the table then empty).
bool parse_station_table(std::string_view text, StationTable& table, StationTableError& error);

// "FILE:LINE: field: reason", or "FILE:LINE: reason" for a fault of the line as a whole.
std::string station_table_error_text(const std::string& file_name,
                                     const StationTableError& error);

// The row of a sensor location text in UTF-8 (the blanks around it not compared), or null.
const StationRow* find_station_row(const StationTable& table, std::string_view sensor_location);

// The row of the header's sensor location (the stored Latin-1 text), or null.
const StationRow* find_station_row(const StationTable& table, const Header& header);

// The request with what the row gives where the request gives nothing: the codes (what the
// user gave, -n -t -l -c, wins), a channel of two letters as band_and_instrument, the nominal
// rate and the elevation.
ExportRequest with_station_row(ExportRequest request, const StationRow& row);

// A nominal rate as typed (the sampling_rate column, --rate): a positive decimal number of up
// to 6 decimals, at most 1000000, as the exact reduced fraction. Empty, with `rate` filled, or
// the reason it is refused, quoting the text.
std::string parse_nominal_rate(std::string_view text, ExactRate& rate);

// A Latin-1 text (the header's) in UTF-8.
std::string utf8_from_latin1(std::string_view text);

}  // namespace kvo
