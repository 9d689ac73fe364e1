/*
 * Forks a child that arranges its descriptors, limits and environment as the request says and then
 * execs, while the parent collects the output and the status. One deadline, taken before the fork,
 * covers both the pipe read and the wait. Apart from the short pipe, collected output goes through
 * files in a scratch folder, so the child cannot stall on a full pipe while the parent waits.
 * Setup failures in the child show up as exit status 127.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "scratch_dir.h"

namespace kvo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever"; with 0 it only checks. A
// remainder of 0.4 ms also becomes 0.
int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads up to `limit` bytes from the pipe, giving up at the deadline or at end of file.
std::string read_some(int fd, std::size_t limit, Clock::time_point deadline) {
    std::string text;
    char buffer[4096];
    while (text.size() < limit) {
        pollfd ready{fd, POLLIN, 0};
        // A timeout or an error keeps what was read so far. A closed write end also wakes poll,
        // and read then returns 0.
        if (poll(&ready, 1, remaining_ms(deadline)) <= 0) break;
        // With a limit of 5000, a full first read of 4096 leaves at most 904 for the next, so the
        // pipe is not drained past the limit.
        const std::size_t wanted = std::min(sizeof buffer, limit - text.size());
        const ssize_t got = read(fd, buffer, wanted);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Waits for the child until the deadline, then kills it.
int wait_until(pid_t child, Clock::time_point deadline, bool& timed_out) {
    int status = 0;
    for (;;) {
        // Checked before the clock, so a child that has already ended is not counted as timed out,
        // even past the deadline.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        if (done < 0) throw std::runtime_error("waitpid failed");
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    timed_out = true;
    kill(child, SIGKILL);
    // Reaps the killed child, which would otherwise stay a zombie.
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
    return status;
}

}  // namespace

std::string kvo2ascii_binary() {
    return KVO2ASCII_BINARY;
}

ProcessResult run_program(const ProcessRequest& request) {
    ScratchDir capture;
    const std::string out_path = capture.file("stdout");
    const std::string err_path = capture.file("stderr");
    const std::string binary = request.program.empty() ? kvo2ascii_binary() : request.program;
    const StdoutKind kind = request.stdout_kind;
    // Standard output goes to the given path, in the kind's mode, or to a file collected here.
    const bool on_path = !request.stdout_path.empty();
    // Only the default flags create the file; for the other two kinds it must exist already, or
    // the child exits with 127.
    int out_flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (kind == StdoutKind::appending) out_flags = O_WRONLY | O_APPEND;
    if (kind == StdoutKind::read_write) out_flags = O_RDWR;

    std::vector<std::string> argv_text = request.launcher;
    argv_text.push_back(binary);
    argv_text.insert(argv_text.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `argv_text`, which must stay unchanged until the
    // exec.
    for (std::string& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment_text = request.environment;
    std::vector<char*> environment;
    for (std::string& variable : environment_text) environment.push_back(variable.data());
    environment.push_back(nullptr);

    int pipe_ends[2] = {-1, -1};
    if (kind == StdoutKind::short_pipe && pipe(pipe_ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const auto deadline = Clock::now() + std::chrono::seconds(request.time_limit_seconds);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // An ignored signal stays ignored across exec, so this reaches the program; the test
        // process keeps its own setting.
        std::signal(SIGPIPE, request.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        int out = -1;
        if (kind == StdoutKind::short_pipe) {
            // If the child kept this read end, the pipe would still have a reader after the parent
            // closes its own, and the program's writes would not fail.
            close(pipe_ends[0]);
            out = pipe_ends[1];
        } else {
            const std::string& target = on_path ? request.stdout_path : out_path;
            out = open(target.c_str(), out_flags, 0644);
        }
        const int err = request.stderr_path.empty()
                            ? open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                            : open(request.stderr_path.c_str(),
                                   request.stderr_read_write ? O_RDWR : O_WRONLY | O_APPEND);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(request.stderr_to_stdout ? out : err, 2);
        close(out);
        close(err);
        if (kind == StdoutKind::closed) close(1);
        // Done after 0, 1 and 2 are in place, so the list may name those as well.
        for (const int fd : request.closed_descriptors) close(fd);
        // The output paths were opened above, so relative ones start from the tests' folder, while
        // a relative program path with a slash starts from `working_dir`.
        if (!request.working_dir.empty() && chdir(request.working_dir.c_str()) != 0) _exit(127);
        if (request.stack_limit_kib != 0) {
            const rlim_t limit = rlim_t{request.stack_limit_kib} * 1024;
            // Lowers the hard limit too, so an unprivileged program cannot raise it again. 512 KiB
            // becomes 524288 bytes.
            const rlimit stack{limit, limit};
            if (setrlimit(RLIMIT_STACK, &stack) != 0) _exit(127);
        }
        if (request.fixed_stack_layout && personality(ADDR_NO_RANDOMIZE) < 0) _exit(127);
        // execve does no PATH search, so with a fixed environment the first word must be a path;
        // execvp also finds a bare name such as setpriv.
        if (request.fixed_environment) {
            execve(argv[0], argv.data(), environment.data());
        } else {
            execvp(argv[0], argv.data());
        }
        // Reached only when exec fails. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }

    ProcessResult result;
    if (kind == StdoutKind::short_pipe) {
        // While the parent holds a write end, read_some would see no end of file and would wait
        // until the deadline.
        close(pipe_ends[1]);
        result.stdout_text = read_some(pipe_ends[0], request.pipe_read_bytes, deadline);
        close(pipe_ends[0]);
    }
    const int status = wait_until(child, deadline, result.timed_out);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (kind == StdoutKind::collected && !on_path) result.stdout_text = read_text(out_path);
    if (request.stderr_path.empty()) result.stderr_text = read_text(err_path);
    return result;
}

}  // namespace kvo::testing
