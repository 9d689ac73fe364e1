#include "host/input_alias.h"

#include <kvo/reader.h>

#include "host/host_files.h"

namespace kvo {

// The prefix, the header and the reader's first block of samples.
const std::size_t compared_bytes = first_sample_offset + sample_block_size;

namespace {

bool input_start_known(InputLook& input) {
    if (!input.start_read) {
        input.start_read = true;
        input.start_known = read_file_start(input.input, compared_bytes, input.start);
    }
    return input.start_known;
}

}  // namespace

InputLook look_at_input(std::FILE* input, const FileStatus& status) {
    InputLook look;
    look.input = input;
    look.status = status;
    look.size = status.size;
    // A file shorter than a prefix and a header holds nothing worth telling apart, and would
    // match every empty file (kvo2ascii empty.kvo > log.txt, which the shell has emptied).
    look.comparable = status.regular && look.size >= first_sample_offset;
    return look;
}

InputLook look_at_input(std::FILE* input) {
    FileStatus status;
    file_status(input, status);
    return look_at_input(input, status);
}

bool has_input_size(const FileStatus& file, const InputLook& input) {
    return input.comparable && file.regular && file.size == input.size;
}

// A file of the input's size whose start cannot be read could be the input: it is not written.
// An input whose start cannot be read has nothing to compare with, and its listing fails anyway.
bool has_input_start(bool read, const std::string& start, InputLook& input) {
    if (!input_start_known(input)) return false;
    return !read || start == input.start;
}

// A standard stream that is a regular file may have grown since its status was taken (the
// messages of a batch): its size is taken again.
bool looks_like_input(std::FILE* stream, const FileStatus& status, InputLook& input) {
    if (!input.comparable || !status.regular || same_descriptor(stream, input.input)) {
        return false;
    }
    FileStatus now;
    if (!file_status(stream, now) || !has_input_size(now, input)) return false;
    std::string start;
    const bool read = read_file_start(stream, compared_bytes, start);
    return has_input_start(read, start, input);
}

bool reaches_input(std::FILE* stream, const FileStatus& status, InputLook& look) {
    return same_file(stream, status, look.input, look.status) ||
           looks_like_input(stream, status, look);
}

}  // namespace kvo
