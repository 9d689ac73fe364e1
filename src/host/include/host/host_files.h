// The host's file layer: opening the input and the output, telling whether two files are one,
// looking at a file without opening it for writing, and writing messages. Everything else goes
// through the C library's streams. Paths are held as the user gave them, in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kvo {

// What one look at a file tells: whether it is there, a regular file, its size, and where the
// host can tell it from that look (POSIX: device and inode), its identity, so that comparing it
// with another file needs no second look. Windows leaves `identified` false: its same_file
// compares the files itself.
struct FileStatus {
    bool exists = false;
    bool regular = false;
    std::uint64_t size = 0;
    bool identified = false;
    std::uint64_t volume = 0;
    std::uint64_t file_index = 0;
};

// The status of the file open as `stream`; false (status empty) when it cannot be learnt.
bool file_status(std::FILE* stream, FileStatus& status);

// Opens the file at `path` for reading in binary mode. Returns nullptr when it cannot be opened,
// for whatever reason, or when it is a folder, which is no file to convert. `status`, where
// given, is the opened file's.
std::FILE* open_input_file(const std::string& path, FileStatus* status = nullptr);

// Where an output is: `path` as the user gave it (or a batch made it), and where `folder` is not
// -1, a folder held open (POSIX: a batch's output folder, open_output_folder) that holds it as
// `name`, so that its look, its checks and its open find it there without walking the folder's
// path again.
struct OutputPlace {
    std::string path;
    int folder = -1;
    std::string name;
};

// The place of an output named by its path alone.
inline OutputPlace place_at(const std::string& path) { return OutputPlace{path, -1, {}}; }

// A handle of the folder at `path` for OutputPlace, or -1 where the host has none (Windows) or
// it cannot be opened (each output is then reached by its path).
int open_output_folder(const std::string& path);
void close_output_folder(int folder);

// What is at an output's place before anything opens it for writing: its name's own entry
// (`named`, `link`: a symbolic link) and the file the path reaches through its links
// (`reached`; a link that reaches nothing is `dangling`). Windows fills `reached` alone.
struct OutputLook {
    bool named = false;
    bool link = false;
    bool dangling = false;
    FileStatus entry;    // the name's own (POSIX lstat)
    FileStatus reached;  // the file reached (POSIX stat)
};

// False with errno when the place cannot be looked at for another reason than that nothing is
// there (a folder on the way that may not be searched); the look is then empty.
bool look_at_output(const OutputPlace& place, OutputLook& look);

// True when the file reached at `place` (its status `reached`) is the regular file open as
// `stream` (its status `stream_status`), by the host's file identity.
bool same_file(std::FILE* stream, const FileStatus& stream_status, const std::string& path,
               const FileStatus& reached);

// True when the two open streams, whose statuses are given, are one file (as same_file(a, b)).
bool same_file(std::FILE* a, const FileStatus& a_status, std::FILE* b,
               const FileStatus& b_status);

// A standard descriptor closed at the start (kvo2ascii ev.kvo out.txt 2>&-) would be taken by
// the next file the run opens, and a message meant for it would land in that file. Each closed
// one is held by the null device opened for reading only, so that a write to it still fails.
void hold_standard_descriptors();

// An output opened for writing (open_host_output). Where `temporary` is set, `stream` writes a
// new file of that name in `folder`, the folder of the file the path reached, which
// commit_host_output renames over `name` there; otherwise `stream` writes the file itself.
struct HostOutput {
    std::FILE* stream = nullptr;
    std::string folder;      // as a path: the file's folder where the path reached it
    std::string name;        // the reached file's name in that folder
    std::string temporary;   // the new file's name in that folder; empty: written in place
    bool replaces = false;   // `name` held a file when it was opened, which the rename replaces
    bool created = false;    // the open created `name` (the target of a dangling link)
    std::uint64_t volume = 0;      // the identity of the file `name` held (replaces, created)
    std::uint64_t file_index = 0;
    int folder_handle = -1;  // POSIX: the folder, open for the *at calls
    bool folder_shared = false;  // folder_handle is the place's (a batch's), closed by it
    int guard = -1;          // the temporary's place among those a signal removes, or -1
};

