// The station table: its header row, each row's values checked as the exporters check a code,
// the lookup by sensor location, and a row laid over an export request.
#include <kvo/stations.h>

#include <cstddef>
#include <map>

#include "csv_records.h"
#include "decimal_numbers.h"
#include "export_rules.h"

namespace kvo {
namespace {

// The values serve as indexes into column_names and index_of, so the order here must match the
// names below. sensor_location has to stay first: read_row takes it from index 0 and starts its
// loop over the other columns at 1.
enum class Column {
    sensor_location, network, station, location, channel, sampling_rate, elevation,
    sensitivity, unit,
};

// In the order of Column; a name out of place would send a field's text to the wrong reader.
constexpr const char* column_names[] = {"sensor_location", "network",   "station",
                                        "location",        "channel",   "sampling_rate",
                                        "elevation",       "sensitivity", "unit"};
// Besides the number of columns, this is the mark in index_of for a column the table lacks, as no
// real column has this index.
constexpr std::size_t column_count = sizeof column_names / sizeof column_names[0];
// The same names as one text for the error messages. It is written out separately, so a change to
// column_names has to be made here too.
constexpr const char* column_list =
    "sensor_location, network, station, location, channel, sampling_rate, elevation, "
    "sensitivity, unit";

// An event file's sensor location holds at most this many characters.
constexpr std::size_t longest_sensor_location = header_field::sensor_location.chars;

// A table's code: the exporters' rule, but never empty (an empty field gives no code).
struct TableCodeRule {
    Column column;
    std::size_t shortest;
    std::size_t longest;
};

// A channel may have two characters as well as three; with_station_row tells the two kinds apart
// by their length.
constexpr TableCodeRule table_code_rules[] = {
    {Column::network, 1, 2}, {Column::station, 1, 5}, {Column::location, 1, 2},
    {Column::channel, 2, 3}};

// Gives the row member that read_code fills. Channel is the default case, so a further code column
// needs a case of its own, or its text would be stored as the channel.
std::optional<std::string> StationRow::*code_member(Column column) {
    switch (column) {
    case Column::network: return &StationRow::network;
    case Column::station: return &StationRow::station;
    case Column::location: return &StationRow::location;
    default: return &StationRow::channel;
    }
}

// Returns false in every case, so that a reader can record the error and give up in one return
// statement. An empty field means that the error belongs to the line as a whole.
bool fail(StationTableError& error, std::int64_t line, std::string field, std::string reason) {
    error = StationTableError{line, std::move(field), std::move(reason)};
    return false;
}

// The characters of a UTF-8 text, false where it is none; each character's code point in
// `points` when given.
bool decode_utf8(std::string_view text, std::vector<std::uint32_t>* points) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Length 0 marks a byte that can't begin a character: 0x80 to 0xC1 and 0xF5 upward.
        // Leaving out 0xC0 and 0xC1 already rules out overlong two-byte forms, which is why the
        // check below looks at lengths 3 and 4 alone.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4
                                 ? 4 : 0;
        // A character cut off by the end of the text is refused here, before the loop below could
        // read past it.
        if (length == 0 || at + length > text.size()) return false;
        // The lead byte's bits of the point: all 7, or those below its length's marker.
        auto point = static_cast<std::uint32_t>(length == 1 ? lead : lead & (0x7F >> length));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits. For C3 A9 the lead gives 0xC3 & 0x1F = 3, and 3
            // << 6 | 0x29 makes 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF are no UTF-8.
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
        if (points != nullptr) points->push_back(point);
        at += length;
    }
    return true;
}

