// The input of a program's run: opened, unbuffered, its looks taken and its event opened, with
// standard error barred where it reaches the input. The converter and the exporters open every
// input so, and word the outcome their own way.
#pragma once

#include <cstdio>
#include <string>

#include <kvo/reader.h>

#include "frame/message_streams.h"
#include "host/input_alias.h"

namespace kvo {

struct ProgramInput {
    std::FILE* stream = nullptr;  // open from open_program_input on, until close_program_input
    InputLook look;               // for the checks of outputs and standard streams
    EventFile event;              // its reader, at the first sample once opened
    Status status = Status::ok;   // open_event_file's answer
    int error = 0;                // the errno of a failed open or read
};

enum class InputOutcome {
    opened,
    cannot_open,  // error: why (a folder is EISDIR)
    read_error,   // the prefix or the header could not be read; error: why
    invalid,      // status: the check that failed
};

// Opens the input at `path` as `input`. Standard error that reaches it (2>> ev.kvo, or a copy or
// mirror of it: identity cannot tell a mirror through FUSE, NFS or SMB) is barred before its
// event is opened, so that nothing said of it lands there; the looks are those of its bytes, so
// this holds for an invalid input too.
InputOutcome open_program_input(const std::string& path, MessageStreams& streams,
                                ProgramInput& input);

// True when standard output is the open input or reaches it (kvo2ascii ev.kvo >> ev.kvo).
bool standard_output_reaches(const MessageStreams& streams, ProgramInput& input);

// Closes the input (if open); false, with errno, when the close fails.
bool close_program_input(ProgramInput& input);

}  // namespace kvo
