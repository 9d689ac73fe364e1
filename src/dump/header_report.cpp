#include "header_report.h"

#include <string>

#include "number_format.h"
#include "../eventfile/header_decoders.h"

namespace kvo {
namespace {

void add_line(std::string& report, const std::string& line) {
    report += line;
    report += '\n';
}

std::string clock_text(std::int32_t hour, std::int32_t minute, std::int32_t second,
                       std::int32_t tenths) {
    return two_digit_text(hour) + ":" + two_digit_text(minute) + ":" + two_digit_text(second) +
           "." + decimal_text(tenths);
}

std::string text_or_null(const std::string& text) {
    return text.empty() ? "null" : text;
}

bool event_position_given(const EventHeader& header) {
    const CoordinatePair latitude = field_value(header, header_field::event_latitude);
    const CoordinatePair longitude = field_value(header, header_field::event_longitude);
    return latitude.whole != 0 || latitude.thousandths != 0 || longitude.whole != 0 ||
           longitude.thousandths != 0;
}

bool event_time_given(const EventHeader& header) {
    return field_value(header, header_field::event_time_flag) != no_event_time &&
           is_version3(header) &&
           field_value(header, header_field::event_time_kind) == event_time_kind_shown;
}

}  // namespace

void write_header_report(std::FILE* output, const EventHeader& header, std::int32_t sample_count,
                         DumpMode mode) {
    using namespace header_field;
    const bool v3 = is_version3(header);
    std::string report;

    add_line(report, "! KVO Ascii Event File");
    add_line(report, "Start Date: " + two_digit_text(field_value(header, start_month)) + "/" +
                           two_digit_text(field_value(header, start_day)) + "/" +
                           two_digit_text(field_value(header, start_year) % 100));
    add_line(report, "Start Time: " + clock_text(field_value(header, start_hour),
                                                   field_value(header, start_minute),
                                                   field_value(header, start_second),
                                                   field_value(header, start_tenths)));
    add_line(report, "End Time: " + clock_text(field_value(header, end_hour),
                                                 field_value(header, end_minute),
                                                 field_value(header, end_second),
                                                 field_value(header, end_tenths)));
    add_line(report, "Number of Samples: " + decimal_text(sample_count));
    // A duration under one whole second has no rate; it is shown unknown like the others.
    const std::optional<double> rate = sample_rate(header, sample_count);
    add_line(report, "SPS: " + (rate ? fixed6_text(*rate) : std::string("?")));

    const std::string comment = v3 ? decode_text(header, comment_v3) : decode_text(header, comment_v2);
    add_line(report, "Comment: " + text_or_null(comment));
    add_line(report, "A/D Converter Base: " + decimal_text(field_value(header, ad_base)));
    const std::int16_t bits = v3 ? field_value(header, ad_bits) : std::int16_t{0};
    add_line(report, "A/D Converter Bits: " + (bits != 0 ? decimal_text(bits) : std::string("?")));
    add_line(report, "Data Minimum: " + decimal_text(field_value(header, data_minimum)));
    add_line(report, "Data Maximum: " + decimal_text(field_value(header, data_maximum)));

    add_line(report, "! Sensor Information:");
    add_line(report, "Sensor Location: " + text_or_null(decode_text(header, sensor_location)));
    add_line(report, "Sensor Latitude: " +
                           fixed6_text(coordinate_to_degrees(field_value(header, sensor_latitude))));
    add_line(report, "Sensor Longitude: " +
                           fixed6_text(coordinate_to_degrees(field_value(header, sensor_longitude))));
    // The orientation byte is written as it is stored, a zero byte included.
    add_line(report, "Sensor Orientation: " +
                           std::string(1, static_cast<char>(field_value(header, sensor_orientation))));

    add_line(report, "! Event Information:");
    if (v3 && event_position_given(header)) {
        add_line(report, "Event Latitude: " +
                               fixed6_text(coordinate_to_degrees(field_value(header, event_latitude))));
        add_line(report, "Event Longitude: " +
                               fixed6_text(coordinate_to_degrees(field_value(header, event_longitude))));
    } else {
        add_line(report, "Event Latitude: ?");
        add_line(report, "Event Longitude: ?");
    }
    if (event_time_given(header)) {
        add_line(report, "Event Time: " + clock_text(field_value(header, event_hour),
                                                       field_value(header, event_minute),
                                                       field_value(header, event_second),
                                                       field_value(header, event_tenths)));
    } else {
        add_line(report, "Event Time: ?");
    }
    const std::int16_t magnitude = v3 ? field_value(header, magnitude_tenths) : std::int16_t{0};
    add_line(report, "Event Magnitude: " +
                           (magnitude != 0
                                ? decode_text(header, magnitude_type) + " " + tenths_text(magnitude)
                                : std::string("?")));
    const std::int16_t depth = v3 ? field_value(header, depth_tenths) : std::int16_t{0};
    add_line(report, "Event Depth: " + (depth != 0 ? tenths_text(depth) : std::string("?")));

    if (mode == DumpMode::both) add_line(report, "Data:");
    std::fwrite(report.data(), 1, report.size(), output);
}

}  // namespace kvo
