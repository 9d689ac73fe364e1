// A fuzz input as an event file followed by a control block: the input's last byte n says how
// long the block before it is, and what comes before the block is the event file. When n is not
// less than the input's size there is no block: the whole input is the event, and every field
// of the block reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvo::fuzz {

struct InputParts {
    std::string event;
    std::vector<std::uint8_t> block;

    // The block's byte at `at`, zero past its end.
    std::uint8_t byte(std::size_t at) const { return at < block.size() ? block[at] : 0; }
};

inline InputParts split_input(const std::uint8_t* data, std::size_t size) {
    InputParts parts;
    std::size_t event_size = size;
    if (size > 0 && data[size - 1] < size) {
        const std::size_t length = data[size - 1];
        event_size = size - 1 - length;
        parts.block.assign(data + event_size, data + size - 1);
    }
    parts.event.assign(reinterpret_cast<const char*>(data), event_size);
    return parts;
}

// The input that split_input makes `event` and `block` of (a block of up to 255 bytes).
inline std::vector<std::uint8_t> joined_input(const std::string& event,
                                              const std::vector<std::uint8_t>& block) {
    std::vector<std::uint8_t> input(event.begin(), event.end());
    input.insert(input.end(), block.begin(), block.end());
    input.push_back(static_cast<std::uint8_t>(block.size()));
    return input;
}

}  // namespace kvo::fuzz
