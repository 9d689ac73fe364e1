// The built binary against failing disks, broken pipes and paths that lead to the wrong place:
// a failed write must never end with status 0, nothing may hang, and no input file may be
// damaged by a run that names it as the output.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/reader.h>

#include "support/other_user.h"
#include "support/process_runner.h"
#include "support/scratch_dir.h"
#include "test_files.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVO2ASCII_CLANG_ASAN 1
#endif
#endif

namespace kvo::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Where the run's text goes when it cannot be written: a full device, a closed standard output.
struct DestinationCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string stdout_path;  // relative to the working folder; empty: collected
    StdoutKind stdout_kind;
    int status;
    std::string stderr_text;  // the one line that says what failed, if anything did
};

void PrintTo(const DestinationCase& row, std::ostream* os) { *os << row.name; }

class WriteFailure : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(WriteFailure, NeverEndsInSuccess) {
    const DestinationCase& row = GetParam();
    ScratchDir dir;
    const Bytes input = eventgen::file_bytes(full_v3_event());
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ASSERT_TRUE(make_old(dir.file("ev.kvo")));
    ASSERT_EQ(0, symlink("/dev/full", dir.file("full").c_str()));
    ASSERT_EQ(0, symlink("/dev/null", dir.file("null").c_str()));
    ProcessRequest request{row.arguments, dir.path};
    if (!row.stdout_path.empty()) request.stdout_path = dir.file(row.stdout_path);
    request.stdout_kind = row.stdout_kind;
    const ProcessResult result = run_program(request);
    EXPECT_EQ(row.status, result.exit_status) << row.name;
    EXPECT_EQ(row.stderr_text, result.stderr_text) << row.name;
    EXPECT_EQ(input, read_bytes(dir.file("ev.kvo"))) << row.name;
    EXPECT_EQ(long_ago_ns, modification_time(dir.file("ev.kvo"))) << row.name;
}

const std::string stdout_full = "kvo2ascii: standard output: write error: No space left on device\n";
const std::string stdout_closed = "kvo2ascii: standard output: write error: Bad file descriptor\n";

INSTANTIATE_TEST_SUITE_P(
    Destinations, WriteFailure,
    ::testing::Values(
        DestinationCase{"output file on a full disk", {"ev.kvo", "full"}, "", StdoutKind::collected,
                        255, "kvo2ascii: full: write error: No space left on device\n"},
        DestinationCase{"standard output on a full disk", {"ev.kvo"}, "full",
                        StdoutKind::collected, 255, stdout_full},
        DestinationCase{"standard output closed", {"/h", "ev.kvo"}, "", StdoutKind::closed, 255,
                        stdout_closed},
        DestinationCase{"standard output closed, the dump into a file: nothing failed",
                        {"/h", "ev.kvo", "out.txt"}, "", StdoutKind::closed, 0, ""},
        DestinationCase{"a device that accepts the dump", {"ev.kvo", "null"}, "",
                        StdoutKind::collected, 0, ""},
        DestinationCase{"usage text asked for, onto a full disk", {"/?"}, "full",
                        StdoutKind::collected, 255, stdout_full},
        DestinationCase{"usage text asked for, standard output closed", {"/?"}, "",
                        StdoutKind::closed, 255, stdout_closed},
        DestinationCase{"a bad command line stays 1 whatever its usage text did", {"/x"}, "full",
                        StdoutKind::collected, 1, stdout_full},
        DestinationCase{"a missing input stays 1 whatever its message did", {"missing.kvo"}, "full",
                        StdoutKind::collected, 1, stdout_full}),
    row_name<DestinationCase>);

// A reader that stops early, as `kvo2ascii ev.kvo | head` does. With SIGPIPE at its default the
// program ends by that signal at its next write, as every Unix filter does; with SIGPIPE ignored
// the write fails with EPIPE and the run must end with 255. Either way it must end promptly: the
// dump (250000 lines, 1.75 MB) is far larger than a pipe holds, so it cannot have been written in
// full before the reader left.
struct PipeCase {
    const char* name;
    std::size_t bytes_read;
    bool ignore_sigpipe;
    int signal;  // the signal that must end the run, or 0
    int status;  // the exit status when no signal ends it
};

void PrintTo(const PipeCase& row, std::ostream* os) { *os << row.name; }

class EarlyClosingReader : public ::testing::TestWithParam<PipeCase> {};

