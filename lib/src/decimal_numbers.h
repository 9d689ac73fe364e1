// Numbers as a user types them into a station table or an option: a decimal number in the
// C locale whatever the host's, a nominal rate as an exact fraction (stations.h) and a whole
// number (export.h).
#pragma once

#include <string_view>

namespace kvo {

// An optional sign, digits with an optional decimal point (12, 12.5, .5, 12.), an optional
// exponent (6.3e8, 1E-3). True with `value` filled (finite); false for any other text.
bool parse_decimal(std::string_view text, double& value);

}  // namespace kvo
