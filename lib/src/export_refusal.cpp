// The sentence of each export refusal, quoting what was asked for or what the file holds.
#include <kvo/export.h>

#include "export_rules.h"

namespace kvo {
namespace {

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
    if (t.tenths < 0 || t.tenths > 9) {
        return "the start " + start + " is no real time: its tenths of a second are " +
               std::to_string(t.tenths) + ", not 0 to 9";
    }
    return "the start " + start + "." + std::to_string(t.tenths) + " is no real time";
}

std::string orientation_refusal(unsigned char orientation) {
    const std::string shown =
        orientation >= 0x21 && orientation <= 0x7E
            ? "\"" + std::string(1, static_cast<char>(orientation)) + "\""
            : "(byte " + std::to_string(orientation) + ")";
    return "the sensor orientation " + shown +
           " is none of Z, N and E, so no channel code can be made of it; give one with -c";
}

// The sentence of a code's refusal, or empty when the refusal is not one of a code.
std::string code_refusal(ExportRefusal refusal, const ExportRequest& request) {
    for (const CodeRule& rule : code_rules) {
        const std::string code = (request.*rule.code).value_or("");
        const std::string named = std::string(rule.name) + " code " + quoted_as_typed(code);
        if (refusal == rule.character) {
            return named + " holds a character other than A-Z and 0-9";
        }
        if (refusal == rule.too_long) {
            return named + " is longer than " + std::to_string(rule.longest) + " characters";
        }
        if (refusal == rule.too_short) {
            return rule.shortest == rule.longest
                       ? named + " is not " + std::to_string(rule.shortest) + " characters"
                       : named + " is empty";
        }
    }
    return {};
}

}  // namespace

std::string quoted_text(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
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
            quoted += {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
        }
    }
    return quoted + "\"";
}

std::string quoted_as_typed(const std::string& value) {
    constexpr std::size_t shown = 20;
    if (value.size() <= shown + 3) return quoted_text(value);
    const std::string start = quoted_text(value.substr(0, shown));
    return start.substr(0, start.size() - 1) + "...\" (" + std::to_string(value.size()) +
           " characters)";
}

std::string refusal_text(ExportRefusal refusal, const ExportRequest& request,
                         const Header& header) {
    switch (refusal) {
    case ExportRefusal::none: return {};
    case ExportRefusal::instrument_unknown:
        return "instrument code " + quoted_as_typed(request.instrument) + " is neither N nor H";
    case ExportRefusal::no_rate_under_a_second:
        return "the file gives no sampling rate (SPS: ?): it lasts less than one whole second";
    case ExportRefusal::no_rate_end_before_start:
        return "the file gives no sampling rate: its end time lies before its start time";
    case ExportRefusal::start_no_real_time: return start_refusal(header);
    case ExportRefusal::no_station_to_make:
        return "the sensor location " + quoted_text(header.sensor_location) +
               " holds no letter or digit to make a station code of; give one with -t";
    case ExportRefusal::no_channel_to_make:
        return orientation_refusal(header.sensor_orientation);
    default: break;
    }
    const std::string text = code_refusal(refusal, request);
    return text.empty() ? "unknown export refusal " + std::to_string(static_cast<int>(refusal))
                        : text;
}

std::string refusal_text(ExportRefusal refusal, const ExportRequest& request) {
    static const Header no_header{};
    return refusal_text(refusal, request, no_header);
}

}  // namespace kvo