TEST_P(EarlyClosingReader, EndsTheRunWithoutSuccess) {
    const PipeCase& row = GetParam();
    ScratchDir dir;
    eventgen::EventImage image = eventgen::valid_event(3, 250000);
    eventgen::set_samples(image, std::vector<std::int16_t>(250000, INT16_MIN));
    ASSERT_TRUE(eventgen::write_file(dir.file("big.kvo"), eventgen::file_bytes(image)));

    ProcessRequest request{{"big.kvo"}, dir.path, "", StdoutKind::short_pipe, row.bytes_read,
                     row.ignore_sigpipe, 30};
    const ProcessResult result = run_program(request);
    EXPECT_FALSE(result.timed_out) << row.name;
    EXPECT_EQ(row.signal, result.signal) << row.name;
    EXPECT_EQ(row.status, result.exit_status) << row.name;
    EXPECT_EQ(row.bytes_read, result.stdout_text.size()) << row.name;
    EXPECT_EQ("", result.stderr_text) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, EarlyClosingReader,
    ::testing::Values(
        PipeCase{"reader closes at once, SIGPIPE ends the run", 0, false, SIGPIPE, -1},
        PipeCase{"reader closes after 64 KiB, SIGPIPE ends the run", 65536, false, SIGPIPE, -1},
        PipeCase{"reader closes at once, SIGPIPE ignored gives 255", 0, true, 0, 255},
        PipeCase{"reader closes after 64 KiB, SIGPIPE ignored gives 255", 65536, true, 0, 255}),
    row_name<PipeCase>);

// Disk faults made real: strace fails one read or write system call on one file of the run.
bool have_strace() { return std::system("command -v strace >/dev/null 2>&1") == 0; }

// A launcher that makes call number `which` (counted from 1) of `call` on `path` fail with
// `error`, and logs every such call on that path to `log`.
std::vector<std::string> failing(const std::string& call, const std::string& error, int which,
                                 const std::string& path, const std::string& log) {
    // LeakSanitizer cannot work under ptrace; in a sanitizer build the other runs check leaks.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    const std::string no_leak_check =
        std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":detect_leaks=0";
    return {"strace", "-qq", "-o", log, "-E", "ASAN_OPTIONS=" + no_leak_check, "-P", path,
            "-e", "trace=" + call,
            "-e", "inject=" + call + ":error=" + error + ":when=" + std::to_string(which)};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The first `lines` lines of `text`.
std::string first_lines(const std::string& text, std::size_t lines) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines && end != std::string::npos; ++i) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// The bytes that the successful calls of a strace log returned, added up.
std::size_t bytes_done(const std::string& log) {
    std::size_t total = 0;
    for (std::size_t at = log.find(") = "); at != std::string::npos; at = log.find(") = ", at + 1)) {
        const std::size_t line_end = log.find('\n', at);
        if (log.compare(at + 4, 1, "-") != 0 && log.substr(at, line_end - at).find("INJECTED") == std::string::npos) {
            total += std::stoul(log.substr(at + 4));
        }
    }
    return total;
}

// Compares two long texts by their size and first difference, not by printing them whole.
::testing::AssertionResult same_text(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got "
                                         << actual.size() << ", first difference at byte " << at;
}

struct InjectedCase {
    const char* name;
    std::vector<std::string> arguments;  // the input is big.kvo
    const char* call;
    const char* error;
    int which;
    const char* path;          // the file whose calls are counted and failed
    int status;
    const char* output;        // where the dump goes: the output file, or stdout.txt
    // The output's expected lines: the dump without the fault cut after this many of its lines;
    // not_created when the output must not be created at all, up_to_the_failure for the bytes
    // that the writes before the failed one wrote.
    std::size_t lines_kept;
    const char* message;       // what standard output says when the dump goes elsewhere
    const char* stderr_text;   // the line that says what failed
};

void PrintTo(const InjectedCase& row, std::ostream* os) { *os << row.name; }

constexpr std::size_t not_created = std::string::npos;
constexpr std::size_t up_to_the_failure = std::string::npos - 1;
constexpr std::size_t report_lines = 23;  // the report and "Data:"
constexpr std::size_t block_samples = sample_block_size / sample_size;

class InjectedFault : public ::testing::TestWithParam<InjectedCase> {};

