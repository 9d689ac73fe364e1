// The built binary against failing disks, broken pipes and paths that lead to the wrong place:
// a failed write must never end with status 0, nothing may hang, and no input file may be
// damaged by a run that names it as the output.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(WriteFailure, EveryDestinationReportsIt) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(full_v3_event())));
    ASSERT_EQ(0, symlink("/dev/full", dir.file("full").c_str()));
    ASSERT_EQ(0, symlink("/dev/null", dir.file("null").c_str()));

    ProcessRequest to_full_file{{"ev.kvo", "full"}, dir.path};
    EXPECT_EQ(255, run_kvo2ascii(to_full_file).exit_status) << "output file on a full disk";

    ProcessRequest stdout_full{{"ev.kvo"}, dir.path, "/dev/full"};
    EXPECT_EQ(255, run_kvo2ascii(stdout_full).exit_status) << "standard output on a full disk";

    ProcessRequest stdout_closed{{"/h", "ev.kvo"}, dir.path, "", StdoutKind::closed};
    EXPECT_EQ(255, run_kvo2ascii(stdout_closed).exit_status) << "standard output closed";

    ProcessRequest to_null{{"ev.kvo", "null"}, dir.path};
    EXPECT_EQ(0, run_kvo2ascii(to_null).exit_status) << "a device that accepts the dump";
}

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
    const ProcessResult result = run_kvo2ascii(request);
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

// However the output path reaches the input file, it must not be truncated or touched.
TEST(OutputNamesInput, RefusedByAnySpelling) {
    ScratchDir dir;
    const Bytes input = eventgen::file_bytes(full_v3_event());
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ASSERT_EQ(0, system(("mkdir " + dir.file("sub")).c_str()));
    ASSERT_EQ(0, link(dir.file("ev.kvo").c_str(), dir.file("hard.kvo").c_str()));
    ASSERT_EQ(0, link(dir.file("ev.kvo").c_str(), dir.file("sub/hard.kvo").c_str()));
    ASSERT_EQ(0, symlink("ev.kvo", dir.file("soft.kvo").c_str()));
    ASSERT_EQ(0, symlink("soft.kvo", dir.file("softer.kvo").c_str()));
    ASSERT_TRUE(make_old(dir.file("ev.kvo")));

    const std::pair<std::string, std::string> runs[] = {
        {"ev.kvo", "ev.kvo"},        {"ev.kvo", "./ev.kvo"},      {"ev.kvo", "sub/../ev.kvo"},
        {"ev.kvo", "hard.kvo"},      {"ev.kvo", "sub/hard.kvo"},  {"ev.kvo", "soft.kvo"},
        {"ev.kvo", "softer.kvo"},    {"soft.kvo", "ev.kvo"},      {"hard.kvo", "soft.kvo"},
    };
    for (const auto& [in, out] : runs) {
        const ProcessResult result = run_kvo2ascii({{in, out}, dir.path});
        EXPECT_EQ("Can't open output file " + out + ".\n", result.stdout_text) << in << " " << out;
        EXPECT_EQ(1, result.exit_status) << in << " " << out;
        EXPECT_EQ(input, read_bytes(dir.file("ev.kvo"))) << in << " " << out;
        EXPECT_EQ(long_ago_ns, modification_time(dir.file("ev.kvo"))) << in << " " << out;
    }
    // Reading through a link is fine when the output is elsewhere.
    const ProcessResult through_link = run_kvo2ascii({{"/h", "soft.kvo", "out.txt"}, dir.path});
    EXPECT_EQ(0, through_link.exit_status);
    EXPECT_EQ(full_v3_report, read_text(dir.file("out.txt")));
}

// Root reads a file whatever its mode, so the case only means something for another user.
TEST(InputUnreadable, ReportedAsNotFoundAndNoOutputMade) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, which can read a file without read permission";
    }
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("locked.kvo"), eventgen::file_bytes(full_v3_event())));
    ASSERT_EQ(0, chmod(dir.file("locked.kvo").c_str(), 0));
    const ProcessResult result = run_kvo2ascii({{"locked.kvo", "out.txt"}, dir.path});
    EXPECT_EQ("Input file locked.kvo not found.\n", result.stdout_text);
    EXPECT_EQ(1, result.exit_status);
    EXPECT_FALSE(file_exists(dir.file("out.txt")));
}

}  // namespace
}  // namespace kvo::testing