// Opens the output at `path` without emptying it yet, as the shell's > reaches it: through
// symbolic links only as the system follows them for this process (permissions, the link's
// owner, fs.protected_symlinks and fs.protected_regular), a dangling link's target created, a
// folder refused (EISDIR). Refuses, with EEXIST and the file untouched, when the file reached
// is the open `input` (null: no input), and on Windows a device other than NUL and CON. Then:
// - a FIFO, a device: written directly;
// - a regular file, `whole` false: emptied and written (the converter's dump);
// - `whole`: a new file is written under a temporary name in the reached file's folder, with
//   the reached file's owner, group and mode, to be renamed over it (commit_host_output); but
//   a file with other hard links, an owner or group that this process cannot give a new file
//   (another user's file, which a sticky folder would not let it rename over either), or a
//   folder that this process may not write in is emptied and written in place, as > writes
//   it. A name that holds nothing is given its file by the rename.
// False with errno when the output cannot be opened or is refused; nothing has changed then.
// `look` is look_at_output's of the place, taken just before (null: the open takes its own);
// `input_status` is the input's (null: the open takes its own).
bool open_host_output(const OutputPlace& place, const OutputLook* look, std::FILE* input,
                      const FileStatus* input_status, bool binary, bool whole,
                      HostOutput& output);

// Puts the temporary file in place of the file the output reached, once its stream is closed:
// after checking that the name in the folder still holds that file (or, for a new name, still
// holds nothing). False with errno when it cannot (EEXIST: another file has taken the name;
// ENOENT: the file is gone from it).
bool commit_host_output(HostOutput& output);

// Removes the temporary file, and the file the open created (a dangling link's target), once
// the stream is closed; the reached file keeps what it held.
void discard_host_output(HostOutput& output);

// Flushes the stream and has the system put its bytes on the disk (fsync, FlushFileBuffers), so
// that a file renamed into place afterwards is never found empty after a crash. False, with
// errno, when that fails (a lost write that the disk reports late).
bool flush_to_disk(std::FILE* stream);

// One flush for many files: a handle on the file system of the open stream's file, taken before
// the first of them is written, then flush_file_system puts every file written there since on
// the disk at once (Linux: syncfs), reporting any write lost since the handle was taken. -1
// where the system has no such flush: each file is then put on the disk by flush_to_disk.
int hold_file_system(std::FILE* stream);

bool flush_file_system(int handle);

void release_file_system(int handle);

// True when `path` names an existing file that is neither a regular file nor a folder (a FIFO,
// a device, a socket).
bool is_special_file(const std::string& path);

// True when `path` names one of the devices that Windows finds in every folder (AUX, PRN, COM1
// to COM9, LPT1 to LPT9, with any extension): no file would hold what is written there. Never
// on POSIX, where a device is a file of its own in /dev.
bool names_device(const std::string& path);

// True when `path` names an existing folder.
bool is_folder(const std::string& path);

// True when the stream is a terminal (a console on Windows).
bool is_terminal(std::FILE* stream);

// Writes the stream's text in binary: standard output carrying a SAC file or miniSEED records.
void set_binary(std::FILE* stream);

// True when the two open streams are one file on disk, by the host's file identity. False when
// either identity cannot be learnt, and for two streams on the same descriptor: a stream opened
// after standard output was closed takes over its descriptor without becoming its file.
bool same_file(std::FILE* a, std::FILE* b);

// True when the two streams are on one descriptor (standard output closed, its descriptor then
// taken by a file the run opened).
bool same_descriptor(std::FILE* a, std::FILE* b);

// True when `path` names an existing regular file that is the open `stream`'s file, by the
// host's file identity. Nothing is opened for writing, nor is a device opened at all.
bool same_file(std::FILE* stream, const std::string& path);

// The size of the regular file open as `stream`, or at `path`; false when it is no regular file
// (a pipe, a terminal, a device, a folder, nothing) or its size cannot be learnt.
bool regular_file_size(std::FILE* stream, std::uint64_t& size);
bool regular_file_size(const std::string& path, std::uint64_t& size);

// Up to `length` of the first bytes of the regular file open as `stream`, or at `path`, read
// without moving the stream's position (where the stream is open for writing only, through a
// handle of their own opened for reading only). False when they cannot be read.
bool read_file_start(std::FILE* stream, std::size_t length, std::string& bytes);
bool read_file_start(const std::string& path, std::size_t length, std::string& bytes);
bool read_file_start(const OutputPlace& place, std::size_t length, std::string& bytes);

// Writes `text` to `stream` (standard output or standard error) and flushes it. Returns false
// when the text could not be written in full.
bool write_message(std::FILE* stream, const std::string& text);

}  // namespace kvo