TEST_P(InjectedFault, StopsAtTheFaultAndSaysSo) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
    const InjectedCase& row = GetParam();
    ScratchDir dir;
    eventgen::EventImage image = eventgen::valid_event(3, 250000);
    std::vector<std::int16_t> samples(250000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7);
    eventgen::set_samples(image, samples);
    const Bytes input = eventgen::file_bytes(image);
    ASSERT_TRUE(eventgen::write_file(dir.file("big.kvo"), input));
    ASSERT_TRUE(make_old(dir.file("big.kvo")));
    const std::string full_dump = run_program({{"big.kvo"}, dir.path}).stdout_text;
    ASSERT_EQ(report_lines + 250000, count_of(full_dump, "\n"));

    ProcessRequest request{row.arguments, dir.path, dir.file("stdout.txt")};
    request.launcher = failing(row.call, row.error, row.which, dir.file(row.path), dir.file("calls.log"));
    const ProcessResult result = run_program(request);
    EXPECT_EQ(row.status, result.exit_status) << row.name;
    const std::string calls = read_text(dir.file("calls.log"));
    EXPECT_EQ(1u, count_of(calls, "(INJECTED)")) << row.name << ": the fault was not made\n" << calls;
    // Nothing more is asked of a file after its first failed write: no hole in the output.
    if (std::string(row.call) == "write") {
        EXPECT_EQ(static_cast<std::size_t>(row.which), count_of(calls, "write(")) << row.name << "\n" << calls;
    }
    const std::string output = read_text(dir.file(row.output));
    if (row.lines_kept == not_created) {
        EXPECT_FALSE(file_exists(dir.file(row.output))) << row.name;
    } else if (row.lines_kept == up_to_the_failure) {
        const std::size_t written = bytes_done(calls);
        EXPECT_LT(0u, written) << row.name;
        // The dump goes out in whole pages (a line may be cut between two writes, as a full
        // disk's short write would cut it anyway): no write ends inside a page.
        EXPECT_EQ(0u, written % 4096) << row.name << ": the writes end inside a page";
        EXPECT_TRUE(same_text(full_dump.substr(0, written), output)) << row.name;
    } else {
        EXPECT_TRUE(same_text(first_lines(full_dump, row.lines_kept), output)) << row.name;
    }
    if (std::string(row.output) != "stdout.txt") {
        EXPECT_EQ(row.message, read_text(dir.file("stdout.txt"))) << row.name;
    }
    EXPECT_EQ(row.stderr_text, result.stderr_text) << row.name;
    EXPECT_EQ(input, read_bytes(dir.file("big.kvo"))) << row.name;
    EXPECT_EQ(long_ago_ns, modification_time(dir.file("big.kvo"))) << row.name;
}

const char* const big_kvo_unreadable = "kvo2ascii: big.kvo: read error: Input/output error\n";

INSTANTIATE_TEST_SUITE_P(
    Strace, InjectedFault,
    ::testing::Values(
        InjectedCase{"read error in the prefix: invalid, no output file", {"big.kvo", "out.txt"},
                     "read", "EIO", 1, "big.kvo", 1, "out.txt", not_created,
                     "Invalid KVO event file.\n", big_kvo_unreadable},
        InjectedCase{"read error in the header: invalid, no output file", {"big.kvo", "out.txt"},
                     "read", "EIO", 2, "big.kvo", 1, "out.txt", not_created,
                     "Invalid KVO event file.\n", big_kvo_unreadable},
        InjectedCase{"read error in the first data block, output file", {"big.kvo", "out.txt"},
                     "read", "EIO", 3, "big.kvo", 255, "out.txt", report_lines, "",
                     big_kvo_unreadable},
        InjectedCase{"read error in the third data block, standard output", {"big.kvo"}, "read",
                     "EIO", 5, "big.kvo", 255, "stdout.txt", report_lines + 2 * block_samples, "",
                     big_kvo_unreadable},
        InjectedCase{"the first write fails: nothing written after it", {"big.kvo", "out.txt"},
                     "write", "ENOSPC", 1, "out.txt", 255, "out.txt", 0, "",
                     "kvo2ascii: out.txt: write error: No space left on device\n"},
        InjectedCase{"the first write to standard output fails", {"/d", "big.kvo"}, "write", "ENOSPC",
                     1, "stdout.txt", 255, "stdout.txt", 0, "",
                     "kvo2ascii: standard output: write error: No space left on device\n"},
        InjectedCase{"a later write fails: what came before stays whole", {"big.kvo", "out.txt"},
                     "write", "EIO", 3, "out.txt", 255, "out.txt", up_to_the_failure, "",
                     "kvo2ascii: out.txt: write error: Input/output error\n"},
        // A file system that reports a lost write only when the file is closed (a quota, NFS).
        InjectedCase{"closing standard output fails: 255", {"/h", "big.kvo"}, "close", "EIO", 1,
                     "stdout.txt", 255, "stdout.txt", report_lines - 1, "",
                     "kvo2ascii: standard output: write error: Input/output error\n"},
        InjectedCase{"closing the output file fails: 255", {"big.kvo", "out.txt"}, "close", "EDQUOT",
                     1, "out.txt", 255, "out.txt", report_lines + 250000, "",
                     "kvo2ascii: out.txt: write error: Disk quota exceeded\n"}),
    row_name<InjectedCase>);

