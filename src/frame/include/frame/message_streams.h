// Where a program's messages go. Not one byte may land in a file that the command line names,
// that reaches the input (kvo2ascii ev.kvo >> ev.kvo 2>&1), or that is an event file opened for
// appending or read-write (kvo2sac a.kvo - >> b.kvo): such a standard output or standard error
// is barred. The words the programs use for their messages:
// - answer: text on standard output (the usage text, the version, the converter's one-line
//   messages), on standard error where standard output is barred, nowhere where both are;
// - tell: one line on standard error, beginning with the program's name, nowhere where it is
//   barred;
// - note: a line told unless the run is quiet (the exporters' -q).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/output_file.h"

namespace kvo {

struct MessageStreams {
    StreamBar output_bar;  // standard output's bar (its status, the refusal of what it holds)
    StreamBar error_bar;
    bool stdout_barred = false;
    bool stderr_barred = false;
    std::FILE* answers = stdout;  // standard output, or standard error where it is barred
    std::FILE* errors = stderr;   // standard error; null where it is barred
};

// The start of every program: a standard descriptor closed at the start would be taken by the
// next file the run opens, and a message meant for it would land there (hold_standard_
// descriptors); then standard output and standard error compared with every argument and with
// what an event file holds.
MessageStreams take_standard_streams(const std::vector<std::string>& arguments);

// Standard output, or standard error, may carry nothing more of the run.
void bar_standard_output(MessageStreams& streams);
void bar_standard_error(MessageStreams& streams);

// Writes `text` where answers go; false when it could not be written in full, or there is
// nowhere to write it.
bool answer(const MessageStreams& streams, const std::string& text);

// Writes `line` and a line break on standard error, unless it is barred; false when it could not
// be written in full.
bool tell(const MessageStreams& streams, const std::string& line);

}  // namespace kvo
