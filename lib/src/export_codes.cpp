// The codes of an export: those asked for, checked, and the defaults made from the header.
#include <kvo/export.h>

#include "export_rules.h"

namespace kvo {

bool is_code_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// An absent code passes. Characters are judged before length, so a code that is both too long and
// wrongly lettered is refused for its characters; an empty one goes straight to the length tests.
ExportRefusal check_code(const CodeRule& rule, const std::optional<std::string>& code) {
    if (!code) return ExportRefusal::none;
    for (const char c : *code) {
        if (!is_code_character(c)) return rule.character;
    }
    if (code->size() > rule.longest) return rule.too_long;
    if (code->size() < rule.shortest) return rule.too_short;
    return ExportRefusal::none;
}

namespace {

// A NUL stands for an orientation that gives no channel letter, and the caller must test for it.
char component_letter(unsigned char orientation) {
    return orientation == 'Z' || orientation == 'N' || orientation == 'E'
               ? static_cast<char>(orientation) : '\0';
}

}  // namespace

ExportRefusal check_request(const ExportRequest& request) {
    for (const CodeRule& rule : code_rules) {
        const ExportRefusal refusal = check_code(rule, request.*rule.code);
        if (refusal != ExportRefusal::none) return refusal;
    }
    const ExportRefusal stem_refusal =
        check_code(band_and_instrument_rule, request.band_and_instrument);
    if (stem_refusal != ExportRefusal::none) return stem_refusal;
    if (request.instrument != "N" && request.instrument != "H") {
        return ExportRefusal::instrument_unknown;
    }
    if (request.nominal_rate &&
        (request.nominal_rate->samples <= 0 || request.nominal_rate->seconds <= 0)) {
        return ExportRefusal::nominal_rate_not_positive;
    }
    return ExportRefusal::none;
}

// Compares samples with multiples of seconds, so no division rounds a rate that lies on a bound;
// this needs seconds above 0. 100 samples in 1 second reach 80 * 1 and give H.
char band_code(ExactRate rate) {
    const std::int64_t s = rate.samples;
    const std::int64_t d = rate.seconds;
    // Rates from 10 per second on, in their bands' lower bounds.
    if (s >= 5000 * d) return 'J';
    if (s >= 1000 * d) return 'F';
    if (s >= 250 * d) return 'C';
    if (s >= 80 * d) return 'H';
    if (s >= 10 * d) return 'B';
    if (s > d) return 'M';
    // About 1, 0.1, 0.01 and 0.001 per second: each takes the rates within a factor of the
    // square root of 10 around it (compared squared, so exactly).
    if (10 * s * s >= d * d) return 'L';
    // 1 sample in 4 seconds fails the test above (10 < 16) and gives V here (1000 >= 16).
    if (1000 * s * s >= d * d) return 'V';
    if (100000 * s * s >= d * d) return 'U';
    // From here on the bounds are plain powers of ten, not squared: 1 sample in 500 seconds gives
    // W.
    if (1000 * s >= d) return 'W';
    if (10000 * s >= d) return 'R';
    if (100000 * s >= d) return 'P';
    if (1000000 * s >= d) return 'T';
    return 'Q';
}

std::string station_from_location(const std::string& sensor_location) {
    // Relies on the station's rule being the second in code_rules; reordering that table would
    // change the limit used here.
    constexpr std::size_t longest = code_rules[1].longest;
    std::string station;
    for (const char c : sensor_location) {
        if (station.size() == longest) break;
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        // Other characters are dropped, not replaced: with a limit of 5, Kobe-12a gives KOBE1. The
        // result may be empty, which checked_request_codes refuses.
        if (is_code_character(upper)) station += upper;
    }
    return station;
}

ExportRefusal export_codes(const Header& header, const ExportRequest& request, Codes& codes) {
    codes = Codes{};
    const ExportRefusal request_refusal = check_request(request);
    if (request_refusal != ExportRefusal::none) return request_refusal;
    return checked_request_codes(header, request, codes);
}

// Does not check the request's codes, instrument or nominal rate again, so check_request must have
// passed it.
ExportRefusal checked_request_codes(const Header& header, const ExportRequest& request,
                                    Codes& codes) {
    codes = Codes{};
    codes.network = request.network.value_or(default_network);
    codes.location = request.location.value_or("");
    // Held back rather than returned, so that the channel is still made when the station cannot
    // be; of two refusals the station's wins.
    ExportRefusal refusal = ExportRefusal::none;
    if (request.station) {
        codes.station = *request.station;
    } else {
        codes.station = station_from_location(header.sensor_location);
        if (codes.station.empty()) refusal = ExportRefusal::no_station_to_make;
    }
    if (request.channel) {
        codes.channel = *request.channel;
        return refusal;
    }
    const char component = component_letter(header.sensor_orientation);
    if (component == '\0') {
        return refusal != ExportRefusal::none ? refusal : ExportRefusal::no_channel_to_make;
    }
    // The two letters need no rate, so an unusable rate cannot refuse this request: HN with Z
    // gives HNZ.
    if (request.band_and_instrument) {
        codes.channel = *request.band_and_instrument + component;
        return refusal;
    }
    ExactRate rate{};
    const ExportRefusal rate_refusal = export_rate(header, request, rate);
    if (rate_refusal == ExportRefusal::none) {
        codes.channel = std::string{band_code(rate), request.instrument[0], component};
    }
    return refusal != ExportRefusal::none ? refusal : rate_refusal;
}

}  // namespace kvo
