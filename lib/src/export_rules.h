// What the export checks share between the plan, the codes and the refusal texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <kvo/export.h>

namespace kvo {

// A code's length limits and the refusals of its checks (too_short is none where it may be
// empty).
struct CodeRule {
    const char* name;
    std::size_t shortest;
    std::size_t longest;
    std::optional<std::string> ExportRequest::*code;
    ExportRefusal character;
    ExportRefusal too_long;
    ExportRefusal too_short;
};

// In the order they are checked.
constexpr CodeRule code_rules[] = {
    {"network", 0, 2, &ExportRequest::network, ExportRefusal::network_character,
     ExportRefusal::network_too_long, ExportRefusal::none},
    {"station", 1, 5, &ExportRequest::station, ExportRefusal::station_character,
     ExportRefusal::station_too_long, ExportRefusal::station_empty},
    {"location", 0, 2, &ExportRequest::location, ExportRefusal::location_character,
     ExportRefusal::location_too_long, ExportRefusal::none},
    {"channel", 3, 3, &ExportRequest::channel, ExportRefusal::channel_character,
     ExportRefusal::channel_too_long, ExportRefusal::channel_too_short},
};

// The channel's band and instrument letters (ExportRequest::band_and_instrument), checked as
// the channel code is.
constexpr CodeRule band_and_instrument_rule{
    "channel", 2, 2, &ExportRequest::band_and_instrument, ExportRefusal::channel_character,
    ExportRefusal::channel_too_long, ExportRefusal::channel_too_short};

// None when the code is absent or keeps the rule; otherwise the rule's refusal.
ExportRefusal check_code(const CodeRule& rule, const std::optional<std::string>& code);

// export_codes of a request that check_request has passed: the defaults' refusals alone.
ExportRefusal checked_request_codes(const Header& header, const ExportRequest& request,
                                    Codes& codes);

// A-Z and 0-9, the characters of every code.
bool is_code_character(char c);

}  // namespace kvo
