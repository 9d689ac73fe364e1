#include <kvo/export.h>

#include <cstddef>
#include <numeric>

namespace kvo {
namespace {

bool is_code_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct CodeRule {
    const char* name;
    std::size_t shortest;
    std::size_t longest;
};

constexpr CodeRule network_rule{"network", 0, 2};
constexpr CodeRule station_rule{"station", 1, 5};
constexpr CodeRule location_rule{"location", 0, 2};
constexpr CodeRule channel_rule{"channel", 3, 3};

std::string check_code(const CodeRule& rule, const std::optional<std::string>& code) {
    if (!code) return {};
    const std::string quoted = std::string(rule.name) + " code \"" + *code + "\"";
    for (const char c : *code) {
        if (!is_code_character(c)) return quoted + " holds a character other than A-Z and 0-9";
    }
    if (code->size() > rule.longest) {
        return quoted + " is longer than " + std::to_string(rule.longest) + " characters";
    }
    if (code->size() < rule.shortest) {
        return rule.shortest == rule.longest
                   ? quoted + " is not " + std::to_string(rule.shortest) + " characters"
                   : quoted + " is empty";
    }
    return {};
}

bool is_leap_year(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t days_in_month(std::int32_t year, std::int32_t month) {
    static constexpr std::int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

std::string two_digits(std::int32_t value) {
    const std::string text = std::to_string(value);
    return value >= 0 && value < 10 ? "0" + text : text;
}

// The start as the file stores it, for messages: year-month-day hh:mm:ss.t.
std::string stored_start_text(const Header& header) {
    const Date& d = header.start_date;
    const ClockTime& t = header.start_time;
    return std::to_string(d.year) + "-" + two_digits(d.month) + "-" + two_digits(d.day) + " " +
           two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second) + "." +
           std::to_string(t.tenths);
}

// The start as a real time, never rolled over: 10:00:60 is refused, not read as 10:01:00.
std::string check_start(const Header& header, UtcTime& start) {
    const Date& d = header.start_date;
    const ClockTime& t = header.start_time;
    const bool real_date = d.month >= 1 && d.month <= 12 && d.day >= 1 &&
                           d.day <= days_in_month(d.year, d.month);
    const bool real_time = t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
                           t.second >= 0 && t.second <= 59 && t.tenths >= 0 && t.tenths <= 9;
    if (!real_date || !real_time) {
        return "the start " + stored_start_text(header) + " is no real time";
    }
    std::int32_t day_of_year = d.day;
    for (std::int32_t month = 1; month < d.month; ++month) {
        day_of_year += days_in_month(d.year, month);
    }
    start = UtcTime{d.year, d.month, d.day, day_of_year, t.hour, t.minute, t.second, t.tenths};
    return {};
}

std::string check_rate(const Header& header, ExactRate& rate) {
    if (header.duration_seconds == 0) {
        return "the file gives no sampling rate (SPS: ?): it lasts less than one whole second";
    }
    if (header.duration_seconds < 0) {
        return "the file gives no sampling rate: its end time lies before its start time";
    }
    const std::int32_t common = std::gcd(header.sample_count, header.duration_seconds);
    rate = ExactRate{header.sample_count / common, header.duration_seconds / common};
    return {};
}

char component_letter(unsigned char orientation) {
    return orientation == 'Z' || orientation == 'N' || orientation == 'E'
               ? static_cast<char>(orientation) : '\0';
}

}  // namespace

std::string check_request(const ExportRequest& request) {
    for (const auto& [rule, code] :
         {std::pair{network_rule, &request.network}, std::pair{station_rule, &request.station},
          std::pair{location_rule, &request.location}, std::pair{channel_rule, &request.channel}}) {
        std::string refusal = check_code(rule, *code);
        if (!refusal.empty()) return refusal;
    }
    if (request.instrument != 'N' && request.instrument != 'H') {
        return std::string("instrument code \"") + request.instrument + "\" is neither N nor H";
    }
    return {};
}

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
    if (1000 * s * s >= d * d) return 'V';
    if (100000 * s * s >= d * d) return 'U';
    if (1000 * s >= d) return 'W';
    if (10000 * s >= d) return 'R';
    if (100000 * s >= d) return 'P';
    if (1000000 * s >= d) return 'T';
    return 'Q';
}

std::string station_from_location(const std::string& sensor_location) {
    std::string station;
    for (const char c : sensor_location) {
        if (station.size() == station_rule.longest) break;
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (is_code_character(upper)) station += upper;
    }
    return station;
}

std::string export_codes(const Header& header, const ExportRequest& request, Codes& codes) {
    codes = Codes{};
    std::string refusal = check_request(request);
    if (!refusal.empty()) return refusal;
    codes.network = request.network.value_or("XX");
    codes.location = request.location.value_or("");
    if (request.station) {
        codes.station = *request.station;
    } else {
        codes.station = station_from_location(header.sensor_location);
        if (codes.station.empty()) {
            refusal = "the sensor location \"" + header.sensor_location +
                      "\" holds no letter or digit to make a station code of; give one with -t";
        }
    }
    if (request.channel) {
        codes.channel = *request.channel;
        return refusal;
    }
    const char component = component_letter(header.sensor_orientation);
    ExactRate rate{};
    std::string channel_refusal = check_rate(header, rate);
    if (component == '\0') {
        const unsigned char o = header.sensor_orientation;
        const std::string shown = o >= 0x21 && o <= 0x7E
                                      ? "\"" + std::string(1, static_cast<char>(o)) + "\""
                                      : "(byte " + std::to_string(o) + ")";
        channel_refusal = "the sensor orientation " + shown +
                          " is none of Z, N and E, so no channel code can be made of it; give "
                          "one with -c";
    }
    if (channel_refusal.empty()) {
        codes.channel = std::string{band_code(rate), request.instrument, component};
    }
    return refusal.empty() ? channel_refusal : refusal;
}

std::string plan_export(const Header& header, const ExportRequest& request, ExportPlan& plan) {
    std::string refusal = check_request(request);
    if (refusal.empty()) refusal = check_rate(header, plan.rate);
    if (refusal.empty()) refusal = check_start(header, plan.start);
    if (refusal.empty()) refusal = export_codes(header, request, plan.codes);
    if (!refusal.empty()) return refusal;
    plan.note.clear();
    if (!request.station) {
        plan.note = "station code " + plan.codes.station + " made from the sensor location \"" +
                    header.sensor_location + "\" (-t gives another)";
    }
    return {};
}

}  // namespace kvo
