// The one way the programs and the Python module write a file the user named: the checks of an
// existing file before anything opens it for writing, the open, the writes, and the close that
// tells whether every byte got there, with the errno of the failure.
//
// An output is written in place (created or emptied, then written: the converter's dump) or
// whole (the exports: a regular file is written under a temporary name in its folder and
// renamed over the target only when every byte is written and closed, so that a failure keeps
// what was there; a FIFO or a device is written directly).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "host/input_alias.h"

namespace kvo {

// Why an existing output is not written.
enum class OutputRefusal {
    none,
    is_input,          // the input file itself, by whatever spelling or link
    looks_like_input,  // a copy of the input, or the input through another file system
    event_file,        // an event file: its first 207 bytes pass the event-file checks
};

// The reason as a clause that follows the file's name: "is the input file", ...
const char* output_refusal_text(OutputRefusal refusal);

// The checks, in this order, of what is at `path`, which nothing has opened for writing yet:
// the open `input` by identity, a file that looks like it (`look`), an event file. `input` and
// `look` may be null (the module writes an event that was read from memory).
OutputRefusal check_output_path(const std::string& path, std::FILE* input, InputLook* look);

// True when the regular file open as `stream` (standard output opened for appending or
// read-write: the shell's > would have emptied it) begins with an event file's prefix and header.
bool stream_holds_event_file(std::FILE* stream);

// True when the existing regular file at `path` begins with an event file's prefix and header.
bool path_holds_event_file(const std::string& path);

// True when `stream` (standard output or standard error) may carry no byte of the run: an
// existing regular file that one of `arguments` names (the user may have meant any of them,
// options included, as a path), or one that holds an event file (stream_holds_event_file).
bool stream_barred(std::FILE* stream, const std::vector<std::string>& arguments);

enum class OutputForm { text, binary };
enum class Replacement {
    in_place,
    whole,  // the temporary file is on the disk (flush_to_disk) before it takes the name
    // As whole where an existing file is replaced; a new name is given its file without
    // waiting for the disk: nothing was there to lose (a batch of new outputs).
    whole_syncing_replacements,
};

struct OutputFile {
    std::FILE* stream = nullptr;  // written to by the caller, or through write_output
    std::string path;             // as the user gave it
    std::string target;           // the file that is replaced (a symbolic link's target)
    std::string temporary;        // the name written under until finish_output; empty in place
    bool sync = false;            // the temporary file is put on the disk before the rename
    int error = 0;                // the errno of the failed open, write or close; 0 if none
};

// Opens `path` for writing; `input` (or null) is compared once more on the open descriptor.
// False with output.error when it cannot be opened (EEXIST: it is the input); nothing at
// `path` has changed then.
bool open_output(const std::string& path, std::FILE* input, OutputForm form,
                 Replacement replacement, OutputFile& output);

// Writes all `size` bytes; false with output.error when the write fails.
bool write_output(OutputFile& output, const void* bytes, std::size_t size);

// Closes the stream and, for a whole replacement, renames the temporary file over the target.
// False when a write error is left on the stream or the close or the rename fails (error is
// then the errno of that close or rename, or 0 when only the stream's error flag tells); the
// temporary file is then removed, and the target is as it was.
bool finish_output(OutputFile& output);

// Gives up a written output: closes it and removes the temporary file, keeping the target.
void abandon_output(OutputFile& output);

}  // namespace kvo
