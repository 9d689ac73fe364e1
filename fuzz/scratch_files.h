// The files that the fuzz targets of the guarded output and of the programs write onto: a
// scratch folder of the process, filled afresh for each input with one file of every hazard an
// output can meet (the input itself, a copy, another event file, links, a folder, a read-only
// file, a hard link, ...), made from the input's bytes; what the folder holds, to compare after
// a run; and the standard streams put onto a hazard of their own for the length of a run.
//
// Nothing here is reached through a path that the fuzzer writes: a target names files through
// the hazards' tokens, and refuses any other argument that could leave the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kvo::fuzz {

// Ends the process when a property does not hold.
void require(bool property, const char* file = __builtin_FILE(),
             int line = __builtin_LINE());

// The scratch folder, made at first use and removed at exit. The first use also drops the
// overrides of file permissions that root has (the targets run as root in CI), so that a
// read-only file or folder is as read-only to the target as to a user.
const std::string& scratch_folder();

// True when file permissions bind the process: a read-only file cannot be opened for writing.
bool permissions_apply();

// `name` in the scratch folder.
std::string scratch_path(const std::string& name);

// Every file of the scratch folder removed.
void clear_scratch();

// The bytes of the regular file at `path` (false when it cannot be read).
bool read_whole(const std::string& path, std::string& bytes);

// The file at `path` made with `bytes` and then given `mode`.
void put_file(const std::string& path, const std::string& bytes, mode_t mode = 0644);

// True when `bytes` begin with a prefix and header that the reader accepts.
bool is_event_start(const std::string& bytes);

// The hazards, each made in the scratch folder by make_hazards and named by a token letter.
struct Hazard {
    char token;
    const char* name;  // in the scratch folder, or an absolute device path
    const char* what;
};

// i the input, c a copy of it, e another event file, l a link to the input, L a link to an old
// file, d a dangling link, y a link to itself, h a hard link to the input, H a hard link to the
// old file, p the old file, r a read-only file, w a write-only event file, E an empty file, D a
// folder, F a folder that holds a file, k a read-only folder, K a file in it, o an empty
// folder (O the same, its name ending in a slash), n a new name, m a name in a missing folder,
// f a FIFO (only where make_hazards is asked for it), z /dev/null, Z /dev/full, M a link to
// the process's memory, whose reads and writes at its start fail (a real EIO).
const std::vector<Hazard>& hazards();

// The hazard of `token`, or null.
const Hazard* hazard_of(char token);

// The path of a hazard: in the scratch folder, or the device itself.
std::string hazard_path(const Hazard& hazard);

// A valid event file that is not `input` (`input` grown by one sample where it is valid, else
// a fixed one).
std::string other_event(const std::string& input);

// Empties the scratch folder and makes every hazard from `input` (the FIFO only when asked:
// its reader is held, and drained by drain_fifo).
void make_hazards(const std::string& input, bool with_fifo);

// What the FIFO's writers put in it since make_hazards.
std::string drain_fifo();

// Every file under the scratch folder (links not followed), by its path below it: its kind and,
// for a regular file that can be read, its bytes.
struct FileState {
    char kind;  // 'f' regular, 'l' link, 'd' folder, 'p' FIFO, '?' another
    bool readable;
    std::string bytes;  // a regular file's; a link's target
    std::uint64_t inode;
};
using FolderState = std::map<std::string, FileState>;
FolderState folder_state();

// True when a name below the scratch folder is one of the guarded output's temporary files.
bool temporary_left(const FolderState& state);

// The descriptors the process has open.
std::size_t open_descriptors();

// Where standard output or standard error is put for a run.
enum class StreamHazard : std::uint8_t {
    capture,      // a file of its own that no path names, read back afterwards
    input,        // the input opened read-write (1<> in.kvo)
    event_file,   // another event file opened for appending (>> other.kvo)
    copy,         // a copy of the input opened for appending
    old_file,     // the old file opened for appending (a file the tokens can name)
    closed,       // no descriptor (>&-)
    full,         // /dev/full
    null,         // /dev/null
    terminal,     // a pseudo-terminal, whose writes fail rather than wait when it is full
    other_stream, // the same file as the other stream (2>&1); as capture for standard output
};
constexpr int stream_hazard_count = 10;

// Standard output and standard error as a run meets them, from put_standard_streams to
// restore_standard_streams, which puts the process's own back. Standard output is a stream of
// its own for the run (the converter closes it).
struct StandardStreams {
    StreamHazard out = StreamHazard::capture;
    StreamHazard err = StreamHazard::capture;
    int saved_out = -1;
    int saved_err = -1;
    int read_out = -1;  // where what standard output received is read back (capture, terminal)
    int read_err = -1;
    std::FILE* process_stdout = nullptr;
};

StandardStreams put_standard_streams(StreamHazard out, StreamHazard err);

// What each capture or terminal received, into `out` and `err`.
void restore_standard_streams(StandardStreams& streams, std::string& out, std::string& err);

}  // namespace kvo::fuzz
