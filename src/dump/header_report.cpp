#include "header_report.h"

#include "number_format.h"
#include "header_decoders.h"

namespace kvo {
namespace {

using namespace header_field;

void add_line(std::string& report, const char* label, const std::string& value) {
    report += label;
    report += value;
    report += '\n';
}

// The value of a line that the file may leave unknown, shown then as "?".
std::string known_or_unknown(bool known, const std::string& value) {
    return known ? value : "?";
}

// A version 3 field, or 0 ("not given") in a version 2 header, whose bytes there are comment.
std::int16_t version3_value(const EventHeader& header, Int16Field field) {
    return is_version3(header) ? field_value(header, field) : std::int16_t{0};
}

std::string text_or_null(const std::string& text) {
    return text.empty() ? "null" : text;
}

std::string clock_text(std::int32_t hour, std::int32_t minute, std::int32_t second,
                       std::int32_t tenths) {
    return two_digit_text(hour) + ":" + two_digit_text(minute) + ":" + two_digit_text(second) +
           "." + decimal_text(tenths);
}

void add_recording_section(std::string& report, const EventHeader& header,
                           std::int32_t sample_count) {
    report += "! KVO Ascii Event File\n";
    add_line(report, "Start Date: ",
             two_digit_text(field_value(header, start_month)) + "/" +
                 two_digit_text(field_value(header, start_day)) + "/" +
                 two_digit_text(field_value(header, start_year) % 100));
    add_line(report, "Start Time: ",
             clock_text(field_value(header, start_hour), field_value(header, start_minute),
                        field_value(header, start_second), field_value(header, start_tenths)));
    add_line(report, "End Time: ",
             clock_text(field_value(header, end_hour), field_value(header, end_minute),
                        field_value(header, end_second), field_value(header, end_tenths)));
    add_line(report, "Number of Samples: ", decimal_text(sample_count));
    // A duration under one whole second has no rate; it is shown unknown like the others.
    const std::optional<double> rate = sample_rate(header, sample_count);
    add_line(report, "SPS: ", rate ? fixed6_text(*rate) : std::string("?"));
    add_line(report, "Comment: ",
             text_or_null(is_version3(header) ? decode_text(header, comment_v3)
                                              : decode_text(header, comment_v2)));
    add_line(report, "A/D Converter Base: ", decimal_text(field_value(header, ad_base)));
    const std::int16_t bits = version3_value(header, ad_bits);
    add_line(report, "A/D Converter Bits: ", known_or_unknown(bits != 0, decimal_text(bits)));
    add_line(report, "Data Minimum: ", decimal_text(field_value(header, data_minimum)));
    add_line(report, "Data Maximum: ", decimal_text(field_value(header, data_maximum)));
}

void add_sensor_section(std::string& report, const EventHeader& header) {
    report += "! Sensor Information:\n";
    add_line(report, "Sensor Location: ", text_or_null(decode_text(header, sensor_location)));
    add_line(report, "Sensor Latitude: ",
             fixed6_text(coordinate_to_degrees(field_value(header, sensor_latitude))));
    add_line(report, "Sensor Longitude: ",
             fixed6_text(coordinate_to_degrees(field_value(header, sensor_longitude))));
    // The orientation byte is written as it is stored, a zero byte included.
    add_line(report, "Sensor Orientation: ",
             std::string(1, static_cast<char>(field_value(header, sensor_orientation))));
}

void add_event_section(std::string& report, const EventHeader& header) {
    report += "! Event Information:\n";
    const CoordinatePair latitude = field_value(header, event_latitude);
    const CoordinatePair longitude = field_value(header, event_longitude);
    const bool position_given = is_version3(header) &&
                                (latitude.whole != 0 || latitude.thousandths != 0 ||
                                 longitude.whole != 0 || longitude.thousandths != 0);
    add_line(report, "Event Latitude: ",
             known_or_unknown(position_given, fixed6_text(coordinate_to_degrees(latitude))));
    add_line(report, "Event Longitude: ",
             known_or_unknown(position_given, fixed6_text(coordinate_to_degrees(longitude))));
    const bool time_given = is_version3(header) &&
                            field_value(header, event_time_flag) != no_event_time &&
                            field_value(header, event_time_kind) == event_time_kind_shown;
    add_line(report, "Event Time: ",
             known_or_unknown(time_given, clock_text(field_value(header, event_hour),
                                                     field_value(header, event_minute),
                                                     field_value(header, event_second),
                                                     field_value(header, event_tenths))));
    const std::int16_t magnitude = version3_value(header, magnitude_tenths);
    add_line(report, "Event Magnitude: ",
             known_or_unknown(magnitude != 0,
                              decode_text(header, magnitude_type) + " " + tenths_text(magnitude)));
    const std::int16_t depth = version3_value(header, depth_tenths);
    add_line(report, "Event Depth: ", known_or_unknown(depth != 0, tenths_text(depth)));
}

}  // namespace

void write_header_report(std::string& report, const EventHeader& header,
                         std::int32_t sample_count) {
    add_recording_section(report, header, sample_count);
    add_sensor_section(report, header);
    add_event_section(report, header);
}

}  // namespace kvo
