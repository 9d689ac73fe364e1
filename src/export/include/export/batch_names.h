// The names a batch has given its outputs, each with the input it was written from, so that a
// second input of the same name is refused: held compactly, since a batch may take a million
// inputs (bench/batch_export.sh prints what a million names take). The names lie back to back
// in blocks that never move; an open-addressing table of 32-bit places finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvo {

struct BatchNames {
    static constexpr std::size_t block_size = 1 << 16;
    std::vector<std::unique_ptr<char[]>> blocks;  // each name after a byte of its length
    std::size_t block_used = block_size;          // in the last block
    std::vector<std::uint32_t> places;            // a name's block << 16 | its offset there
    std::vector<std::uint32_t> inputs;            // the input each name was written from
    std::vector<std::uint32_t> table;             // a name's number + 1, or 0 for none
};

// Room for the names of `inputs` inputs, made before the first, so that no vector is copied
// while it grows.
void expect_names(BatchNames& names, std::size_t inputs);

// The input that `name` was given to, or false when no input has been.
bool find_name(const BatchNames& names, const std::string& name, std::size_t& input);

// `name` (under 256 bytes) given to `input`, which find_name has not found.
void add_name(BatchNames& names, const std::string& name, std::size_t input);

}  // namespace kvo