// The result is a view into the caller's characters and lasts no longer than they do. A text of
// blanks and tabs alone comes back empty.
std::string_view without_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The header row: each column's field index, or column_count where the table lacks it.
bool read_columns(const CsvRecord& record, std::size_t (&index_of)[column_count],
                  StationTableError& error) {
    // Every column starts as absent, which lets the loop below recognise a repeated name and
    // read_row skip the columns the table leaves out.
    for (std::size_t& index : index_of) index = column_count;
    for (std::size_t field = 0; field < record.fields.size(); ++field) {
        const std::string& name = record.fields[field];
        // Tested before the name can go into a message, so this error gives the field's position,
        // counted from 1, in place of its text.
        if (!decode_utf8(name, nullptr)) {
            return fail(error, record.line, "",
                        "field " + std::to_string(field + 1) +
                            " of the header row is not UTF-8 text");
        }
        if (name.empty()) {
            return fail(error, record.line, "",
                        "field " + std::to_string(field + 1) +
                            " of the header row names no column; the columns are " +
                            column_list);
        }
        // The comparison is exact, so "Network" is no column. The search stops at column_count
        // when nothing matches.
        std::size_t column = 0;
        while (column < column_count && name != column_names[column]) ++column;
        if (column == column_count) {
            return fail(error, record.line, name,
                        "no such column; the columns are " + std::string(column_list));
        }
        // Anything but the absent mark means an earlier field took this column. Were the second
        // one accepted, it would silently replace the first.
        if (index_of[column] != column_count) {
            return fail(error, record.line, name,
                        "named twice in the header row (fields " +
                            std::to_string(index_of[column] + 1) + " and " +
                            std::to_string(field + 1) + ")");
        }
        index_of[column] = field;
    }
    if (index_of[static_cast<std::size_t>(Column::sensor_location)] == column_count) {
        return fail(error, record.line, "sensor_location",
                    "the header row names no sensor_location column, which every table needs");
    }
    return true;
}

// Stores the text without its outer blanks, because find_station_row strips its key the same way
// and then compares byte for byte.
bool read_sensor_location(const std::string& text, std::int64_t line, StationRow& row,
                          StationTableError& error) {
    const char* const name = "sensor_location";
    const std::string_view key = without_blanks(text);
    if (key.empty()) return fail(error, line, name, "empty: every row names a sensor location");
    std::vector<std::uint32_t> points;
    // The result can be ignored: read_row has tested the whole field, and stripping blanks and
    // tabs, which are single bytes, can't split a character.
    decode_utf8(key, &points);  // checked as UTF-8 with the whole row
    // An event's sensor location is read as Latin-1, one byte for each character, so a code point
    // above 0xFF could never match one.
    for (const std::uint32_t point : points) {
        if (point > 0xFF) {
            return fail(error, line, name,
                        quoted_as_typed(std::string(key)) +
                            " holds a character outside Latin-1, which no event file's "
                            "sensor location holds");
        }
    }
    // Counts code points, not bytes: "é" takes two bytes in the table but one character in an
    // event file.
    if (points.size() > longest_sensor_location) {
        return fail(error, line, name,
                    quoted_as_typed(std::string(key)) + " is longer than the " +
                        std::to_string(longest_sensor_location) +
                        " characters of an event file's sensor location");
    }
    row.sensor_location = std::string(key);
    return true;
}

// Checks one code against its rule and stores it unchanged, without stripping blanks. An empty
// text doesn't get here, since read_row passes over it.
bool read_code(const TableCodeRule& rule, const std::string& text, std::int64_t line,
               StationRow& row, StationTableError& error) {
    const char* const name = column_names[static_cast<std::size_t>(rule.column)];
    for (const char c : text) {
        if (!is_code_character(c)) {
            return fail(error, line, name,
                        quoted_as_typed(text) + " holds a character other than A-Z and 0-9");
        }
    }
    if (text.size() < rule.shortest || text.size() > rule.longest) {
        // Words the allowed sizes for the message: "1 to 5" for a station, "2 or 3" for a channel.
        // The "or" form suits only a rule whose two sizes are neighbours.
        const std::string sizes = rule.shortest == rule.longest ? std::to_string(rule.longest)
                                  : rule.shortest == 1 ? "1 to " + std::to_string(rule.longest)
                                                       : std::to_string(rule.shortest) + " or " +
                                                             std::to_string(rule.longest);
        return fail(error, line, name,
                    quoted_as_typed(text) + " is not " + sizes + " characters");
    }
    row.*code_member(rule.column) = text;
    return true;
}

// Handles the sampling rate first, then the elevation; whatever column is left is taken as the
// sensitivity. A new numeric column therefore needs its own branch ahead of the last check.
bool read_number(Column column, const std::string& text, std::int64_t line, StationRow& row,
                 StationTableError& error) {
    const char* const name = column_names[static_cast<std::size_t>(column)];
    const std::string typed = quoted_as_typed(text);
    if (column == Column::sampling_rate) {
        ExactRate rate{};
        // The rate has a parser of its own because it is kept as an ExactRate, not as a double. An
        // empty refusal means it was accepted; otherwise the parser's text becomes the error's
        // reason.
        const std::string refusal = parse_nominal_rate(text, rate);
        if (!refusal.empty()) return fail(error, line, name, refusal);
        row.sampling_rate = rate;
        return true;
    }
    double value = 0;
    if (!parse_decimal(text, value)) {
        return fail(error, line, name, typed + " is no decimal number");
    }
    if (column == Column::elevation) {
        // Both limits are themselves allowed.
        if (value < -11000 || value > 9000) {
            return fail(error, line, name, typed + " metres lie outside -11000 to 9000");
        }
        row.elevation = value;
        return true;
    }
    // Zero is refused along with negative values. The negated test would also turn away a value
    // that is not a number, which a plain value <= 0 would let through.
    if (!(value > 0)) return fail(error, line, name, typed + " is not above 0");
    row.sensitivity = value;
    return true;
}