// An export that fails while it replaces a good output keeps the old file and leaves no partial
// one: the disk fills, a write fails, the disk reports a lost write when the bytes are synced,
// or the rename itself fails.
struct ReplacementCase {
    const char* name;
    bool mseed;        // kvo2mseed, else kvo2sac
    const char* call;  // the system call whose first use fails (strace's syntax: a,b for any)
    const char* error;
    const char* cause;
};

void PrintTo(const ReplacementCase& row, std::ostream* os) { *os << row.name; }

class ExportReplacement : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(ExportReplacement, AFailureKeepsTheOldOutputAndLeavesNoPartialFile) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
    const ReplacementCase& row = GetParam();
    const std::string program = row.mseed ? KVO2MSEED_BINARY : KVO2SAC_BINARY;
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    ScratchDir dir;
    ScratchDir logs;
    const Bytes input = eventgen::file_bytes(full_v3_event());
    const Bytes old = {'o', 'l', 'd', '\n'};
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ASSERT_TRUE(eventgen::write_file(dir.file("out"), old));
    // No note is said (the station is given), so the first write is the output's.
    ProcessRequest request{{"-t", "A", "ev.kvo", "out"}, dir.path};
    request.program = program;
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    const std::string no_leak_check =
        std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":detect_leaks=0";
    request.launcher = {"strace", "-qq", "-o", logs.file("calls.log"), "-E",
                        "ASAN_OPTIONS=" + no_leak_check, "-e", std::string("trace=") + row.call,
                        "-e", std::string("inject=") + row.call + ":error=" + row.error + ":when=1"};
    const ProcessResult result = run_program(request);
    const std::string name = program.substr(program.rfind('/') + 1);
    EXPECT_EQ(1u, count_of(read_text(logs.file("calls.log")), "(INJECTED)"))
        << read_text(logs.file("calls.log"));
    EXPECT_EQ(255, result.exit_status);
    EXPECT_EQ(name + ": out: write error: " + row.cause + "\n", result.stderr_text);
    EXPECT_EQ(old, read_bytes(dir.file("out")));
    EXPECT_EQ((std::vector<std::string>{"ev.kvo", "out"}), tree_of(dir.path));
    EXPECT_EQ(input, read_bytes(dir.file("ev.kvo")));
}

INSTANTIATE_TEST_SUITE_P(
    Strace, ExportReplacement,
    ::testing::Values(
        ReplacementCase{"full disk, SAC", false, "write", "ENOSPC", "No space left on device"},
        ReplacementCase{"full disk, miniSEED", true, "write", "ENOSPC", "No space left on device"},
        ReplacementCase{"write error, SAC", false, "write", "EIO", "Input/output error"},
        ReplacementCase{"lost write told at the sync, miniSEED", true, "fsync", "EIO",
                        "Input/output error"},
        ReplacementCase{"quota told at the sync, SAC", false, "fsync", "EDQUOT",
                        "Disk quota exceeded"},
        ReplacementCase{"the rename fails, SAC", false, "rename,renameat,renameat2", "EIO",
                        "Input/output error"}),
    row_name<ReplacementCase>);

