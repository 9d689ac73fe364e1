#include "test_files.h"

#include <vector>

namespace kvo::testing {
namespace {

std::vector<std::int16_t> counting_samples() {
    std::vector<std::int16_t> samples;
    for (int i = -50; i < 50; ++i) samples.push_back(static_cast<std::int16_t>(i));
    return samples;
}

}  // namespace

eventgen::EventImage full_v3_event() {
    using namespace header_field;
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    eventgen::set_samples(image, counting_samples());
    eventgen::put(image, start_year, 1999);
    eventgen::put(image, start_month, 12);
    eventgen::put(image, start_day, 31);
    eventgen::put(image, start_hour, 23);
    eventgen::put(image, start_minute, 59);
    eventgen::put(image, start_second, 50);
    eventgen::put(image, start_tenths, 5);
    eventgen::put(image, end_hour, 0);
    eventgen::put(image, end_minute, 0);
    eventgen::put(image, end_second, 10);
    eventgen::put(image, end_tenths, 7);
    eventgen::put(image, ad_base, 2048);
    eventgen::put(image, ad_bits, 12);
    eventgen::put(image, data_minimum, -50);
    eventgen::put(image, data_maximum, 49);
    eventgen::put(image, sensor_orientation, 'N');
    eventgen::put(image, sensor_latitude, {37, 456});
    eventgen::put(image, sensor_longitude, {-122, 250});
    eventgen::put(image, sensor_location, "Station 7  ");
    eventgen::put(image, comment_v3, "Aftershock, clear P onset");
    eventgen::put(image, event_time_flag, 0);
    eventgen::put(image, event_time_kind, 'U');
    eventgen::put(image, event_hour, 23);
    eventgen::put(image, event_minute, 59);
    eventgen::put(image, event_second, 55);
    eventgen::put(image, event_tenths, 2);
    eventgen::put(image, magnitude_type, "Mw");
    eventgen::put(image, magnitude_tenths, 45);
    eventgen::put(image, depth_tenths, 120);
    eventgen::put(image, event_latitude, {0, -500});
    eventgen::put(image, event_longitude, {37, -456});
    return image;
}

// Start 23:59:50.5, end 00:00:10.7: 20.2 s across midnight, 20 whole seconds, 5 per second.
const char* const full_v3_report =
    "! KVO Ascii Event File\n"
    "Start Date: 12/31/99\n"
    "Start Time: 23:59:50.5\n"
    "End Time: 00:00:10.7\n"
    "Number of Samples: 100\n"
    "SPS: 5.000000\n"
    "Comment: Aftershock, clear P onset\n"
    "A/D Converter Base: 2048\n"
    "A/D Converter Bits: 12\n"
    "Data Minimum: -50\n"
    "Data Maximum: 49\n"
    "! Sensor Information:\n"
    "Sensor Location: Station 7\n"
    "Sensor Latitude: 37.456000\n"
    "Sensor Longitude: -122.250000\n"
    "Sensor Orientation: N\n"
    "! Event Information:\n"
    "Event Latitude: -0.500000\n"
    "Event Longitude: 36.544000\n"
    "Event Time: 23:59:55.2\n"
    "Event Magnitude: Mw 4.5\n"
    "Event Depth: 12.0\n";

eventgen::EventImage plain_v2_event() {
    using namespace header_field;
    eventgen::EventImage image = eventgen::valid_event(2, 100);
    eventgen::set_samples(image, counting_samples());
    eventgen::put(image, start_year, 2005);
    eventgen::put(image, start_month, 3);
    eventgen::put(image, start_day, 4);
    eventgen::put(image, start_hour, 8);
    eventgen::put(image, start_minute, 5);
    eventgen::put(image, start_second, 0);
    eventgen::put(image, end_hour, 8);
    eventgen::put(image, end_minute, 5);
    eventgen::put(image, end_second, 8);
    eventgen::put(image, ad_base, -1);
    eventgen::put(image, sensor_orientation, 'Z');
    eventgen::put(image, sensor_latitude, {-33, 5});
    eventgen::put(image, sensor_longitude, {151, 209});
    eventgen::put(image, sensor_location, "Vault B");
    eventgen::put(image, comment_v2, "Old recorder, version 2");
    // Bytes that are version 3 fields elsewhere must not show in a version 2 report.
    eventgen::put(image, event_time_flag, 0);
    eventgen::put(image, event_minute, 1);
    return image;
}

// 100 samples over 8 whole seconds: 12.5 per second.
const char* const plain_v2_report =
    "! KVO Ascii Event File\n"
    "Start Date: 03/04/05\n"
    "Start Time: 08:05:00.0\n"
    "End Time: 08:05:08.0\n"
    "Number of Samples: 100\n"
    "SPS: 12.500000\n"
    "Comment: Old recorder, version 2\n"
    "A/D Converter Base: -1\n"
    "A/D Converter Bits: ?\n"
    "Data Minimum: 0\n"
    "Data Maximum: 0\n"
    "! Sensor Information:\n"
    "Sensor Location: Vault B\n"
    "Sensor Latitude: -33.005000\n"
    "Sensor Longitude: 151.209000\n"
    "Sensor Orientation: Z\n"
    "! Event Information:\n"
    "Event Latitude: ?\n"
    "Event Longitude: ?\n"
    "Event Time: ?\n"
    "Event Magnitude: ?\n"
    "Event Depth: ?\n";

std::string counting_samples_text() {
    std::string text;
    for (int i = -50; i < 50; ++i) text += std::to_string(i) + "\n";
    return text;
}

const char* const usage_text =
    "\nUsage:\tkvo2ascii [ /d /h /? ] InputFile [ OutputFile ]\n"
    "   Dumps KVO event file header and / or data to a file or screen.\n"
    "     InputFile: Input file name.\n"
    "     OutputFile: Output file name. If not used, send data to the screen\n"
    "     Optional: /d = Dump data only  /h = Dump header only  /? = Display Usage\n"
    "     If /d or /h is not used both header and data will be dumped.\n";

}  // namespace kvo::testing
