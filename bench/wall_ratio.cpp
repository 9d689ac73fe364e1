// Times commands side by side: wall_ratio RUNS DESTINATION -- COMMAND... [-- COMMAND...]...
//
// Each command runs RUNS times, the commands taking turns (each round begins one command later,
// so that none always runs first or last), with its standard output sent to DESTINATION: "pipe"
// for a pipe that this program drains, or the path of a file, truncated before each run outside
// the timing. Prints the median wall time of each and its ratio to the last command's, the
// reference. A shared, noisy machine slows all commands alike, so the ratio means more than any
// time. A command is named by its program's file name and its arguments, or by LABEL where its
// first word is @LABEL (which is not run).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
    std::vector<char*> argv;  // null-terminated for execvp
    std::string text;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "wall_ratio: %s\n", message.c_str());
    std::exit(1);
}

// Runs the command once with its standard output on `output_fd`; when `drain_fd` is open, reads
// it to its end as a pipe's reader would. Returns the wall time in seconds.
double time_once(const Command& command, int output_fd, int drain_fd) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) fail("cannot fork");
    if (child == 0) {
        if (dup2(output_fd, STDOUT_FILENO) < 0) _exit(127);
        if (drain_fd >= 0) close(drain_fd);
        close(output_fd);
        execvp(command.argv[0], command.argv.data());
        _exit(127);
    }
    if (drain_fd >= 0) {
        close(output_fd);
        static char sink[1 << 16];
        while (read(drain_fd, sink, sizeof sink) > 0) {
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) fail("lost a child");
    const Clock::time_point end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("'" + command.text + "' failed");
    return std::chrono::duration<double>(end - start).count();
}

double run_to(const Command& command, const std::string& destination) {
    if (destination == "pipe") {
        int ends[2];
        if (pipe(ends) != 0) fail("cannot make a pipe");
        const double seconds = time_once(command, ends[1], ends[0]);
        close(ends[0]);
        return seconds;
    }
    const int fd = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot open " + destination);
    const double seconds = time_once(command, fd, -1);
    close(fd);
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Command> commands;
    int i = 3;
    while (i < argc && std::strcmp(argv[i], "--") == 0) {
        Command command;
        ++i;
        if (i < argc && argv[i][0] == '@') command.text = argv[i++] + 1;
        const bool labelled = !command.text.empty();
        for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
            command.argv.push_back(argv[i]);
            if (labelled) continue;
            // Named by the program's file name, its arguments in full.
            const char* word = argv[i];
            if (command.text.empty() && std::strrchr(word, '/') != nullptr) {
                word = std::strrchr(word, '/') + 1;
            }
            command.text += (command.text.empty() ? "" : " ") + std::string(word);
        }
        command.argv.push_back(nullptr);
        commands.push_back(command);
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 0;
    bool usable = argc >= 3 && runs >= 1 && commands.size() >= 2;
    for (const Command& command : commands) usable = usable && command.argv.size() >= 2;
    if (!usable) {
        std::fputs("usage: wall_ratio RUNS pipe|FILE -- [@LABEL] COMMAND... -- [@LABEL] "
                   "COMMAND...\n",
                   stderr);
        return 2;
    }
    const std::string destination = argv[2];
    const std::size_t count = commands.size();

    // One untimed turn each, so that all start from a warm page cache.
    for (const Command& command : commands) run_to(command, destination);
    std::vector<std::vector<double>> times(count);
    for (int round = 0; round < runs; ++round) {
        for (std::size_t turn = 0; turn < count; ++turn) {
            const std::size_t which = (static_cast<std::size_t>(round) + turn) % count;
            times[which].push_back(run_to(commands[which], destination));
        }
    }
    const double reference = median(times[count - 1]);
    for (std::size_t which = 0; which < count; ++which) {
        const double seconds = median(times[which]);
        std::printf("  to %-5s %-44s %8.3f ms   %5.2f\n",
                    destination == "pipe" ? "pipe" : "file", commands[which].text.c_str(),
                    seconds * 1e3, seconds / reference);
    }
    return 0;
}
