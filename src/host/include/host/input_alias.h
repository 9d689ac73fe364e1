// Aliases of the input that file identity cannot see. A file reached through a second file
// system (FUSE, NFS, sshfs, SMB) has a device and inode of its own, so an existing regular file
// with the input's size that begins with the input's bytes (prefix, header and first data
// block) is taken for the input. A copy of the input is taken for it too, which is right:
// nobody means to overwrite a recording with its dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/host_files.h"

namespace kvo {

// The input as the comparison needs it; its first bytes are read only when some file has the
// input's size.
struct InputLook {
    std::FILE* input = nullptr;
    FileStatus status;  // the input's, taken once
    // A regular file of at least a prefix and a header: only such an input is compared.
    bool comparable = false;
    std::uint64_t size = 0;
    bool start_read = false;
    bool start_known = false;
    std::string start;
};

// The look of the open `input`, whose status is `status` (open_input_file's).
InputLook look_at_input(std::FILE* input, const FileStatus& status);
InputLook look_at_input(std::FILE* input);

// How many of a file's first bytes are compared with the input's: the prefix, the header and
// the reader's first block of samples.
extern const std::size_t compared_bytes;

// True when a file of the status `file` has the input's size, so that its start is compared.
bool has_input_size(const FileStatus& file, const InputLook& input);

// Of a file that has the input's size: true when its start (`read` false: the start could not be
// read) is the input's, or cannot be read to tell.
bool has_input_start(bool read, const std::string& start, InputLook& input);

// True when the existing regular file open as `stream` (its status `status`) looks like the
// input, or has its size and cannot be read to tell. False for anything else.
bool looks_like_input(std::FILE* stream, const FileStatus& status, InputLook& input);

// True when `stream` (standard output or standard error, its status `status`) is the open input
// by identity, or a file that looks like it.
bool reaches_input(std::FILE* stream, const FileStatus& status, InputLook& look);

}  // namespace kvo
