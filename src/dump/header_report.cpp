#include "header_report.h"

#include <string>

#include "number_format.h"
#include "../eventfile/header_decoders.h"

namespace kvo {
namespace {

void write_line(std::FILE* output, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), output);
    std::fputc('\n', output);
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

    write_line(output, "! KVO Ascii Event File");
    write_line(output, "Start Date: " + two_digit_text(field_value(header, start_month)) + "/" +
                           two_digit_text(field_value(header, start_day)) + "/" +
                           two_digit_text(field_value(header, start_year) % 100));
    write_line(output, "Start Time: " + clock_text(field_value(header, start_hour),
                                                   field_value(header, start_minute),
                                                   field_value(header, start_second),
                                                   field_value(header, start_tenths)));
    write_line(output, "End Time: " + clock_text(field_value(header, end_hour),
                                                 field_value(header, end_minute),
                                                 field_value(header, end_second),
                                                 field_value(header, end_tenths)));
    write_line(output, "Number of Samples: " + decimal_text(sample_count));
    // A duration under one whole second has no rate; it is shown unknown like the others.
    const std::optional<double> rate = sample_rate(header, sample_count);
    write_line(output, "SPS: " + (rate ? fixed6_text(*rate) : std::string("?")));

    const std::string comment = v3 ? decode_text(header, comment_v3) : decode_text(header, comment_v2);
    write_line(output, "Comment: " + text_or_null(comment));
    write_line(output, "A/D Converter Base: " + decimal_text(field_value(header, ad_base)));
    const std::int16_t bits = v3 ? field_value(header, ad_bits) : std::int16_t{0};
    write_line(output, "A/D Converter Bits: " + (bits != 0 ? decimal_text(bits) : std::string("?")));
    write_line(output, "Data Minimum: " + decimal_text(field_value(header, data_minimum)));
    write_line(output, "Data Maximum: " + decimal_text(field_value(header, data_maximum)));

    write_line(output, "! Sensor Information:");
    write_line(output, "Sensor Location: " + text_or_null(decode_text(header, sensor_location)));
    write_line(output, "Sensor Latitude: " +
                           fixed6_text(coordinate_to_degrees(field_value(header, sensor_latitude))));
    write_line(output, "Sensor Longitude: " +
                           fixed6_text(coordinate_to_degrees(field_value(header, sensor_longitude))));
    // The orientation byte is written as it is stored, a zero byte included.
    write_line(output, "Sensor Orientation: " +
                           std::string(1, static_cast<char>(field_value(header, sensor_orientation))));

    write_line(output, "! Event Information:");
    if (v3 && event_position_given(header)) {
        write_line(output, "Event Latitude: " +
                               fixed6_text(coordinate_to_degrees(field_value(header, event_latitude))));
        write_line(output, "Event Longitude: " +
                               fixed6_text(coordinate_to_degrees(field_value(header, event_longitude))));
    } else {
        write_line(output, "Event Latitude: ?");
        write_line(output, "Event Longitude: ?");
    }
    if (event_time_given(header)) {
        write_line(output, "Event Time: " + clock_text(field_value(header, event_hour),
                                                       field_value(header, event_minute),
                                                       field_value(header, event_second),
                                                       field_value(header, event_tenths)));
    } else {
        write_line(output, "Event Time: ?");
    }
    const std::int16_t magnitude = v3 ? field_value(header, magnitude_tenths) : std::int16_t{0};
    write_line(output, "Event Magnitude: " +
                           (magnitude != 0
                                ? decode_text(header, magnitude_type) + " " + tenths_text(magnitude)
                                : std::string("?")));
    const std::int16_t depth = v3 ? field_value(header, depth_tenths) : std::int16_t{0};
    write_line(output, "Event Depth: " + (depth != 0 ? tenths_text(depth) : std::string("?")));

    if (mode == DumpMode::both) write_line(output, "Data:");
}

}  // namespace kvo