// No memory for the samples or the output (every allocation from the system failing once the
// input is open): status 255 and the cause, and the old output kept, never a status 0 with an
// empty file; in the one-file form and in a batch (-o DIR), whose output is the one its counting
// run wrote. Every brk fails from the start, so that the C library takes its memory by mmap,
// and the mmap calls are counted in a first run up to the input's open.
TEST(ExportFault, NoMemoryEndsInFailureAndKeepsTheOldOutput) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
#if defined(__SANITIZE_ADDRESS__) || defined(KVO2ASCII_CLANG_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator ends the process on a failed allocation";
#endif
    ScratchDir dir;
    ScratchDir logs;
    eventgen::EventImage image = full_v3_event();
    eventgen::set_sample_count(image, 250000);
    eventgen::set_samples(image, std::vector<std::int16_t>(250000, 7));
    ASSERT_TRUE(eventgen::write_file(dir.file("big.kvo"), eventgen::file_bytes(image)));
    const Bytes old = {'o', 'l', 'd', '\n'};
    for (const std::string program : {KVO2SAC_BINARY, KVO2MSEED_BINARY}) {
        if (program.empty()) continue;
        const std::string name = program.substr(program.rfind('/') + 1);
        const std::string folder = name + "_outputs";
        ASSERT_EQ(0, mkdir(dir.file(folder).c_str(), 0755));
        for (const bool batch : {false, true}) {
            const std::string form = name + (batch ? " -o " + folder : "");
            const std::vector<std::string> arguments =
                batch ? std::vector<std::string>{"-t", "A", "-o", folder, "big.kvo"}
                      : std::vector<std::string>{"-t", "A", "big.kvo", "out"};
            ASSERT_TRUE(eventgen::write_file(dir.file("out"), old));
            const auto run = [&](const std::string& mmap_failure) {
                ProcessRequest request{arguments, dir.path};
                request.program = program;
                request.launcher = {"strace", "-qq", "-o", logs.file("calls.log"), "-e",
                                    "trace=mmap,openat,brk", "-e", "inject=brk:error=ENOMEM"};
                if (!mmap_failure.empty()) {
                    request.launcher.insert(request.launcher.end(), {"-e", mmap_failure});
                }
                return run_program(request);
            };
            const ProcessResult counted = run("");
            ASSERT_EQ(0, counted.exit_status) << form << ": " << counted.stderr_text;
            const std::string calls = read_text(logs.file("calls.log"));
            const std::size_t input_opened = calls.find("\"big.kvo\"");
            ASSERT_NE(std::string::npos, input_opened) << calls;
            const std::size_t mmaps = count_of(calls.substr(0, input_opened), "mmap(");
            const std::vector<std::string> written = tree_of(dir.file(folder));
            ASSERT_EQ(batch ? 1u : 0u, written.size()) << form;
            const std::string output = batch ? folder + "/" + written[0] : "out";
            ASSERT_TRUE(eventgen::write_file(dir.file(output), old));
            const std::vector<std::string> tree = tree_of(dir.path);
            const ProcessResult starved =
                run("inject=mmap:error=ENOMEM:when=" + std::to_string(mmaps + 1) + "+");
            EXPECT_EQ(255, starved.exit_status) << form;
            EXPECT_EQ(name + ": big.kvo: Cannot allocate memory; nothing written\n",
                      starved.stderr_text)
                << form;
            EXPECT_EQ(old, read_bytes(dir.file(output))) << form;
            EXPECT_EQ(tree, tree_of(dir.path)) << form;
        }
    }
}

// The read-ahead block and the text block live off the stack, and symbols are bound at load, so
// a whole dump runs under the smallest stack limit wherever cat does: the deepest point of a run
// is then the dynamic loader mapping the C library, as for cat. (A symbol bound on its first call
// runs the loader's resolver, which saves the vector registers, about 1 KiB further down, under
// the report's number texts.) Randomisation takes up to 8 KiB off the top of the stack, a
// different amount each run, so here the stack is laid out without it and the environment is one
// variable of a chosen size: the run cannot pass or fail by chance. The room is cat's own: the
// largest environment with which cat, started by a name and arguments of the same lengths,
// survives `ulimit -s 16`; the program must survive it less 256 bytes, the loader's share for
// the one more library the program names (the loader itself) and then some.
ProcessRequest on_smallest_stack(const std::string& dir, const std::string& program,
                                 std::size_t environment_bytes) {
    ProcessRequest request{{"big.kvo", "out.txt"}, dir};
    request.program = program;
    request.stack_limit_kib = 16;
    request.fixed_stack_layout = true;
    request.fixed_environment = true;
    request.environment = {"P=" + std::string(environment_bytes, 'x')};
    return request;
}

