// The host's file layer: opening the input and the output, telling whether two files are one,
// looking at a file without opening it for writing, and writing messages. Everything else goes
// through the C library's streams. Paths are held as the user gave them, in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kvo {

// Opens the file at `path` for reading in binary mode. Returns nullptr when it cannot be opened,
// for whatever reason, or when it is a folder, which is no file to convert.
std::FILE* open_input_file(const std::string& path);

// A standard descriptor closed at the start (kvo2ascii ev.kvo out.txt 2>&-) would be taken by
// the next file the run opens, and a message meant for it would land in that file. Each closed
// one is held by the null device opened for reading only, so that a write to it still fails.
void hold_standard_descriptors();

// Creates or truncates the file at `path` and opens it for writing, in text mode or binary.
// Refuses (and leaves the file untouched) when `path` names the same file as the open `input`
// stream (null: no input to compare), by whatever spelling or link, and on Windows when it
// names a device other than NUL and CON. Returns nullptr when the file cannot be opened or is
// refused, with errno saying why (EEXIST for the input itself).
std::FILE* open_output_file(const std::string& path, std::FILE* input, bool binary = false);

// True when `path` names an existing file that is neither a regular file nor a folder (a FIFO,
// a device, a socket): such a file is written directly, never replaced.
bool is_special_file(const std::string& path);

// True when `path` names an existing folder, which no output replaces.
bool is_folder(const std::string& path);

// True when nothing is at `path`, or when this process may write the file there. A replacement
// renames over the file, which its folder allows whatever the file's own permissions say; a
// file the user has made read-only must stay as a plain open would keep it. False, with errno
// (EACCES), otherwise.
bool may_replace(const std::string& path);

// Flushes the stream and has the system put its bytes on the disk (fsync, FlushFileBuffers), so
// that a file renamed into place afterwards is never found empty after a crash. False, with
// errno, when that fails (a lost write that the disk reports late).
bool flush_to_disk(std::FILE* stream);

// The path a replacement of the file at `path` must rename over: the final target of a
// symbolic link (so that the link stays a link), otherwise `path` itself.
std::string replacement_target(const std::string& path);

// Creates a new, empty file for writing in binary mode in the folder of `path`, under a name of
// its own, which is put in `temporary`. It takes the permissions of the file at `path` where
// that exists. nullptr, with errno, when it cannot be made.
std::FILE* create_temporary_beside(const std::string& path, std::string& temporary);

// Renames the file at `from` over the one at `to` in one step (Windows: MoveFileExW with
// MOVEFILE_REPLACE_EXISTING). False, with errno, when it cannot.
bool replace_file(const std::string& from, const std::string& to);

// Removes the file at `path`; false when it cannot.
bool remove_file(const std::string& path);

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

// Writes `text` to `stream` (standard output or standard error) and flushes it. Returns false
// when the text could not be written in full.
bool write_message(std::FILE* stream, const std::string& text);

}  // namespace kvo
