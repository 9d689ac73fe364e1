/*
 * Holds the texts that tests expect from the program: two complete header reports, the usage
 * message, and sample listings built from vectors of values. The reports are fixed literals, while
 * the listings come from sample_lines, so one function sets the line format for whatever samples a
 * test chooses. In the version 2 report the event fields and the converter bits are question
 * marks, but the converter base is -1 and the data limits are 0.
 */
#include "test_files.h"


namespace kvo::testing {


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

// The last line ends with a newline too: -1 and 0 give "-1\n0\n", and an empty vector gives an
// empty text.
std::string sample_lines(const std::vector<std::int16_t>& samples) {
    std::string text;
    for (const std::int16_t sample : samples) text += std::to_string(sample) + "\n";
    return text;
}

// The count of 100 and the start at -50 agree with the sample count and data minimum in
// full_v3_report.
std::string counting_samples_text() { return sample_lines(eventgen::ramp(100, -50)); }

// The leading empty line and the tab after the colon are part of the text, so an exact comparison
// depends on them.
const char* const usage_text =
    "\nUsage:\tkvo2ascii [ /d /h /? ] InputFile [ OutputFile ]\n"
    "   Dumps KVO event file header and / or data to a file or screen.\n"
    "     InputFile: Input file name.\n"
    "     OutputFile: Output file name. If not used, send data to the screen\n"
    "     Optional: /d = Dump data only  /h = Dump header only  /? = Display Usage\n"
    "     If /d or /h is not used both header and data will be dumped.\n";

}  // namespace kvo::testing
