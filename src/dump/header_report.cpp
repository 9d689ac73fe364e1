/*
 * Turns a decoded header into labelled text lines, appended to a string the caller owns. Three
 * section helpers run in a fixed order, and each hands its label and formatted value to one line
 * writer. Values the header may lack pass through a shared fallback, while the rest are formatted
 * directly. Nothing is written to a stream here, and text already in the string stays in front.
 */
#include "dump/header_report.h"

#include "dump/number_format.h"

namespace kvo {
namespace {

// The label brings its own colon and blank; only the newline is added here.
void add_line(std::string& report, const char* label, const std::string& value) {
    report += label;
    report += value;
    report += '\n';
}

// The text of a value the file may leave unknown, shown then as "?".
template <typename T, typename Format>
std::string known_or_unknown(const std::optional<T>& value, Format format) {
    // The formatter runs only when a value is present, so it never has to handle a missing one.
    return value ? format(*value) : std::string("?");
}

// A stored text that reads "null" looks the same in the report as an empty one.
std::string text_or_null(const std::string& text) {
    return text.empty() ? "null" : text;
}

// Hour 9, minute 5, second 3 and tenths 7 give "09:05:03.7"; the tenths get no padding.
std::string clock_text(const ClockTime& time) {
    return two_digit_text(time.hour) + ":" + two_digit_text(time.minute) + ":" +
           two_digit_text(time.second) + "." + decimal_text(time.tenths);
}

std::string int16_text(std::int16_t value) { return decimal_text(value); }

void add_recording_section(std::string& report, const Header& header) {
    report += "! KVO Ascii Event File\n";
    const Date& date = header.start_date;
    // The order is month, day, year, and the year keeps its last two digits: 2005 % 100 is 5,
    // shown as "05".
    add_line(report, "Start Date: ",
             two_digit_text(date.month) + "/" + two_digit_text(date.day) + "/" +
                 two_digit_text(date.year % 100));
    add_line(report, "Start Time: ", clock_text(header.start_time));
    add_line(report, "End Time: ", clock_text(header.end_time));
    add_line(report, "Number of Samples: ", decimal_text(header.sample_count));
    // A duration under one whole second has no rate; it is shown unknown like the others.
    add_line(report, "SPS: ", known_or_unknown(header.sampling_rate, fixed6_text));
    add_line(report, "Comment: ", text_or_null(header.comment));
    add_line(report, "A/D Converter Base: ", decimal_text(header.ad_base));
    add_line(report, "A/D Converter Bits: ", known_or_unknown(header.ad_bits, int16_text));
    add_line(report, "Data Minimum: ", decimal_text(header.data_minimum));
    add_line(report, "Data Maximum: ", decimal_text(header.data_maximum));
}

void add_sensor_section(std::string& report, const Header& header) {
    report += "! Sensor Information:\n";
    add_line(report, "Sensor Location: ", text_or_null(header.sensor_location));
    add_line(report, "Sensor Latitude: ", fixed6_text(header.sensor_latitude));
    add_line(report, "Sensor Longitude: ", fixed6_text(header.sensor_longitude));
    // The orientation byte is written as it is stored, a zero byte included.
    add_line(report, "Sensor Orientation: ",
             std::string(1, static_cast<char>(header.sensor_orientation)));
}

void add_event_section(std::string& report, const Header& header) {
    report += "! Event Information:\n";
    add_line(report, "Event Latitude: ", known_or_unknown(header.event_latitude, fixed6_text));
    add_line(report, "Event Longitude: ", known_or_unknown(header.event_longitude, fixed6_text));
    add_line(report, "Event Time: ", known_or_unknown(header.event_time, clock_text));
    // The type and a blank come before the value even when the type is empty.
    add_line(report, "Event Magnitude: ",
             known_or_unknown(header.magnitude_tenths, [&header](std::int16_t tenths) {
                 // Type "ML" with 45 tenths gives "ML 4.5"; an unknown magnitude shows "?" alone,
                 // without its type.
                 return header.magnitude_type + " " + tenths_text(tenths);
             }));
    add_line(report, "Event Depth: ", known_or_unknown(header.depth_tenths, tenths_text));
}

}  // namespace

// The sections add 11, 5 and 6 lines, titles included, which make up the promised 22.
void write_header_report(std::string& report, const Header& header) {
    add_recording_section(report, header);
    add_sensor_section(report, header);
    add_event_section(report, header);
}

}  // namespace kvo
