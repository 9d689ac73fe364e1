// The one way the programs and the Python module write a file the user named: the checks of an
// existing file before anything opens it for writing, the open, the writes, and the close that
// tells whether every byte got there, with the errno of the failure.
//
// An output is written in place (created or emptied, then written: the converter's dump) or
// whole (the exports: a regular file is written under a temporary name in the folder of the
// file the path reaches and renamed over it only when every byte is written and closed, so that
// a failure or a signal keeps what was there; a FIFO, a device, a file with other hard links
// and one that cannot be replaced invisibly are written directly, as the shell's > writes them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "host/input_alias.h"

namespace kvo {

// Why an existing output is not written.
enum class OutputRefusal {
    none,
    is_input,          // the input file itself, by whatever spelling or link
    looks_like_input,  // a copy of the input, or the input through another file system
    event_file,        // an event file: its first 207 bytes pass the event-file checks
    start_unreadable,  // a regular file of 207 bytes or more whose first 207 cannot be read
    device,            // a device that Windows finds in every folder (AUX, COM1, ...)
};

// The reason as a clause that follows the file's name: "is the input file", ...
const char* output_refusal_text(OutputRefusal refusal);

// The refusal of the output called `name` in one line: "NAME is the input file", ..., and
// "cannot tell whether NAME is an event file: Permission denied" with the failed read's errno.
std::string output_refusal_said(OutputRefusal refusal, const std::string& name, int error);

// The checks, in this order, of what is at `path`, which nothing has opened for writing yet:
// the open `input` by identity, a file that looks like it (`look`), an event file or one whose
// start cannot be read (its errno in `error`). `input` and `look` may be null (the module
// writes an event that was read from memory). open_checked_output makes them on its own look.
OutputRefusal check_output_path(const std::string& path, std::FILE* input, InputLook* look,
                                int* error = nullptr);

// The event-file checks of the regular file open as `stream` (standard output opened for
// appending or read-write, which the shell's > would have emptied; a file object's
// descriptor): none, event_file, or start_unreadable with the errno in `error`.
OutputRefusal check_output_stream(std::FILE* stream, int& error);

// What bars a standard stream (standard output, standard error, a descriptor the module is given)
// from carrying any byte of a run: an existing regular file that one of the arguments names (the
// user may have meant any of them, options included, as a path), or one that
// check_output_stream refuses.
struct StreamBar {
    std::FILE* stream = nullptr;
    FileStatus status;            // the stream's, taken once
    bool barred = false;
    std::size_t named = 0;        // the argument that names it, where one does (named_by)
    bool named_by = false;
    OutputRefusal refusal = OutputRefusal::none;  // check_output_stream's, with its errno
    int error = 0;
};

// The bar of `stream`, and of standard output and standard error at once (each argument looked
// at once for both).
StreamBar check_standard_stream(std::FILE* stream, const std::vector<std::string>& arguments);
void check_standard_streams(const std::vector<std::string>& arguments, StreamBar& output,
                            StreamBar& error);

enum class OutputForm { text, binary };
enum class Replacement {
    in_place,
    whole,  // the temporary file is on the disk (flush_to_disk) before it takes the name
    // As whole, for a batch: a new name is given its file without waiting for the disk (nothing
    // was there to lose), and an existing file's replacement may wait in an OutputBatch for
    // one flush of many (finish_into_batch).
    whole_in_batch,
};

struct OutputFile {
    std::FILE* stream = nullptr;  // written to by the caller, or through write_output
    std::string path;             // as the user gave it
    HostOutput host;              // the file written, and the one it replaces (host_files.h)
    bool sync = false;            // the temporary file is put on the disk before the rename
    // Why open_checked_output did not open it (error: the errno of a start that could not be
    // read); none where it did, or where the checks passed and the open failed.
    OutputRefusal refusal = OutputRefusal::none;
    int error = 0;                // the errno of the failed open, write or close; 0 if none
};

// The one call by which a writer opens the file the user named: the checks of what is at
// `place` (check_output_path's, with the input's `look`, or none where it is null), made once
// on one look at it, then the open for writing (open_output). True with output.stream open;
// false with output.refusal, or where the checks passed and the open failed, output.error
// (EEXIST: the file opened is the input, EISDIR: a folder). Nothing at the place has changed
// then; output_failure_said says why.
bool open_checked_output(const OutputPlace& place, InputLook* look, OutputForm form,
                         Replacement replacement, OutputFile& output);

// Why open_checked_output did not open the output, in one line that calls it `name`:
// output_refusal_said's words for a refusal, else "cannot open NAME: " and the cause.
std::string output_failure_said(const OutputFile& output, const std::string& name);

// Opens `path` for writing (open_host_output) without the checks; `input` (or null) is compared
// on the open descriptor. False with output.error when it cannot be opened (EEXIST: it is the
// input, EISDIR: a folder); nothing at `path` has changed then.
bool open_output(const std::string& path, std::FILE* input, OutputForm form,
                 Replacement replacement, OutputFile& output);

// Writes all `size` bytes; false with output.error when the write fails.
bool write_output(OutputFile& output, const void* bytes, std::size_t size);

// Closes the stream and, for a whole replacement, renames the temporary file over the target.
// False when a write error is left on the stream or the close or the rename fails (error is
// then the errno of that close or rename, or 0 when only the stream's error flag tells); the
// temporary file is then removed, and the target is as it was. `proceed`, where given, is asked
// once the temporary file is on the disk, before it takes the name: false gives the output up
// (error EINTR), the target kept (the Python module, where a signal's handler has raised).
bool finish_output(OutputFile& output, bool (*proceed)() = nullptr);

// Gives up a written output: closes it and removes the temporary file, keeping the target.
void abandon_output(OutputFile& output);

// The replacements of a batch that wait, written and closed, for one flush of their file system
// before each takes its name (so that 2000 replaced files wait for the disk once, not 2000
// times), each with the caller's `tag`; at most batch_waiting_limit of them at a time.
constexpr std::size_t batch_waiting_limit = 128;
struct WaitingOutput {
    OutputFile output;
    std::size_t tag = 0;
};
struct OutputBatch {
    std::vector<WaitingOutput> waiting;
    int file_system = -1;  // hold_file_system of the first one's stream
    std::uint64_t volume = 0;
    int folder = -1;       // the batch's folder, held open (open_output_folder), or -1
};

// Holds the batch's folder at `folder` open for the places of its outputs (batch_place), until
// release_batch; where it cannot be held, each output is reached by its path.
void hold_batch_folder(OutputBatch& batch, const std::string& folder);

// The place of the output `name` in the batch's folder, at `path`.
OutputPlace batch_place(const OutputBatch& batch, const std::string& path,
                        const std::string& name);

// As finish_output; but a replacement of an existing file in the batch's folder is closed and
// left waiting in `batch` (true: written and closed). The caller settles the batch once it
// holds batch_waiting_limit files, and at the end.
bool finish_into_batch(OutputFile& output, OutputBatch& batch, std::size_t tag);

// One flush for every file waiting, then each renamed over its target. Answers those that
// failed, with output.error (their temporary removed, their target as it was); empties the
// batch.
std::vector<WaitingOutput> settle_batch(OutputBatch& batch);

// Lets go of the batch's folder, once it is settled.
void release_batch(OutputBatch& batch);

}  // namespace kvo
