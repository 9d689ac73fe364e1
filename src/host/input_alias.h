// Aliases of the input that file identity cannot see. A file reached through a second file
// system (FUSE, NFS, sshfs, SMB) has a device and inode of its own, so an existing regular file
// with the input's size that begins with the input's bytes (prefix, header and first data
// block) is taken for the input. A copy of the input is taken for it too, which is right:
// nobody means to overwrite a recording with its dump.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kvo {

// The input as the comparison needs it; its first bytes are read only when some file has the
// input's size.
struct InputLook {
    std::FILE* input = nullptr;
    // A regular file of at least a prefix and a header: only such an input is compared.
    bool comparable = false;
    std::uint64_t size = 0;
    bool start_read = false;
    bool start_known = false;
    std::string start;
};

InputLook look_at_input(std::FILE* input);

// True when the existing regular file at `path`, or open as `stream`, looks like the input, or
// has its size and cannot be read to tell. False for anything else, a missing file included.
bool looks_like_input(const std::string& path, InputLook& input);
bool looks_like_input(std::FILE* stream, InputLook& input);

// True when `stream` (standard output or standard error) is the open input by identity, or a
// file that looks like it.
bool reaches_input(std::FILE* stream, std::FILE* input, InputLook& look);

}  // namespace kvo
