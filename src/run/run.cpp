#include "run.h"

#include <cstdio>

#include <kvo/reader.h>

#include "command_line.h"
#include "dump/dump.h"
#include "host_files.h"
#include "usage.h"

namespace kvo {
namespace {

// What a run has open and how far it got. Every run ends in finish_run with it.
struct RunState {
    std::FILE* input = nullptr;        // the input file, once it has been opened
    EventFile event;                   // its reader, once the input has been opened
    std::FILE* output_file = nullptr;  // the output file, once it has been opened
    int status = exit_ok;
    bool written = true;               // all that was meant for the output or the screen got there
};

// A one-line message. Its write decides nothing: a run that prints one has failed already.
void say(std::FILE* stream, const std::string& line) {
    write_message(stream, line + "\n");
}

void run_sequence(const std::vector<std::string>& arguments, RunState& state) {
    const CommandLine command_line = parse_command_line(arguments);
    if (command_line.status != ParseStatus::valid) {
        state.written = print_usage();
        if (command_line.status != ParseStatus::usage_requested) state.status = exit_failure;
        return;
    }
    const RunOptions& options = command_line.options;

    std::FILE* const input = open_input_file(options.input_path);
    if (input == nullptr) {
        say(stdout, "Input file " + options.input_path + " not found.");
        state.status = exit_failure;
        return;
    }
    state.input = input;
    // The reader buffers the sample data itself; a stream buffer as well would only copy it
    // once more and split each block read in two.
    std::setvbuf(input, nullptr, _IONBF, 0);
    // Standard output may be the input file itself (kvo2ascii ev.kvo >> ev.kvo). Then not one
    // byte may go there: messages take standard error, and the dump needs an output file.
    const bool stdout_is_input = same_file(stdout, input);
    std::FILE* const messages = stdout_is_input ? stderr : stdout;
    // Whatever check failed, the program says the same.
    if (open_event_file(input, state.event) != Status::ok) {
        say(messages, "Invalid KVO event file.");
        state.status = exit_failure;
        return;
    }

    std::FILE* output = stdout;
    if (!options.output_path.empty()) {
        state.output_file = open_output_file(options.output_path, input);
        if (state.output_file == nullptr) {
            say(messages, "Can't open output file " + options.output_path + ".");
            state.status = exit_failure;
            return;
        }
        output = state.output_file;
    } else if (stdout_is_input) {
        say(stderr, "Can't write the dump to the input file " + options.input_path + ".");
        state.status = exit_failure;
        return;
    }

    // The writers hand over their text in whole blocks; a stream buffer would only copy each
    // block once more and split its write in two.
    std::setvbuf(output, nullptr, _IONBF, 0);
    const DumpStatus dumped = write_dump(output, state.event, options.mode);
    if (dumped == DumpStatus::read_failed) state.status = exit_incomplete;
    state.written = dumped == DumpStatus::complete;
}

// One rule for every way a run ends: the input and the output file are closed, and a run that
// would succeed keeps its 0 only when all it wrote reached its destination (the dump or the
// usage text, the output file's close, standard output's last flush). A run that has failed
// keeps its status, whatever became of its message.
int finish_run(RunState& state) {
    bool written = state.written;
    if (state.input != nullptr && std::fclose(state.input) != 0) written = false;
    if (state.output_file != nullptr) {
        // Closing flushes; a write error left on the stream counts as well.
        const bool stream_failed = std::ferror(state.output_file) != 0;
        if (std::fclose(state.output_file) != 0 || stream_failed) written = false;
    }
    // Standard output is flushed, never closed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) written = false;
    return state.status == exit_ok && !written ? exit_incomplete : state.status;
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    RunState state;
    run_sequence(arguments, state);
    return finish_run(state);
}

}  // namespace kvo