bool read_unit(const std::string& text, std::int64_t line, StationRow& row,
               StationTableError& error) {
    for (const char c : text) {
        // Bytes beyond ASCII fail whichever way char is signed: as negative values they lie below
        // 0x21, as unsigned ones above 0x7E.
        if (c < 0x21 || c > 0x7E) {
            return fail(error, line, "unit",
                        quoted_as_typed(text) +
                            " holds a character other than printable ASCII without blanks "
                            "(a SEED unit such as M/S**2)");
        }
    }
    row.unit = text;
    return true;
}

// Works in passes: the field count, then the encoding of the named columns, then the values. The
// later steps rely on the earlier ones, so their order matters. On failure the row may be partly
// filled, and the caller discards it.
bool read_row(const CsvRecord& record, const std::size_t (&index_of)[column_count],
              std::size_t header_fields, StationRow& row, StationTableError& error) {
    const std::int64_t line = record.line;
    // An exact match is required, which also keeps the positions in index_of within this record's
    // fields.
    if (record.fields.size() != header_fields) {
        return fail(error, line, "",
                    std::to_string(record.fields.size()) +
                        (record.fields.size() == 1 ? " field" : " fields") +
                        " where the header row names " + std::to_string(header_fields));
    }
    // Clears the row so that a column that is absent or empty leaves its member without a value.
    row = StationRow{};
    row.line = line;
    // All columns are tested before any value is read, because the readers below quote the text in
    // their messages and read_sensor_location ignores the result of its own decoding.
    for (std::size_t column = 0; column < column_count; ++column) {
        if (index_of[column] == column_count) continue;
        const std::string& text = record.fields[index_of[column]];
        if (!decode_utf8(text, nullptr)) {
            return fail(error, line, column_names[column], "not UTF-8 text");
        }
    }
    // Needs no test for an absent column: read_columns refuses a header row without
    // sensor_location.
    if (!read_sensor_location(record.fields[index_of[0]], line, row, error)) return false;
    for (std::size_t column = 1; column < column_count; ++column) {
        if (index_of[column] == column_count) continue;
        const std::string& text = record.fields[index_of[column]];
        // An empty field counts the same as a missing column: the value is not given, and no rule
        // is applied to it.
        if (text.empty()) continue;
        const auto which = static_cast<Column>(column);
        bool taken = true;
        switch (which) {
        case Column::network:
        case Column::station:
        case Column::location:
        case Column::channel:
            // One rule at most fits the column, so taken holds the result of a single read_code
            // call.
            for (const TableCodeRule& rule : table_code_rules) {
                if (rule.column == which) taken = read_code(rule, text, line, row, error);
            }
            break;
        case Column::sampling_rate:
        case Column::elevation:
        case Column::sensitivity: taken = read_number(which, text, line, row, error); break;
        case Column::unit: taken = read_unit(text, line, row, error); break;
        // Not reached, as the loop starts at 1; the case completes the switch over Column.
        case Column::sensor_location: break;
        }
        if (!taken) return false;
    }
    // Has to wait for the end of the loop, since unit is read after sensitivity. The reverse is
    // allowed: a unit without a sensitivity passes.
    if (row.sensitivity && !row.unit) {
        return fail(error, line, "unit", "empty, where the row gives a sensitivity in counts "
                                         "per unit: name the unit (such as M/S**2)");
    }
    return true;
}

}  // namespace

