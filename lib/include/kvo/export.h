// What an event becomes in the field's formats (miniSEED, SAC): its codes, its start as a UTC
// time and its exact sampling rate, checked once for both writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <kvo/header.h>

namespace kvo {

// What the user asked for; an absent code takes its default.
struct ExportRequest {
    std::optional<std::string> network;   // default XX, the code for experimental data
    std::optional<std::string> station;   // default: from the sensor location
    std::optional<std::string> location;  // default empty
    std::optional<std::string> channel;   // default: band letter, instrument, orientation
    char instrument = 'N';                // N accelerometer, H seismometer
};

// The start as a real UTC time (the file names no time zone).
struct UtcTime {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t day_of_year;  // 1..366
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
    std::int32_t tenths;
};

// Samples per second as the reduced fraction samples / seconds, both positive.
struct ExactRate {
    std::int32_t samples;
    std::int32_t seconds;
};

// The codes that name an exported trace (SEED's network, station, location and channel).
struct Codes {
    std::string network;
    std::string station;
    std::string location;
    std::string channel;
};

struct ExportPlan {
    Codes codes;
    UtcTime start;
    ExactRate rate;
    // Empty, or one line for standard error on a default the user may want to know about.
    std::string note;
};

// The refusal message for codes or an instrument letter that cannot be written, or empty when
// the request is fine. Codes are never cut: network up to 2, station up to 5, location up to 2,
// channel exactly 3 characters, each A-Z or 0-9.
std::string check_request(const ExportRequest& request);

// The codes an export of this event writes: those requested, and for the others the defaults
// (network XX, the station made from the sensor location, location empty, the channel of the
// rate's band letter, the instrument letter and the orientation). Returns an empty string with
// every code filled, or the first refusal: a requested code of check_request (and then every
// code is left empty), or a default that cannot be made (no letter or digit in the sensor
// location, an orientation other than Z, N and E, no rate for the band letter), whose code is
// left empty while the others are still filled.
std::string export_codes(const Header& header, const ExportRequest& request, Codes& codes);

// Fills `plan` and returns an empty string, or returns why the event cannot be exported (no
// sampling rate, a start that is no real time, a default that cannot be made, a code of
// check_request).
std::string plan_export(const Header& header, const ExportRequest& request, ExportPlan& plan);

// The SEED band code for a rate (the broadband letters from 10 samples per second on: the file
// names no corner period).
char band_code(ExactRate rate);

// The station code made from a sensor location: its first five letters and digits, upper case;
// empty when it has none.
std::string station_from_location(const std::string& sensor_location);

}  // namespace kvo
