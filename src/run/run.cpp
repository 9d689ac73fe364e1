#include "run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <kvo/reader.h>

#include "command_line.h"
#include "dump/dump.h"
#include "host/host_files.h"
#include "host/input_alias.h"
#include "host/output_file.h"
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
    std::FILE* input = nullptr;        // the input file, once it has been opened
    EventFile event;                   // its reader, once the input has been opened
    OutputFile output_file;            // the output file, once it has been opened
    std::string input_path;
    std::string output_path;
    int status = exit_ok;
    bool written = true;               // all that was meant for the output or the screen got there
    // Not one byte may land in a file that the command line names or that reaches the input
    // (kvo2ascii ev.kvo >> ev.kvo 2>&1): such a standard output or standard error is barred.
    // Messages go to standard output, to standard error where standard output is barred, and
    // nowhere where both are; `notes` (the lines on I/O failures and short data blocks) is
    // standard error, or nowhere where it is barred. route_messages keeps both in step.
    bool stdout_barred = false;
    bool stderr_barred = false;
    // Standard output holds an event file, or a start that cannot be read to tell (the errno
    // in stdout_error): no dump goes there.
    OutputRefusal stdout_refusal = OutputRefusal::none;
    int stdout_error = 0;
    std::FILE* messages = stdout;
    std::FILE* notes = stderr;
    IoFailure failure;
};

void route_messages(RunState& state) {
    state.notes = state.stderr_barred ? nullptr : stderr;
    state.messages = state.stdout_barred ? state.notes : stdout;
}

// Standard output and standard error are barred where a file the command line names, or an
// event file opened for appending or read-write (kvo2ascii a.kvo >> b.kvo), would take them.
void choose_message_streams(const std::vector<std::string>& arguments, RunState& state) {
    state.stdout_barred = stream_barred(stdout, arguments);
    state.stderr_barred = stream_barred(stderr, arguments);
    // Where it is an event file, the run says why no dump goes there.
    if (state.stdout_barred) state.stdout_refusal = check_output_stream(stdout, state.stdout_error);
    route_messages(state);
}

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

// One line to standard error, unless it is a file that the command line names.
void tell(const RunState& state, const std::string& line) {
    if (state.notes != nullptr) write_message(state.notes, "kvo2ascii: " + line + "\n");
}

// A one-line message. Its write decides nothing: a run that prints one has failed already.
void say(RunState& state, const std::string& line) {
    if (state.messages != nullptr && !write_message(state.messages, line + "\n")) {
        note_write_failure(state, state.messages, errno);
    }
}

void run_sequence(const std::vector<std::string>& arguments, RunState& state) {
    hold_standard_descriptors();
    choose_message_streams(arguments, state);
    const CommandLine command_line = parse_command_line(arguments);
    if (command_line.status != ParseStatus::valid) {
        if (state.messages == nullptr) {
            state.written = false;
        } else if (!print_usage(state.messages)) {
            state.written = false;
            note_write_failure(state, state.messages, errno);
        }
        if (command_line.status != ParseStatus::usage_requested) state.status = exit_failure;
        return;
    }
    const RunOptions& options = command_line.options;
    state.input_path = options.input_path;

    std::FILE* const input = open_input_file(options.input_path);
    if (input == nullptr) {
        say(state, "Input file " + options.input_path + " not found.");
        state.status = exit_failure;
        return;
    }
    state.input = input;
    // The reader buffers the sample data itself; a stream buffer as well would only copy it
    // once more and split each block read in two.
    std::setvbuf(input, nullptr, _IONBF, 0);
    // Standard output or standard error may be the input itself (kvo2ascii ev.kvo >> ev.kvo
    // 2>&1), or reach it where identity cannot tell (a mirror through FUSE, NFS or SMB). Then
    // not one byte may go there: messages take the other stream, and the dump needs an output
    // file. The input's looks are those of its bytes, so this holds for an invalid input too.
    InputLook input_look = look_at_input(input);
    const bool stdout_is_input = reaches_input(stdout, input, input_look);
    state.stdout_barred = state.stdout_barred || stdout_is_input;
    state.stderr_barred = state.stderr_barred || reaches_input(stderr, input, input_look);
    route_messages(state);
    // Whatever check failed, the program says the same; a read error is said besides.
    const Status opened = open_event_file(input, state.event);
    if (opened != Status::ok) {
        if (opened == Status::read_error) {
            note_failure(state, "read error", options.input_path, errno);
        }
        say(state, "Invalid KVO event file.");
        state.status = exit_failure;
        return;
    }

    std::FILE* output = stdout;
    if (!options.output_path.empty()) {
        // The input by identity or by its looks, and any other event file, are refused before
        // the file is opened for writing.
        state.output_path = options.output_path;
        int start_error = 0;
        const OutputRefusal refusal =
            check_output_path(options.output_path, input, &input_look, &start_error);
        if (refusal == OutputRefusal::none) {
            open_output(options.output_path, input, OutputForm::text, Replacement::in_place,
                        state.output_file);
        }
        if (state.output_file.stream == nullptr) {
            say(state, "Can't open output file " + options.output_path + ".");
            // Nobody means to replace a recording by its dump: why it is not, on standard error.
            if (refusal == OutputRefusal::event_file ||
                refusal == OutputRefusal::start_unreadable) {
                tell(state, output_refusal_said(refusal, options.output_path, start_error));
            }
            state.status = exit_failure;
            return;
        }
        output = state.output_file.stream;
    } else if (stdout_is_input) {
        say(state, "Can't write the dump to the input file " + options.input_path + ".");
        state.status = exit_failure;
        return;
    } else if (state.stdout_refusal != OutputRefusal::none) {
        say(state, "Can't write the dump to standard output.");
        tell(state, output_refusal_said(state.stdout_refusal, "standard output",
                                        state.stdout_error));
        state.status = exit_failure;
        return;
    }

    // The writers hand over their text in whole blocks; a stream buffer would only copy each
    // block once more and split its write in two.
    std::setvbuf(output, nullptr, _IONBF, 0);
    const DumpResult dumped = write_dump(output, state.event, options.mode);
    const int error = errno;
    state.written = dumped.status == DumpStatus::complete;
    if (dumped.status == DumpStatus::read_failed) {
        state.status = exit_incomplete;
        note_failure(state, "read error", options.input_path, error);
    } else if (dumped.status == DumpStatus::write_failed) {
        note_write_failure(state, output, error);
    } else if (options.mode != DumpMode::header_only &&
               dumped.samples_listed < static_cast<std::size_t>(state.event.sample_count)) {
        // A cut file (an interrupted copy) would otherwise pass unseen.
        tell(state, options.input_path + " holds " + std::to_string(dumped.samples_listed) +
                        " of its " + std::to_string(state.event.sample_count) + " samples");
    }
}

// One rule for every way a run ends: the input, the output file and standard output are
// closed, and a run that would succeed keeps its 0 only when all it wrote reached its
// destination (the dump or the usage text, the output file's close, standard output's close).
// A run that has failed keeps its status, whatever became of its message. The first I/O
// failure is told last.
int finish_run(RunState& state) {
    bool written = state.written;
    if (state.input != nullptr && std::fclose(state.input) != 0) {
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
