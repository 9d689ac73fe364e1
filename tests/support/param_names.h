// Shows a table row by the name it carries, in test output, instead of its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kvo::testing {

// A gtest test-name suffix from a row's index and its description (letters and digits only).
template <typename Row>
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char c : std::string(info.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (name.back() != '_') name += '_';
    }
    return name;
}

}  // namespace kvo::testing
