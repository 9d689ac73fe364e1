// kvo2sac and kvo2mseed at edges the other tables leave. An input they cannot use whole: one
// that holds no sample, and one whose prefix or header cannot be read (the read made to fail
// with strace); each says so in one line on standard error, ends with its status, and makes no
// output file. And "--", which ends the options: the paths after it are paths, whatever they
// begin with.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/sac.h>

#include "support/process_runner.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

struct InputFaultCase {
    const char* name;
    bool mseed;        // kvo2mseed, else kvo2sac
    bool with_data;    // the event's 100 samples are stored, else none
    int failed_read;   // the read of the input that fails with EIO (1 the prefix, 2 the
                       // header), or 0 for none
    int status;
    const char* message;  // after the program's name
};

void PrintTo(const InputFaultCase& row, std::ostream* os) { *os << row.name; }

class ExportInputFault : public ::testing::TestWithParam<InputFaultCase> {};

TEST_P(ExportInputFault, SaysWhyAndWritesNothing) {
    const InputFaultCase& row = GetParam();
    const std::string program = row.mseed ? KVO2MSEED_BINARY : KVO2SAC_BINARY;
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    if (row.failed_read != 0 && std::system("command -v strace >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    ScratchDir dir;
    eventgen::EventImage image = full_v3_event();
    if (!row.with_data) image.data.clear();
    const std::vector<unsigned char> input = eventgen::file_bytes(image);
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ProcessRequest request{{"-t", "A", "ev.kvo", "out"}, dir.path};
    request.program = program;
    if (row.failed_read != 0) {
        // LeakSanitizer cannot work under ptrace; the other runs check leaks.
        const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
        const std::string no_leak_check =
            std::string(sanitizer_options != nullptr ? sanitizer_options : "") +
            ":detect_leaks=0";
        request.launcher = {"strace", "-qq", "-o", "/dev/null", "-E",
                            "ASAN_OPTIONS=" + no_leak_check, "-P", dir.file("ev.kvo"), "-e",
                            "trace=read", "-e",
                            "inject=read:error=EIO:when=" + std::to_string(row.failed_read)};
    }
    const ProcessResult result = run_program(request);
    const std::string name = program.substr(program.rfind('/') + 1);
    EXPECT_EQ(row.status, result.exit_status);
    EXPECT_EQ(name + ": " + row.message + "\n", result.stderr_text);
    EXPECT_EQ("", result.stdout_text);
    EXPECT_EQ((std::vector<std::string>{"ev.kvo"}), tree_of(dir.path));
    EXPECT_EQ(input, read_bytes(dir.file("ev.kvo")));
}

const char* const unreadable = "ev.kvo: read error: Input/output error; nothing written";

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportInputFault,
    ::testing::Values(
        InputFaultCase{"no sample stored, SAC", false, false, 0, 1,
                       "ev.kvo: the file holds no samples"},
        InputFaultCase{"no sample stored, miniSEED", true, false, 0, 1,
                       "ev.kvo: the file holds no samples"},
        InputFaultCase{"the prefix cannot be read, SAC", false, true, 1, 255, unreadable},
        InputFaultCase{"the header cannot be read, SAC", false, true, 2, 255, unreadable},
        InputFaultCase{"the prefix cannot be read, miniSEED", true, true, 1, 255, unreadable},
        InputFaultCase{"the header cannot be read, miniSEED", true, true, 2, 255, unreadable}),
    row_name<InputFaultCase>);

struct EndOfOptionsCase {
    const char* name;
    std::vector<std::string> arguments;  // the input is ev.kvo, or -ev.kvo where named
    std::string note = {};               // on standard error, after the program's name
};

void PrintTo(const EndOfOptionsCase& row, std::ostream* os) { *os << row.name; }

class ExportEndOfOptions : public ::testing::TestWithParam<EndOfOptionsCase> {};

TEST_P(ExportEndOfOptions, WritesTheOutputOfThePathsAfterIt) {
    const EndOfOptionsCase& row = GetParam();
    ScratchDir dir;
    const std::vector<unsigned char> input = eventgen::file_bytes(full_v3_event());
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ASSERT_TRUE(eventgen::write_file(dir.file("-ev.kvo"), input));
    for (const std::string program : {KVO2SAC_BINARY, KVO2MSEED_BINARY}) {
        if (program.empty()) continue;
        ProcessRequest request{row.arguments, dir.path};
        request.program = program;
        const ProcessResult result = run_program(request);
        EXPECT_EQ(0, result.exit_status) << program << ": " << result.stderr_text;
        const std::string name = program.substr(program.rfind('/') + 1);
        EXPECT_EQ(row.note.empty() ? "" : name + ": " + row.note + "\n", result.stderr_text);
        EXPECT_LT(sac_header_size, read_bytes(dir.file("out")).size()) << program;
        EXPECT_EQ((std::vector<std::string>{"-ev.kvo", "ev.kvo", "out"}), tree_of(dir.path));
        ASSERT_EQ(0, std::remove(dir.file("out").c_str()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportEndOfOptions,
    ::testing::Values(
        EndOfOptionsCase{"before the paths", {"-t", "A", "--", "ev.kvo", "out"}},
        EndOfOptionsCase{"before a path that begins with a minus",
                         {"-t", "A", "--", "-ev.kvo", "out"}},
        EndOfOptionsCase{"first of all", {"--", "ev.kvo", "out"},
                         "note: ev.kvo: station code STATI made from the sensor location "
                         "\"Station 7\" (-t gives another)"}),
    row_name<EndOfOptionsCase>);

}  // namespace
}  // namespace kvo::testing