TEST(SmallStack, WholeDumpOfTheLargestFileWhereverCatRuns) {
#if defined(__SANITIZE_ADDRESS__) || defined(KVO2ASCII_CLANG_ASAN)
    GTEST_SKIP() << "the sanitizer runtime needs a larger stack";
#endif
    ScratchDir dir;
    eventgen::EventImage image = eventgen::valid_event(3, 250000);
    eventgen::set_samples(image, std::vector<std::int16_t>(250000, INT16_MIN));
    ASSERT_TRUE(eventgen::write_file(dir.file("big.kvo"), eventgen::file_bytes(image)));
    // Names of one length for both programs: the kernel copies each onto the stack twice.
    ASSERT_EQ(0, symlink(kvo2ascii_binary().c_str(), dir.file("k").c_str()));
    ASSERT_EQ(0, symlink("/bin/cat", dir.file("c").c_str()));
    const auto cat_survives = [&](std::size_t environment_bytes) {
        EXPECT_TRUE(eventgen::write_file(dir.file("out.txt"), {'x', '\n'}));
        return run_program(on_smallest_stack(dir.path, "./c", environment_bytes)).exit_status == 0;
    };
    if (!cat_survives(0)) GTEST_SKIP() << "cat cannot run under ulimit -s 16 here";
    std::size_t room = 0;          // cat survives an environment of this size
    std::size_t too_much = 16384;  // and not this one, which fills the whole stack
    while (too_much - room > 16) {
        const std::size_t middle = (room + too_much) / 2;
        (cat_survives(middle) ? room : too_much) = middle;
    }
    ASSERT_GT(room, 256u);
    const ProcessResult result = run_program(on_smallest_stack(dir.path, "./k", room - 256));
    EXPECT_EQ(0, result.signal) << "cat survives an environment of " << room << " bytes";
    EXPECT_EQ(0, result.exit_status);
    std::string listing = "Data:\n";
    for (int i = 0; i < 250000; ++i) listing += "-32768\n";
    const std::string dump = read_text(dir.file("out.txt"));
    EXPECT_EQ(report_lines + 250000, count_of(dump, "\n"));
    ASSERT_LE(listing.size(), dump.size());
    EXPECT_TRUE(same_text(listing, dump.substr(dump.size() - listing.size())));
}

// Tells whether a file was opened for writing or written, by whatever process: inotify reports
// IN_CLOSE_WRITE when a descriptor opened for writing is closed, IN_MODIFY for a write or a
// truncation.
struct WriteWatch {
    int fd;
    explicit WriteWatch(const std::string& path) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd >= 0 && inotify_add_watch(fd, path.c_str(), IN_CLOSE_WRITE | IN_MODIFY) < 0) {
            close(fd);
            fd = -1;
        }
    }
    ~WriteWatch() {
        if (fd >= 0) close(fd);
    }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // What happened since the last call: "opened for writing", "written", both, or "".
    std::string seen() {
        alignas(inotify_event) char events[4096];
        std::string what;
        for (ssize_t got; (got = read(fd, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if ((event->mask & IN_CLOSE_WRITE) != 0) what += "opened for writing ";
                if ((event->mask & IN_MODIFY) != 0) what += "written ";
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return what;
    }

    // What happened, once the close of a file opened for writing has been seen. A FUSE file
    // system tells its backing file's close when the kernel releases the mirrored file, after
    // the program has ended and at a time of its own: waiting for that event (rather than for
    // any time) makes the answer the same in every run.
    std::string seen_once_closed() {
        std::string what = seen();
        for (int waited = 0; what.find("opened for writing") == std::string::npos && waited < 600;
             ++waited) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) what += seen();
        }
        return what;
    }
};

