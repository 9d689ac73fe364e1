#include "input_alias.h"

#include <kvo/reader.h>

#include "host_files.h"

namespace kvo {
namespace {

// The prefix, the header and the reader's first block of samples.
constexpr std::size_t compared_bytes = first_sample_offset + sample_block_size;

bool input_start_known(InputLook& input) {
    if (!input.start_read) {
        input.start_read = true;
        input.start_known = read_file_start(input.input, compared_bytes, input.start);
    }
    return input.start_known;
}

// A file of the input's size whose start cannot be read could be the input: it is not written.
// An input whose start cannot be read has nothing to compare with, and its listing fails anyway.
bool same_start(bool read, const std::string& start, InputLook& input) {
    if (!input_start_known(input)) return false;
    return !read || start == input.start;
}

// The regular file at a path or open as a stream has the input's size and its first bytes.
template <typename File>
bool same_size_and_start(const File& file, InputLook& input) {
    std::uint64_t size = 0;
    if (!regular_file_size(file, size) || size != input.size) return false;
    std::string start;
    const bool read = read_file_start(file, compared_bytes, start);
    return same_start(read, start, input);
}

}  // namespace

InputLook look_at_input(std::FILE* input) {
    InputLook look;
    look.input = input;
    // A file shorter than a prefix and a header holds nothing worth telling apart, and would
    // match every empty file (kvo2ascii empty.kvo > log.txt, which the shell has emptied).
    look.comparable = regular_file_size(input, look.size) && look.size >= first_sample_offset;
    return look;
}

bool looks_like_input(const std::string& path, InputLook& input) {
    return input.comparable && same_size_and_start(path, input);
}

bool looks_like_input(std::FILE* stream, InputLook& input) {
    return input.comparable && !same_descriptor(stream, input.input) &&
           same_size_and_start(stream, input);
}

bool reaches_input(std::FILE* stream, std::FILE* input, InputLook& look) {
    return same_file(stream, input) || looks_like_input(stream, look);
}

}  // namespace kvo
