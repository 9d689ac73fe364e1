// The host's file layer: opening the input and the output, telling whether two open streams are
// the same file, and writing messages. Everything else goes through the C library's streams.
// Paths are held as the user gave them, in UTF-8.
#pragma once

#include <cstdio>
#include <string>

namespace kvo {

// Opens the file at `path` for reading in binary mode. Returns nullptr when it cannot be opened,
// for whatever reason, or when it is a folder, which is no file to convert.
std::FILE* open_input_file(const std::string& path);

// Creates or truncates the file at `path` and opens it for writing in text mode. Refuses (and
// leaves the file untouched) when `path` names the same file as the open `input` stream, by
// whatever spelling or link. Returns nullptr when the file cannot be opened or is refused.
std::FILE* open_output_file(const std::string& path, std::FILE* input);

// True when the two open streams are one file on disk, by the host's file identity. False when
// either identity cannot be learnt, and for two streams on the same descriptor: a stream opened
// after standard output was closed takes over its descriptor without becoming its file.
bool same_file(std::FILE* a, std::FILE* b);

// True when `path` names the file open in `stream`, by whatever spelling or link. The path is
// only looked at, never opened for reading or writing (a FIFO there would block an open). False
// when it names nothing or either identity cannot be learnt.
bool names_file_of(const std::string& path, std::FILE* stream);

// Writes `text` to `stream` (standard output or standard error) and flushes it. Returns false
// when the text could not be written in full.
bool write_message(std::FILE* stream, const std::string& text);

}  // namespace kvo