// However the output path reaches the input file, it must not be truncated or touched, nor even
// opened for writing; a copy of the input is taken for it too.
TEST(OutputNamesInput, RefusedByAnySpelling) {
    ScratchDir dir;
    const Bytes input = eventgen::file_bytes(full_v3_event());
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ASSERT_TRUE(eventgen::write_file(dir.file("copy.kvo"), input));
    ASSERT_EQ(0, system(("mkdir " + dir.file("sub")).c_str()));
    ASSERT_EQ(0, link(dir.file("ev.kvo").c_str(), dir.file("hard.kvo").c_str()));
    ASSERT_EQ(0, link(dir.file("ev.kvo").c_str(), dir.file("sub/hard.kvo").c_str()));
    ASSERT_EQ(0, symlink("ev.kvo", dir.file("soft.kvo").c_str()));
    ASSERT_EQ(0, symlink("soft.kvo", dir.file("softer.kvo").c_str()));
    ASSERT_TRUE(make_old(dir.file("ev.kvo")));
    ASSERT_TRUE(make_old(dir.file("copy.kvo")));
    WriteWatch input_watch(dir.file("ev.kvo"));
    WriteWatch copy_watch(dir.file("copy.kvo"));
    ASSERT_LE(0, input_watch.fd);
    ASSERT_LE(0, copy_watch.fd);

    const std::pair<std::string, std::string> runs[] = {
        {"ev.kvo", "ev.kvo"},        {"ev.kvo", "./ev.kvo"},      {"ev.kvo", "sub/../ev.kvo"},
        {"ev.kvo", "hard.kvo"},      {"ev.kvo", "sub/hard.kvo"},  {"ev.kvo", "soft.kvo"},
        {"ev.kvo", "softer.kvo"},    {"soft.kvo", "ev.kvo"},      {"hard.kvo", "soft.kvo"},
        {"ev.kvo", "copy.kvo"},      {"copy.kvo", "softer.kvo"},
    };
    for (const auto& [in, out] : runs) {
        const ProcessResult result = run_program({{in, out}, dir.path});
        EXPECT_EQ("Can't open output file " + out + ".\n", result.stdout_text) << in << " " << out;
        EXPECT_EQ(1, result.exit_status) << in << " " << out;
        for (const char* name : {"ev.kvo", "copy.kvo"}) {
            EXPECT_EQ(input, read_bytes(dir.file(name))) << in << " " << out << ": " << name;
            EXPECT_EQ(long_ago_ns, modification_time(dir.file(name))) << in << " " << out << ": " << name;
        }
        EXPECT_EQ("", input_watch.seen()) << in << " " << out << ": ev.kvo";
        EXPECT_EQ("", copy_watch.seen()) << in << " " << out << ": copy.kvo";
    }
    // Reading through a link is fine when the output is elsewhere.
    const ProcessResult through_link = run_program({{"/h", "soft.kvo", "out.txt"}, dir.path});
    EXPECT_EQ(0, through_link.exit_status);
    EXPECT_EQ(full_v3_report, read_text(dir.file("out.txt")));
}

// A second file system over the input's folder, as FUSE, NFS, sshfs or SMB give one: the input
// seen through it has a device of its own, so identity cannot tell; its looks do. Whatever way
// the mirror is named, the input is never opened for writing, and no message lands in it.
struct MirrorCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string stdout_file;  // standard output appending to this file, or empty: collected
    bool stderr_on_stdout;
    std::string expected_stdout;
    std::string expected_stderr;
};