// All or nothing: one bad row fails the whole table, and after a failure the table is empty, with
// no rows from before the error. A header row with no rows after it is a valid, empty table.
bool parse_station_table(std::string_view text, StationTable& table, StationTableError& error) {
    table = StationTable{};
    // Spreadsheet programs may put this mark at the start of a UTF-8 file. Left in place, it would
    // become part of the first column's name, which would then match no column.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark) {
        text.remove_prefix(byte_order_mark.size());
    }
    CsvCursor cursor{text};
    CsvRecord record;
    CsvFault fault;
    // Holds no usable values until read_columns has filled it; header_read tells when that has
    // happened.
    std::size_t index_of[column_count];
    bool header_read = false;
    std::size_t header_fields = 0;
    std::map<std::string, std::int64_t> line_of;  // each sensor location's row
    for (;;) {
        const CsvRead read = read_csv_record(cursor, record, fault);
        if (read == CsvRead::end) break;
        if (read == CsvRead::fault) {
            std::string field;
            if (fault.field) {
                field = "field " + std::to_string(*fault.field + 1);
                if (header_read) {
                    for (std::size_t column = 0; column < column_count; ++column) {
                        if (index_of[column] == *fault.field) field = column_names[column];
                    }
                }
            }
            table = StationTable{};
            return fail(error, fault.line, field, fault.reason);
        }
        // The first record is taken as the header row, and its number of fields becomes the one
        // that later rows must have.
        if (!header_read) {
            if (!read_columns(record, index_of, error)) return false;
            header_read = true;
            header_fields = record.fields.size();
            continue;
        }
        StationRow row;
        if (!read_row(record, index_of, header_fields, row, error)) {
            table = StationTable{};
            return false;
        }
        // emplace leaves an existing entry alone and returns it, so the message can name the
        // earlier line; the variable first is false then. Keys were stripped of outer blanks, so
        // "A1" and " A1" are the same location.
        const auto [earlier, first] = line_of.emplace(row.sensor_location, row.line);
        if (!first) {
            const std::string again = quoted_as_typed(row.sensor_location) +
                                      " has its row on line " + std::to_string(earlier->second) +
                                      " already";
            table = StationTable{};
            return fail(error, record.line, "sensor_location", again);
        }
        // The map has its own copy of the sensor location, so the row can be moved from here.
        table.rows.push_back(std::move(row));
    }
    if (!header_read) {
        return fail(error, 1, "",
                    "no header row: the table is empty (its first line names the columns, "
                    "sensor_location among them)");
    }
    return true;
}

// Puts the place first, as in "stations.csv:4: unit: not UTF-8 text"; an error without a field
// goes straight from the line to the reason.
std::string station_table_error_text(const std::string& file_name,
                                     const StationTableError& error) {
    const std::string place = file_name + ":" + std::to_string(error.line) + ": ";
    return error.field.empty() ? place + error.reason : place + error.field + ": " + error.reason;
}

// The pointer leads into table.rows and holds only while the table lives and its rows aren't
// changed. In a parsed table at most one row can match, as parse_station_table refuses repeated
// locations. A blank key finds nothing there, since each parsed row has a location.
const StationRow* find_station_row(const StationTable& table, std::string_view sensor_location) {
    const std::string_view key = without_blanks(sensor_location);
    for (const StationRow& row : table.rows) {
        if (row.sensor_location == key) return &row;
    }
    return nullptr;
}

// The header's text is converted first, because the table's keys are UTF-8: a raw 0xE9 would never
// equal the stored C3 A9. The converted string is a temporary, but the returned pointer refers to
// the table and outlives it.
const StationRow* find_station_row(const StationTable& table, const Header& header) {
    return find_station_row(table, utf8_from_latin1(header.sensor_location));
}

// Works on its own copy of the request. Network, station, location, nominal rate and elevation
// come from the row only where the request has none. The row's sensitivity and unit are not
// carried over.
ExportRequest with_station_row(ExportRequest request, const StationRow& row) {
    if (!request.network) request.network = row.network;
    if (!request.station) request.station = row.station;
    if (!request.location) request.location = row.location;
    if (!request.channel && row.channel) {
        // read_code lets through two or three characters, so a length other than 3 means the
        // two-character form, which goes into a separate member of the request.
        if (row.channel->size() == 3) {
            request.channel = row.channel;
        } else {
            request.band_and_instrument = row.channel;
        }
    }
    if (!request.nominal_rate) request.nominal_rate = row.sampling_rate;
    if (!request.elevation) request.elevation = row.elevation;
    return request;
}

std::string utf8_from_latin1(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        // Without the cast a byte from 0x80 up could be negative as a char, pass the test below as
        // ASCII and be copied unconverted.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Two bytes are enough for any Latin-1 character: 0xE9 gives 0xC0 | 3 = 0xC3, then
            // 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

}  // namespace kvo
