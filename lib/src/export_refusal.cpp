// The sentence of each export refusal, quoting what was asked for or what the file holds.
#include <kvo/export.h>

#include "export_rules.h"

namespace kvo {
namespace {

// Pads 7 to "07" but leaves 12, 123 and -3 as they are, so a stored value out of range is shown
// unchanged.
std::string two_digits(std::int32_t value) {
    const std::string text = std::to_string(value);
    return value >= 0 && value < 10 ? "0" + text : text;
}

// The start as the file stores it: year-month-day hh:mm:ss.t; tenths outside 0 to 9 are named
// on their own, since no decimal digit shows them.
std::string start_refusal(const Header& header) {
    const Date& d = header.start_date;
    const ClockTime& t = header.start_time;
    const std::string start = std::to_string(d.year) + "-" + two_digits(d.month) + "-" +
                              two_digits(d.day) + " " + two_digits(t.hour) + ":" +
                              two_digits(t.minute) + ":" + two_digits(t.second);
    // Written after the point, tenths of 12 would read as the valid fraction .12, so they get a
    // sentence of their own.
    if (t.tenths < 0 || t.tenths > 9) {
        return "the start " + start + " is no real time: its tenths of a second are " +
               std::to_string(t.tenths) + ", not 0 to 9";
    }
    return "the start " + start + "." + std::to_string(t.tenths) + " is no real time";
}

std::string orientation_refusal(unsigned char orientation) {
    // The range starts after the space (0x20), which would be invisible between quotes: a stored
    // space is shown as (byte 32).
    const std::string shown =
        orientation >= 0x21 && orientation <= 0x7E
            ? "\"" + std::string(1, static_cast<char>(orientation)) + "\""
            : "(byte " + std::to_string(orientation) + ")";
    return "the sensor orientation " + shown +
           " is none of Z, N and E, so no channel code can be made of it; give one with -c";
}

// The rule whose check of the request gives the refusal, or else the first whose refusals
// include it; null when the refusal is none of a code's.
const CodeRule* refused_rule(ExportRefusal refusal, const ExportRequest& request) {
    // The four code rules are listed by index so that the band and instrument rule can follow
    // them; a rule added to code_rules must be added here as well.
    const CodeRule* rules[] = {&code_rules[0], &code_rules[1], &code_rules[2], &code_rules[3],
                               &band_and_instrument_rule};
    // The channel rule and the band and instrument rule share their refusals, so only checking the
    // request again tells them apart. With no channel and a band and instrument of "B", the
    // channel rule gives none and the last rule gives channel_too_short, so the sentence speaks of
    // 2 characters, not 3.
    for (const CodeRule* rule : rules) {
        if (check_code(*rule, request.*rule->code) == refusal) return rule;
    }
    // Reached when no code of this request gives the refusal, for instance when the caller passes
    // another request. The first match wins, so a channel refusal then goes to the channel rule.
    for (const CodeRule* rule : rules) {
        if (refusal == rule->character || refusal == rule->too_long ||
            refusal == rule->too_short) {
            return rule;
        }
    }
    return nullptr;
}

// The sentence of a code's refusal, or empty when the refusal is not one of a code.
std::string code_refusal(ExportRefusal refusal, const ExportRequest& request) {
    // Without this exit none would find a rule: an absent code checks as none, and the network and
    // location rules hold none as their too_short.
    if (refusal == ExportRefusal::none) return {};
    if (const CodeRule* found = refused_rule(refusal, request)) {
        const CodeRule& rule = *found;
        // The code can be absent when the rule was found by its refusal alone; it is then quoted
        // as empty text.
        const std::string code = (request.*rule.code).value_or("");
        const std::string named = std::string(rule.name) + " code " + quoted_as_typed(code);
        if (refusal == rule.character) {
            return named + " holds a character other than A-Z and 0-9";
        }
        if (refusal == rule.too_long) {
            return named + " is longer than " + std::to_string(rule.longest) + " characters";
        }
        if (refusal == rule.too_short) {
            // Equal limits mean a fixed length, as for a channel ("is not 3 characters"). The
            // station's limits are 1 and 5, so there too short can only mean empty.
            return rule.shortest == rule.longest
                       ? named + " is not " + std::to_string(rule.shortest) + " characters"
                       : named + " is empty";
        }
    }
    return {};
}

}  // namespace

// Makes stored or typed text fit for one line of a message: bytes outside printable ASCII become
// escapes, so a line break or control byte cannot disturb the output.
std::string quoted_text(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative, and the shift below would
        // give a negative index into digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            quoted += c;
        } else if (byte == '\t') {
            quoted += "\\t";
        } else if (byte == '\n') {
            quoted += "\\n";
        } else if (byte == '\r') {
            quoted += "\\r";
        } else {
            // High four bits first, then the low four: byte 0xE9 becomes \xe9.
            quoted += {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
        }
    }
    return quoted + "\"";
}