TEST(SecondFileSystem, TheInputThroughAMirrorIsRefused) {
    if (std::system("command -v bindfs >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "bindfs (Debian bindfs) is not installed, so no second file system";
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        GTEST_SKIP() << "no usable /dev/fuse here, so no FUSE mount for bindfs";
    }
    ScratchDir dir;
    const Bytes input = eventgen::file_bytes(full_v3_event());
    ASSERT_EQ(0, mkdir(dir.file("orig").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("mirror").c_str(), 0755));
    ASSERT_TRUE(eventgen::write_file(dir.file("orig/ev.kvo"), input));
    ASSERT_TRUE(make_old(dir.file("orig/ev.kvo")));
    if (std::system(("bindfs " + dir.file("orig") + " " + dir.file("mirror")).c_str()) != 0) {
        GTEST_SKIP() << "bindfs cannot mount here (no permission for FUSE mounts)";
    }
    struct Unmount {
        std::string path;
        ~Unmount() {
            const std::string command = "fusermount -u " + path + " || fusermount3 -u " + path +
                                        " || umount " + path;
            EXPECT_EQ(0, std::system(("(" + command + ") 2>/dev/null").c_str()));
        }
    } unmount{dir.file("mirror")};
    struct stat original {};
    struct stat mirrored {};
    ASSERT_EQ(0, stat(dir.file("orig/ev.kvo").c_str(), &original));
    ASSERT_EQ(0, stat(dir.file("mirror/ev.kvo").c_str(), &mirrored));
    ASSERT_NE(original.st_dev, mirrored.st_dev) << "the mirror is no second file system";
    WriteWatch watch(dir.file("orig/ev.kvo"));
    ASSERT_LE(0, watch.fd);

    const std::string onto_input = "Can't write the dump to the input file orig/ev.kvo.\n";
    const std::string looks = " looks like the input file (a copy of it, or the input reached "
                              "through another file system)\n";
    const MirrorCase rows[] = {
        {"the output names the mirror", {"orig/ev.kvo", "mirror/ev.kvo"}, "", false,
         "Can't open output file mirror/ev.kvo.\n", "kvo2ascii: mirror/ev.kvo" + looks},
        {"the input read through the mirror, the output names the original",
         {"mirror/ev.kvo", "orig/ev.kvo"}, "", false, "Can't open output file orig/ev.kvo.\n",
         "kvo2ascii: orig/ev.kvo" + looks},
        {"standard output appending to the mirror", {"orig/ev.kvo"}, "mirror/ev.kvo", false, "",
         onto_input},
        {"both appending to the mirror: nothing lands", {"orig/ev.kvo"}, "mirror/ev.kvo", true, "",
         ""},
        {"both appending to the mirror, a bad output path: nothing lands",
         {"orig/ev.kvo", "nodir/out.txt"}, "mirror/ev.kvo", true, "", ""},
    };
    for (const MirrorCase& row : rows) {
        ProcessRequest request{row.arguments, dir.path};
        if (!row.stdout_file.empty()) {
            request.stdout_path = dir.file(row.stdout_file);
            request.stdout_kind = StdoutKind::appending;
        }
        request.stderr_to_stdout = row.stderr_on_stdout;
        const ProcessResult result = run_program(request);
        EXPECT_EQ(1, result.exit_status) << row.name;
        EXPECT_EQ(row.expected_stdout, result.stdout_text) << row.name;
        EXPECT_EQ(row.expected_stderr, result.stderr_text) << row.name;
        EXPECT_EQ(input, read_bytes(dir.file("orig/ev.kvo"))) << row.name;
        EXPECT_EQ(long_ago_ns, modification_time(dir.file("orig/ev.kvo"))) << row.name;
        // Standard output on the mirror was opened for appending by the caller, as the shell's >>
        // does, and closed when the program ended; not one byte was written through it.
        EXPECT_EQ(row.stdout_file.empty() ? "" : "opened for writing ",
                  row.stdout_file.empty() ? watch.seen() : watch.seen_once_closed())
            << row.name;
    }
}

// Root reads a file whatever its mode, so the case runs as another user (OtherUser).
TEST(InputUnreadable, ReportedAsNotFoundAndNoOutputMade) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("locked.kvo"), eventgen::file_bytes(full_v3_event())));
    const Bytes input = eventgen::file_bytes(full_v3_event());
    ASSERT_TRUE(eventgen::write_file(dir.file("wo.kvo"), input));
    OtherUser user;
    ProcessRequest locked{{"locked.kvo", "out.txt"}, dir.path};
    ASSERT_TRUE(user.take(dir, locked));
    ASSERT_EQ(0, chmod(dir.file("locked.kvo").c_str(), 0));
    const ProcessResult result = run_program(locked);
    EXPECT_EQ("Input file locked.kvo not found.\n", result.stdout_text);
    EXPECT_EQ(1, result.exit_status);
    EXPECT_FALSE(file_exists(dir.file("out.txt")));

    // A write-only input with standard output appending to it (kvo2ascii wo.kvo >> wo.kvo): the
    // input cannot be opened, but the message still takes standard error.
    ASSERT_EQ(0, chmod(dir.file("wo.kvo").c_str(), 0200));
    ProcessRequest onto_itself{{"wo.kvo"}, dir.path, dir.file("wo.kvo"), StdoutKind::appending};
    onto_itself.program = locked.program;
    onto_itself.launcher = locked.launcher;
    const ProcessResult appended = run_program(onto_itself);
    EXPECT_EQ("Input file wo.kvo not found.\n", appended.stderr_text);
    EXPECT_EQ(1, appended.exit_status);
    ASSERT_EQ(0, chmod(dir.file("wo.kvo").c_str(), 0600));
    EXPECT_EQ(input, read_bytes(dir.file("wo.kvo")));
}

}  // namespace
}  // namespace kvo::testing
