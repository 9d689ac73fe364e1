#include "run/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <kvo/reader.h>

#include "dump/dump.h"
#include "frame/message_streams.h"
#include "frame/program_input.h"
#include "host/host_files.h"
#include "host/output_file.h"
#include "run/command_line.h"
#include "usage.h"

namespace kvo {
namespace {

// The first I/O failure of a run, said in one line on standard error when the run ends.
struct IoFailure {
    const char* what = nullptr;  // "write error" or "read error"; nullptr while there is none
    std::string name;            // the file as given, or "standard output"
    int error = 0;               // the errno of the failed call
};

// What a run has open and how far it got. Every run ends in finish_run with it.
struct RunState {
    // The one-line messages are answers (standard output, or standard error where it is
    // barred); the lines on I/O failures, refusals and short data blocks are told on standard
    // error (message_streams.h).
    MessageStreams streams;
    ProgramInput input;                // the input and its reader, once it has been opened
    bool stdout_is_input = false;      // standard output is the input or reaches it
    OutputFile output_file;            // the output file, once it has been opened
    std::string input_path;
    std::string output_path;
    int status = exit_ok;
    bool written = true;               // all that was meant for the output or the screen got there
    IoFailure failure;
};

// The name a failure line gives the stream written to.
std::string name_of(std::FILE* stream, const RunState& state) {
    if (stream == state.output_file.stream) return state.output_path;
    return stream == stdout ? "standard output" : "standard error";
}

// Only the first failure is told. Nothing is told of standard error itself, where the line
// would go, nor of a broken pipe, which is the reader's choice.
void note_failure(RunState& state, const char* what, const std::string& name, int error) {
    if (state.failure.what == nullptr && error != EPIPE) state.failure = {what, name, error};
}

void note_write_failure(RunState& state, std::FILE* stream, int error) {
    if (stream != stderr) note_failure(state, "write error", name_of(stream, state), error);
}

void tell(const RunState& state, const std::string& line) {
    kvo::tell(state.streams, "kvo2ascii: " + line);
}

// A one-line message. Its write decides nothing: a run that prints one has failed already.
void answer(RunState& state, const std::string& line) {
    std::FILE* const answers = state.streams.answers;
    if (answers != nullptr && !kvo::answer(state.streams, line + "\n")) {
        note_write_failure(state, answers, errno);
    }
}

// A command line that asks for the usage text, or is not valid: the text, where answers go.
void answer_usage(RunState& state, ParseStatus parsed) {
    std::FILE* const answers = state.streams.answers;
    if (answers == nullptr) {
        state.written = false;
    } else if (!print_usage(answers)) {
        state.written = false;
        note_write_failure(state, answers, errno);
    }
    if (parsed != ParseStatus::usage_requested) state.status = exit_failure;
}

// Opens the input and its event. Standard output that is the input, or reaches it where
// identity cannot tell (a mirror through FUSE, NFS or SMB), gets not one byte either: messages
// take the other stream, and the dump needs an output file. Whatever check of the event failed,
// the program says the same; a read error is said besides.
bool open_input(RunState& state, const std::string& path) {
    state.input_path = path;
    const InputOutcome opened = open_program_input(path, state.streams, state.input);
    state.stdout_is_input = standard_output_reaches(state.streams, state.input);
    if (state.stdout_is_input) bar_standard_output(state.streams);
    if (opened == InputOutcome::cannot_open) {
        answer(state, "Input file " + path + " not found.");
    } else if (opened != InputOutcome::opened) {
        if (opened == InputOutcome::read_error) {
            note_failure(state, "read error", path, state.input.error);
        }
        answer(state, "Invalid KVO event file.");
    }
    if (opened != InputOutcome::opened) state.status = exit_failure;
    return opened == InputOutcome::opened;
}

// The output file, written in place: the input by identity or by its looks, and any other
// event file, are refused before the file is opened for writing.
bool open_output_file(RunState& state, const std::string& path) {
    state.output_path = path;
    if (open_checked_output(place_at(path), &state.input.look, OutputForm::text,
                            Replacement::in_place, state.output_file)) {
        return true;
    }
    answer(state, "Can't open output file " + path + ".");
    // Why, on standard error: the input itself, a copy of it, another event file, or the
    // system's reason.
    tell(state, output_failure_said(state.output_file, path));
    state.status = exit_failure;
    return false;
}

// Where the dump goes: the output file, or standard output unless it is the input or holds an
// event file (or a start that cannot be read to tell). Null, after the message, when nowhere.
std::FILE* open_dump_output(RunState& state, const RunOptions& options) {
    if (!options.output_path.empty()) {
        return open_output_file(state, options.output_path) ? state.output_file.stream
                                                            : nullptr;
    }
    const StreamBar& held = state.streams.output_bar;
    if (state.stdout_is_input) {
        answer(state, "Can't write the dump to the input file " + options.input_path + ".");
    } else if (held.refusal != OutputRefusal::none) {
        answer(state, "Can't write the dump to standard output.");
        tell(state, output_refusal_said(held.refusal, "standard output", held.error));
    } else {
        return stdout;
    }
    state.status = exit_failure;
    return nullptr;
}

void dump(RunState& state, const RunOptions& options, std::FILE* output) {
    // The writers hand over their text in whole blocks; a stream buffer would only copy each
    // block once more and split its write in two.
    std::setvbuf(output, nullptr, _IONBF, 0);
    EventFile& event = state.input.event;
    const DumpResult dumped = write_dump(output, event, options.mode);
    const int error = errno;
    state.written = dumped.status == DumpStatus::complete;
    if (dumped.status == DumpStatus::read_failed) {
        state.status = exit_incomplete;
        note_failure(state, "read error", options.input_path, error);
    } else if (dumped.status == DumpStatus::write_failed) {
        note_write_failure(state, output, error);
    } else if (options.mode != DumpMode::header_only &&
               dumped.samples_listed < static_cast<std::size_t>(event.sample_count)) {
        // A cut file (an interrupted copy) would otherwise pass unseen.
        tell(state, options.input_path + " holds " + std::to_string(dumped.samples_listed) +
                        " of its " + std::to_string(event.sample_count) + " samples");
    }
}

void run_sequence(const std::vector<std::string>& arguments, RunState& state) {
    state.streams = take_standard_streams(arguments);
    const CommandLine command_line = parse_command_line(arguments);
    if (command_line.status != ParseStatus::valid) return answer_usage(state, command_line.status);
    const RunOptions& options = command_line.options;
    if (!open_input(state, options.input_path)) return;
    std::FILE* const output = open_dump_output(state, options);
    if (output != nullptr) dump(state, options, output);
}

// One rule for every way a run ends: the input, the output file and standard output are
// closed, and a run that would succeed keeps its 0 only when all it wrote reached its
// destination (the dump or the usage text, the output file's close, standard output's close).
// A run that has failed keeps its status, whatever became of its message. The first I/O
// failure is told last.
int finish_run(RunState& state) {
    bool written = state.written;
    if (!close_program_input(state.input)) {
        written = false;
        note_failure(state, "read error", state.input_path, errno);
    }
    // Closing flushes; a write error left on the stream counts as well.
    if (state.output_file.stream != nullptr && !finish_output(state.output_file)) {
        written = false;
        if (state.output_file.error != 0) {
            note_failure(state, "write error", state.output_path, state.output_file.error);
        }
    }
    // Standard output is closed, as coreutils' close_stdout does: a close that fails (a quota
    // or a network file system that reports at close) is a lost dump. A standard output that
    // was never open cannot be closed, and that is no failure.
    const bool stdout_failed = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        written = false;
        note_failure(state, "write error", "standard output", errno);
    }
    if (stdout_failed) written = false;
    if (state.failure.what != nullptr) {
        tell(state, state.failure.name + ": " + state.failure.what + ": " +
                        std::strerror(state.failure.error));
    }
    return state.status == exit_ok && !written ? exit_incomplete : state.status;
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    RunState state;
    run_sequence(arguments, state);
    return finish_run(state);
}

}  // namespace kvo
