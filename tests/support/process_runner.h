// Runs the built kvo2ascii binary as a separate process and collects what it did.
#pragma once

#include <string>
#include <vector>

namespace kvo::testing {

struct ProcessResult {
    int exit_status = -1;   // -1 when the process did not exit normally
    int signal = 0;         // the signal that ended it, if any
    std::string stdout_text;
    std::string stderr_text;
};

struct ProcessSpec {
    std::vector<std::string> arguments = {};  // without the program name
    std::string working_dir = {};
    // Where standard output goes: empty collects it, otherwise this path is opened for writing
    // (for example /dev/full). `close_stdout` starts the program with standard output closed.
    std::string stdout_path = {};
    bool close_stdout = false;
};

// The path of the binary under test (set by the build).
std::string kvo2ascii_binary();

ProcessResult run_kvo2ascii(const ProcessSpec& spec);

}  // namespace kvo::testing
