// What an event becomes in the field's formats (miniSEED, SAC): its codes, its start as a UTC
// time and its exact sampling rate, checked once for both writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <kvo/header.h>

namespace kvo {

// Samples per second as the reduced fraction samples / seconds, both positive.
struct ExactRate {
    std::int32_t samples;
    std::int32_t seconds;
};

// What the user asked for; an absent code takes its default. with_station_row (stations.h)
// fills in what a station table gives where the user gave nothing.
struct ExportRequest {
    std::optional<std::string> network;   // default XX, the code for experimental data
    std::optional<std::string> station;   // default: from the sensor location
    std::optional<std::string> location;  // default empty
    std::optional<std::string> channel;   // default: band letter, instrument, orientation
    std::string instrument = "N";         // N accelerometer, H seismometer
    // The channel's band and instrument letters, which the orientation completes (a station
    // table's channel of two letters); `channel` wins over it, it over the default.
    std::optional<std::string> band_and_instrument{};
    // The nominal rate, which wins over the rate of the recording's span.
    std::optional<ExactRate> nominal_rate{};
    // The station's elevation in metres (SAC's STEL); absent: not given.
    std::optional<double> elevation{};
};

// Why an event or a request cannot be exported: none, or the first check that failed, in the
// order the checks run. refusal_text gives each its sentence.
enum class ExportRefusal {
    none = 0,
    // A code asked for (check_request): codes are checked, never cut.
    network_character,       // a character other than A-Z and 0-9
    network_too_long,        // more than 2 characters
    station_character,
    station_too_long,        // more than 5
    station_empty,
    location_character,
    location_too_long,       // more than 2
    channel_character,
    channel_too_long,        // more than 3
    channel_too_short,       // fewer than 3
    instrument_unknown,      // neither N nor H
    nominal_rate_not_positive,  // a nominal rate of 0 samples or seconds, or fewer
    // The file (plan_export, export_codes).
    no_rate_zero_span,       // start and end are the same time, and no nominal rate is given
    no_rate_end_before_start,
    start_no_real_time,      // Header::start_utc is absent
    no_station_to_make,      // the sensor location holds no letter or digit
    no_channel_to_make,      // the sensor orientation is none of Z, N and E
    // The name this refusal had while a span under one whole second gave no rate.
    no_rate_under_a_second = no_rate_zero_span,
};

// The refusal's sentence, naming what was asked for (from `request`) or what the file holds
// (from `header`, read only for the refusals of the file); empty for none.
std::string refusal_text(ExportRefusal refusal, const ExportRequest& request,
                         const Header& header);
// The same for a refusal of check_request, which needs no header.
std::string refusal_text(ExportRefusal refusal, const ExportRequest& request);

// A value as the user typed it, in quotes, for a message; one longer than 23 characters by its
// first 20 and its length, so that a refusal stays one readable line.
std::string quoted_as_typed(const std::string& value);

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
    std::optional<double> elevation{};  // metres, as the request gives it (SAC's STEL)
};

// Whether the codes and the instrument letter asked for can be written: network up to 2,
// station 1 to 5, location up to 2, channel exactly 3 characters (its band and instrument
// letters 2), each A-Z or 0-9; N or H; a nominal rate above 0.
ExportRefusal check_request(const ExportRequest& request);

// The codes an export of this event writes: those requested, and for the others the defaults
// (network XX, the station made from the sensor location, location empty, the channel of the
// rate's band letter, the instrument letter and the orientation). Answers none with every code
// filled, or the first refusal: one of check_request (and then every code is left empty), or a
// default that cannot be made (no station or channel to make, no rate for the band letter),
// whose code is left empty while the others are still filled.
ExportRefusal export_codes(const Header& header, const ExportRequest& request, Codes& codes);

// Fills `plan` and answers none, or why the event cannot be exported, in this order: a refusal
// of check_request, no sampling rate, a start that is no real time, a default code that cannot
// be made.
ExportRefusal plan_export(const Header& header, const ExportRequest& request, ExportPlan& plan);

// The rate an export writes: the nominal rate where the request gives one, otherwise the
// sample count over the exact span from start to end, tenths included (Header::
// duration_tenths, on the start's day or the next), as a reduced fraction. Answers none, or
// nominal_rate_not_positive, no_rate_zero_span or no_rate_end_before_start (`rate` then
// untouched). For a header whose
// sample count lies from 0 to 214748364 (a decoded one holds 100 to 250000).
ExportRefusal export_rate(const Header& header, const ExportRequest& request, ExactRate& rate);

// The SEED band code for a rate (the broadband letters from 10 samples per second on: the file
// names no corner period).
char band_code(ExactRate rate);

// The station code made from a sensor location: its first five letters and digits, upper case;
// empty when it has none.
std::string station_from_location(const std::string& sensor_location);

}  // namespace kvo
