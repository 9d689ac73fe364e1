// Runs the built kvo2ascii binary as a separate process and collects what it did.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kvo::testing {

struct ProcessResult {
    int exit_status = -1;   // -1 when the process did not exit normally
    int signal = 0;         // the signal that ended it, if any
    bool timed_out = false; // it was still running at the time limit and was killed
    std::string stdout_text;
    std::string stderr_text;
};

// Where the program's standard output goes.
enum class StdoutKind {
    collected,    // a file, read back into stdout_text (or `stdout_path` when one is given)
    closed,       // no standard output at all
    short_pipe,   // a pipe whose reader takes `pipe_read_bytes` bytes and then closes it
    appending,    // `stdout_path` opened for appending, as the shell's >> does
    read_write,   // `stdout_path` opened for reading and writing, not emptied, as 1<> does
};

struct ProcessRequest {
    std::vector<std::string> arguments = {};  // without the program name
    std::string working_dir = {};
    // Standard output is opened on this path for writing (for example /dev/full) instead of
    // being collected.
    std::string stdout_path = {};
    StdoutKind stdout_kind = StdoutKind::collected;
    std::size_t pipe_read_bytes = 0;
    // Start the program with SIGPIPE ignored, as some shells and services do: a write to a pipe
    // without a reader then fails with EPIPE instead of ending the process.
    bool ignore_sigpipe = false;
    int time_limit_seconds = 60;
    // The stack size limit of the process in KiB (ulimit -s), or 0 for the inherited one.
    unsigned stack_limit_kib = 0;
    // A command that runs the program, such as strace with its options; the program's path and
    // arguments follow it.
    std::vector<std::string> launcher = {};
    // Standard error onto the same open file as standard output, as 2>&1 does; stderr_text stays
    // empty.
    bool stderr_to_stdout = false;
    // Standard error appending to this path (as 2>> does) instead of being collected.
    std::string stderr_path = {};
    // Standard error on `stderr_path` opened for reading and writing, not emptied (as 2<> does).
    bool stderr_read_write = false;
    // When set, the program's whole environment (as env -i gives it), instead of the tests' own.
    bool fixed_environment = false;
    std::vector<std::string> environment = {};
    // The stack placed without address randomisation (setarch -R), which otherwise takes up to
    // 8 KiB off its top at random: the room left on a small stack is then the same in every run.
    bool fixed_stack_layout = false;
    // Descriptors closed before the program starts, as 2>&- does.
    std::vector<int> closed_descriptors = {};
    // The program to run instead of the binary under test (another program, to compare with).
    std::string program = {};
};

// The path of the binary under test (set by the build).
std::string kvo2ascii_binary();

// Runs the program the request names (request.program: kvo2sac, kvo2mseed, a tool to compare
// with), or the binary under test.
ProcessResult run_program(const ProcessRequest& request);

}  // namespace kvo::testing
