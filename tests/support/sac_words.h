// The words of a little-endian SAC file, read back by the tests: a header word as a float or an
// integer (word 0 is DELTA, 79 NPTS; sample i is word 158 + i) and a header text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kvo/layout.h>

namespace kvo::testing {

inline float sac_real(const std::vector<unsigned char>& bytes, std::size_t word) {
    const std::uint32_t bits = load_le32(bytes.data() + 4 * word);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::int32_t sac_integer(const std::vector<unsigned char>& bytes, std::size_t word) {
    return static_cast<std::int32_t>(load_le32(bytes.data() + 4 * word));
}

// `size` bytes from the byte `offset`, as stored (blanks included).
inline std::string sac_text(const std::vector<unsigned char>& bytes, std::size_t offset,
                            std::size_t size) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

}  // namespace kvo::testing