// Shortens long values in messages. Up to 23 characters are shown whole, since the three dots
// would save nothing; 24 characters become the first 20, the dots and "(24 characters)".
std::string quoted_as_typed(const std::string& value) {
    constexpr std::size_t shown = 20;
    if (value.size() <= shown + 3) return quoted_text(value);
    // The value is cut before it is quoted, so an escape such as \x00 is never split. The closing
    // quote is then dropped to let the dots stand inside the quotes.
    const std::string start = quoted_text(value.substr(0, shown));
    return start.substr(0, start.size() - 1) + "...\" (" + std::to_string(value.size()) +
           " characters)";
}

// Depends on the order of the enumerators: refusals of the request come before no_rate_zero_span,
// those that depend on the file from there on. A new refusal must be placed on the right side of
// it.
bool is_request_refusal(ExportRefusal refusal) {
    return refusal != ExportRefusal::none && refusal < ExportRefusal::no_rate_zero_span;
}

// The request and header should be those that were refused, since the sentences quote their
// values. Refusals of codes have no case of their own and are worded by code_refusal after the
// switch.
std::string refusal_text(ExportRefusal refusal, const ExportRequest& request,
                         const Header& header) {
    switch (refusal) {
    case ExportRefusal::none: return {};
    case ExportRefusal::instrument_unknown:
        return "instrument code " + quoted_as_typed(request.instrument) + " is neither N nor H";
    case ExportRefusal::nominal_rate_not_positive: {
        const ExactRate rate = request.nominal_rate.value_or(ExactRate{0, 0});
        return "the nominal rate of " + std::to_string(rate.samples) + " samples in " +
               std::to_string(rate.seconds) + " seconds is not above 0";
    }
    case ExportRefusal::record_length_invalid:
        return "record length " + std::to_string(request.mseed.record_length) +
               " is not a power of 2 from 256 to 8192";
    case ExportRefusal::encoding_unknown:
        return "encoding " + std::to_string(request.mseed.encoding) +
               " is none of 1 (16-bit integers), 10 (Steim-1) and 11 (Steim-2)";
    case ExportRefusal::no_rate_zero_span:
        return "the file gives no sampling rate: its end time is its start time (a span of "
               "0 s); give the rate with --rate";
    case ExportRefusal::no_rate_end_before_start:
        return "the file gives no sampling rate: its end time lies before its start time; give "
               "the rate with --rate";
    case ExportRefusal::start_no_real_time: return start_refusal(header);
    case ExportRefusal::no_station_to_make:
        return "the sensor location " + quoted_text(header.sensor_location) +
               " holds no letter or digit to make a station code of; give one with -t";
    case ExportRefusal::no_channel_to_make:
        return orientation_refusal(header.sensor_orientation);
    default: break;
    }
    // Empty text means that no code rule has this refusal; its number is then shown, so that a
    // refusal without a sentence still gives a message.
    const std::string text = code_refusal(refusal, request);
    return text.empty() ? "unknown export refusal " + std::to_string(static_cast<int>(refusal))
                        : text;
}

// For refusals that depend on the request alone. The sentences on the start, the station and the
// channel orientation quote the header, and would show this value-initialized one instead of the
// file's.
std::string refusal_text(ExportRefusal refusal, const ExportRequest& request) {
    static const Header no_header{};
    return refusal_text(refusal, request, no_header);
}

}  // namespace kvo
