// What an event becomes in the field's formats (miniSEED, SAC): its codes, its start as a UTC
// time and its exact sampling rate, checked once for both writers, and each format described
// once (ExportFormat) with what it checks of a request and the output it makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kvo/header.h>

namespace kvo {

// Samples per second as the reduced fraction samples / seconds, both positive.
struct ExactRate {
    std::int32_t samples;
    std::int32_t seconds;
};

// The records of miniSEED, as asked for (kvo2mseed's -r and -e, write_mseed's record_length
// and encoding); the miniSEED format checks them (mseed.h). SAC writes no records.
struct MseedFormat {
    std::int32_t record_length = 4096;  // bytes: a power of 2 from 256 to 8192
    std::int32_t encoding = 11;         // 1 = 16-bit integers, 10 = Steim-1, 11 = Steim-2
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
    // Read by the miniSEED format alone.
    MseedFormat mseed{};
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
    // What the request asks of the format (ExportFormat::check): miniSEED's records.
    record_length_invalid,   // not a power of 2 from 256 to 8192
    encoding_unknown,        // none of 1, 10 and 11
    // The file (plan_export, export_codes), from here on.
    no_rate_zero_span,       // start and end are the same time, and no nominal rate is given
    no_rate_end_before_start,
    start_no_real_time,      // Header::start_utc is absent
    no_station_to_make,      // the sensor location holds no letter or digit
    no_channel_to_make,      // the sensor orientation is none of Z, N and E
    // The name this refusal had while a span under one whole second gave no rate.
    no_rate_under_a_second = no_rate_zero_span,
};

// Whether the refusal is one of the request alone (check_export_request's: a code, the
// instrument letter, the nominal rate, the records), not one of the event.
bool is_request_refusal(ExportRefusal refusal);

// The refusal's sentence, naming what was asked for (from `request`) or what the file holds
// (from `header`, read only for the refusals of the file); empty for none.
std::string refusal_text(ExportRefusal refusal, const ExportRequest& request,
                         const Header& header);
// The same for a refusal of the request (check_export_request), which needs no header.
std::string refusal_text(ExportRefusal refusal, const ExportRequest& request);

// The network code of an export that names none: XX, the code for experimental data.
constexpr char default_network[] = "XX";

// A text of the command line or of a file, in quotes, for a message: each byte outside
// printable ASCII shown as \t, \n, \r or \xHH (as Python's ascii() shows that character; a
// stored text is one character a byte), so that no text splits a message over lines or puts a
// terminal's escape sequence into it.
std::string quoted_text(const std::string& text);

// A value as the user typed it, quoted as quoted_text quotes it; one longer than 23 characters
// by its first 20 and its length, so that a refusal stays one readable line.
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
    MseedFormat mseed{};                // as the request gives it
};

// An output format, described once for the programs, the module and the fuzz target: what it
// checks of a request, and the whole output. The library describes SAC (sac.h: sac_format); the
// miniSEED writer's own library describes miniSEED (mseed.h: mseed_format), so that only what
// links libmseed has it.
struct ExportFormat {
    const char* name;  // "sac", "mseed": the module's name for it
    // The first refusal of the request's miniSEED records (record_length_invalid,
    // encoding_unknown), or none; null for a format that writes no records (SAC), and so takes
    // no record length or encoding.
    ExportRefusal (*check)(const MseedFormat& records);
    // The whole output's bytes (count > 0); empty when they cannot be made (out of memory).
    std::vector<unsigned char> (*make)(const Header& header, const ExportPlan& plan,
                                       const std::int16_t* samples, std::size_t count);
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

// Every export runs these steps in this order, each once: the request and the plan of the
// event (plan_export in the format), the samples (with none nothing is written) and the
// format's make. The programs also check the request alone before any input is opened; each
// input's plan checks it again with what that input's row of the station table adds.

// The checks of a request alone, in their order: check_request, then the format's check of
// the records asked for.
ExportRefusal check_export_request(const ExportFormat& format, const ExportRequest& request);

// Fills `plan` and answers none, or why the event cannot be exported, in this order: a refusal
// of check_request, no sampling rate, a start that is no real time, a default code that cannot
// be made.
ExportRefusal plan_export(const Header& header, const ExportRequest& request, ExportPlan& plan);

// The same in a format: a refusal of check_export_request, then those of the event.
ExportRefusal plan_export(const ExportFormat& format, const Header& header,
                          const ExportRequest& request, ExportPlan& plan);

// The plan but its codes, which needs only the rate and the start: fills the rate
// (export_rate), the start (a real time, never rolled over) and what the request gives as it is
// (the elevation, the miniSEED records), and answers none, or nominal_rate_not_positive,
// no_rate_zero_span, no_rate_end_before_start or start_no_real_time. Whether a trace can be
// made of the event at all, whatever its codes; the request's codes are not checked here.
ExportRefusal plan_rate_and_start(const Header& header, const ExportRequest& request,
                                  ExportPlan& plan);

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

// A whole decimal number as typed (-r and -e), with an optional minus sign, as int32 holds it.
enum class WholeNumber { number, not_a_number, too_large, too_small };

// Fills `value` and answers number, or why it cannot (`value` then untouched).
WholeNumber parse_whole_number(std::string_view text, std::int32_t& value);

// What is wrong with the number, to follow it in a message: "is not a whole number", "is far
// too large", "is far too small"; empty for number.
std::string whole_number_refusal(WholeNumber parsed);

// The station code made from a sensor location: its first five letters and digits, upper case;
// empty when it has none.
std::string station_from_location(const std::string& sensor_location);

}  // namespace kvo
