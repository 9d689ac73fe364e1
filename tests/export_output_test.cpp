// Where kvo2sac's and kvo2mseed's output and messages go: never into the input or another
// event file; a FIFO, standard output, a short data block, an existing or a read-only output,
// and the help and version texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <kvo/sac.h>

#include "export_programs.h"
#include "support/other_user.h"
#include "support/param_names.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

// A FIFO as the output is written through, not opened to be compared first (which would wait
// for a writer that never comes).
TEST(ExportOutput, IntoAFifoWithAReader) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(full_v3_event())));
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
    // Filled by the reader thread and read here after the join, so it needs no lock.
    std::string received;
    // Opening a FIFO for reading blocks until something opens it for writing. The reader therefore
    // has its own thread, started before the program runs.
    std::thread reader([&] { received = read_text(dir.file("fifo")); });
    ProcessRequest request{{"-t", "A", "ev.kvo", "fifo"}, dir.path};
    request.program = kvo2sac;
    // A program that waits on the FIFO is stopped and reported as timed out, so the test fails
    // rather than hangs.
    request.time_limit_seconds = 20;
    const ProcessResult result = run_program(request);
    // A program stopped early may not have opened the FIFO, which leaves the reader blocked in its
    // open and would make the join wait for good. Opening the writing end and closing it gives the
    // reader an end of file.
    if (result.timed_out) {
        // Unblock the reader before failing.
        std::FILE* const unblock = std::fopen(dir.file("fifo").c_str(), "wb");
        if (unblock != nullptr) std::fclose(unblock);
    }
    reader.join();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(0, result.exit_status) << result.stderr_text;
    // The event's 100 samples take 4 bytes each, so 400 bytes follow the header. A FIFO opened and
    // closed once beforehand could end the reader early and leave fewer.
    EXPECT_EQ(sac_header_size + 4 * 100, received.size());
}

// One way of wiring the standard streams of a run. Rows are filled by position and leave trailing
// fields at their defaults, so a new field belongs at the end: one put in the middle would shift
// the values of the rows below.
struct StreamCase {
    const char* name;
    bool mseed;
    std::vector<std::string> arguments;  // the input is ev.kvo; a note is said on it
    std::string stderr_file = {};        // standard error onto this file, as 2>> does
    bool stderr_read_write = false;      // ... as 2<> does
    std::vector<int> closed = {};        // descriptors closed at the start, as >&- 2>&- do
    bool stderr_on_stdout = false;       // 2>&1
    // When this is not 0 the run is a refusal: the output field is then not looked at, and "out"
    // must keep its old text.
    int status = 0;
    std::string output = "out";          // where the bytes of a normal run must be; "-": stdout
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the bytes of the struct.
void PrintTo(const StreamCase& row, std::ostream* os) { *os << row.name; }

class Streams : public ::testing::TestWithParam<StreamCase> {};

// Runs the program twice on the same input: once in "ref" without the row's stream settings, to
// get the expected bytes, then in the scratch folder as the row says. The event files there must
// come out byte for byte as they went in.
TEST_P(Streams, TheOutputIsThatOfANormalRunAndNoOtherFileChanges) {
    const StreamCase& row = GetParam();
    const std::string& program = row.mseed ? kvo2mseed : kvo2sac;
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    ScratchDir dir;
    const std::vector<unsigned char> input = eventgen::file_bytes(full_v3_event());
    // A different event from the input, so other.kvo stands for an unrelated recording, while
    // copy.kvo has the input's bytes under another name.
    const std::vector<unsigned char> other = eventgen::file_bytes(plain_v2_event());
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ASSERT_TRUE(eventgen::write_file(dir.file("copy.kvo"), input));
    ASSERT_TRUE(eventgen::write_file(dir.file("other.kvo"), other));
    // This text is in "out" before the run, so a refused run, or one whose output goes elsewhere,
    // can be seen to have left it alone.
    const std::string old = "an older output\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("out"), {old.begin(), old.end()}));
    // The reference has a folder of its own so that its input can also be called ev.kvo and its
    // output cannot replace the "out" under test.
    ASSERT_EQ(0, mkdir(dir.file("ref").c_str(), 0755));
    ASSERT_TRUE(eventgen::write_file(dir.file("ref/ev.kvo"), input));
    const ProcessResult reference = run_in(program, dir.file("ref"), {"ev.kvo", "out"});
    ASSERT_EQ(0, reference.exit_status) << reference.stderr_text;
    // The rows depend on the program having something to say on standard error. Without this note,
    // a successful run with standard error on the input would pass without having tried to write
    // there. A -t among the arguments would silence it.
    ASSERT_NE(std::string::npos, reference.stderr_text.find(": note: ev.kvo: station code"));

    ProcessRequest request{row.arguments, dir.path};
    request.program = program;
    if (!row.stderr_file.empty()) request.stderr_path = dir.file(row.stderr_file);
    request.stderr_read_write = row.stderr_read_write;
    // A newly opened file takes the lowest free descriptor. With 1 and 2 closed at the start, the
    // output file could become descriptor 2 and receive the note among its samples; the comparison
    // with the reference would show that.
    request.closed_descriptors = row.closed;
    request.stderr_to_stdout = row.stderr_on_stdout;
    const ProcessResult result = run_program(request);
    EXPECT_EQ(row.status, result.exit_status) << result.stderr_text;
    EXPECT_EQ(input, read_bytes(dir.file("ev.kvo")));
    EXPECT_EQ(input, read_bytes(dir.file("copy.kvo")));
    EXPECT_EQ(other, read_bytes(dir.file("other.kvo")));
    // For the closed-descriptor rows the bytes go to bad.sac or bad.mseed, so "out" must still
    // hold the old text. Where standard error appends to "out" itself, the status is 0 and the
    // output is "out", so this check is passed over and the file must equal the reference instead.
    if (row.status != 0 || row.output != "out") {
        EXPECT_EQ(old, read_text(dir.file("out")));
    }
    if (row.status != 0) {
        EXPECT_EQ("", result.stdout_text);
    } else if (row.output == "-") {
        // The whole of standard output is compared, so in the 2>&1 row a note mixed in with the
        // samples would make it differ.
        EXPECT_EQ(read_text(dir.file("ref/out")), result.stdout_text);
    } else {
        EXPECT_EQ(read_text(dir.file("ref/out")), read_text(dir.file(row.output)));
    }
}

// The two refusals, a bad network code and a record length of 1000, matter as much as the
// successes: the error message itself is what would land in the input.
INSTANTIATE_TEST_SUITE_P(
    Runs, Streams,
    ::testing::Values(
        StreamCase{"standard error read-write on the input", false, {"ev.kvo", "out"}, "ev.kvo",
                   true},
        StreamCase{"standard error appending to the input", false, {"ev.kvo", "out"}, "ev.kvo"},
        StreamCase{"standard error appending to the input, miniSEED", true, {"ev.kvo", "out"},
                   "ev.kvo"},
        StreamCase{"a refusal with standard error appending to the input", false,
                   {"-n", "X-", "ev.kvo", "out"}, "ev.kvo", false, {}, false, 1},
        StreamCase{"a refusal with standard error read-write on the input, miniSEED", true,
                   {"-r", "1000", "ev.kvo", "out"}, "ev.kvo", true, {}, false, 1},
        StreamCase{"standard error appending to a copy of the input", true, {"ev.kvo", "out"},
                   "copy.kvo"},
        StreamCase{"standard error appending to another event file", false, {"ev.kvo", "out"},
                   "other.kvo"},
        StreamCase{"standard error appending to the output named", true, {"ev.kvo", "out"},
                   "out", false, {}, false, 0},
        StreamCase{"standard output and standard error closed", false, {"ev.kvo", "bad.sac"}, "",
                   false, {1, 2}, false, 0, "bad.sac"},
        StreamCase{"standard output and standard error closed, miniSEED", true,
                   {"ev.kvo", "bad.mseed"}, "", false, {1, 2}, false, 0, "bad.mseed"},
        StreamCase{"standard output as the output", true, {"ev.kvo", "-"}, "", false, {}, false,
                   0, "-"},
        StreamCase{"standard output as the output, the note not in it (2>&1)", false,
                   {"ev.kvo", "-"}, "", false, {}, true, 0, "-"}),
    row_name<StreamCase>);

// "-" is standard output, but never a terminal, the input or another event file.
TEST(ExportOutput, StandardOutputIsRefusedWhereItWouldLoseARecordingOrReachAScreen) {
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        const std::string name = program.substr(program.rfind('/') + 1);
        ScratchDir dir;
        const std::vector<unsigned char> input = eventgen::file_bytes(full_v3_event());
        const std::vector<unsigned char> other = eventgen::file_bytes(plain_v2_event());
        ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
        ASSERT_TRUE(eventgen::write_file(dir.file("other.kvo"), other));
        // A pseudo-terminal gives the program a real terminal to detect even where the tests run
        // without one. O_NOCTTY keeps it from becoming the test's controlling terminal.
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_LE(0, terminal);
        // The other side, named by ptsname, can be opened after grantpt and unlockpt, and while
        // this descriptor stays open. It is therefore closed after the last run.
        ASSERT_EQ(0, grantpt(terminal));
        ASSERT_EQ(0, unlockpt(terminal));
        // The kinds used must not truncate: a standard output that emptied ev.kvo on opening would
        // fail the byte comparisons below whatever the program did. The path is a std::string
        // because ptsname returns a buffer that a later call may overwrite.
        const struct {
            std::string stdout_path;
            StdoutKind kind;
            std::string message;
        } rows[] = {
            {ptsname(terminal), StdoutKind::appending,
             "standard output is a terminal; name an output file, or redirect it"},
            {dir.file("ev.kvo"), StdoutKind::appending, "standard output is the input file"},
            {dir.file("other.kvo"), StdoutKind::read_write,
             "standard output is an event file, which is never overwritten"},
        };
        for (const auto& row : rows) {
            // The station code is given so that no note about it is printed and standard error can
            // be compared whole with the refusal.
            ProcessRequest request{{"-t", "A", "ev.kvo", "-"}, dir.path, row.stdout_path};
            request.stdout_kind = row.kind;
            request.program = program;
            const ProcessResult result = run_program(request);
            EXPECT_EQ(1, result.exit_status) << name << ": " << row.message;
            EXPECT_EQ(name + ": " + row.message + "\n", result.stderr_text);
        }
        close(terminal);
        EXPECT_EQ(input, read_bytes(dir.file("ev.kvo")));
        EXPECT_EQ(other, read_bytes(dir.file("other.kvo")));
        // The "-" must not have been taken as a file name and created in the folder.
        EXPECT_FALSE(file_exists(dir.file("-"))) << name;
    }
}

// A short data block is exported as far as it goes, and the note names the file, as the
// converter's does.
TEST(ExportOutput, AShortDataBlockIsWrittenAndTheNoteNamesTheFile) {
    ScratchDir dir;
    EventImage image = full_v3_event();
    // The block is now 81 bytes: 40 samples of 2 bytes and one byte that makes no sample. The
    // header still promises 100, hence "40 of its 100" in the note.
    image.data.resize(40 * 2 + 1);  // 40 samples and an odd byte
    ASSERT_TRUE(eventgen::write_file(dir.file("short.kvo"), eventgen::file_bytes(image)));
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        const std::string name = program.substr(program.rfind('/') + 1);
        const ProcessResult result = run_in(program, dir.path, {"-t", "A", "short.kvo", "out"});
        EXPECT_EQ(0, result.exit_status) << name;
        EXPECT_EQ(name + ": note: short.kvo holds 40 of its 100 samples; those are written\n",
                  result.stderr_text);
        // A SAC file has a size that follows from its sample count, here 160 bytes after the
        // header. Both programs write to "out", so the size is checked before the next pass
        // replaces it.
        if (name == "kvo2sac") {
            EXPECT_EQ(sac_header_size + 4 * 40, read_bytes(dir.file("out")).size());
        }
    }
}

// A regular output is replaced whole: through a symbolic link at the link's target, with the
// old file's permissions, and with no temporary file left beside it.
TEST(ExportOutput, AnExistingOutputIsReplacedWholeAtItsTarget) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(full_v3_event())));
    ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
    const std::string old = "an older output\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("sub/old.sac"), {old.begin(), old.end()}));
    // Set by chmod because the umask does not apply to it. Under the common umask 022 a newly made
    // file would get 0644, so 0640 afterwards shows that the old mode was carried over.
    ASSERT_EQ(0, chmod(dir.file("sub/old.sac").c_str(), 0640));
    // The target is relative and is resolved from the link's own folder, so it means sub/old.sac
    // in the scratch folder.
    ASSERT_EQ(0, symlink("sub/old.sac", dir.file("link.sac").c_str()));
    // A run to a new name gives the bytes that the run through the link must also give.
    const ProcessResult direct = run_in(kvo2sac, dir.path, {"-t", "A", "ev.kvo", "new.sac"});
    ASSERT_EQ(0, direct.exit_status) << direct.stderr_text;
    const ProcessResult linked = run_in(kvo2sac, dir.path, {"-t", "A", "ev.kvo", "link.sac"});
    ASSERT_EQ(0, linked.exit_status) << linked.stderr_text;
    EXPECT_EQ(read_text(dir.file("new.sac")), read_text(dir.file("sub/old.sac")));
    // Had the output been renamed over the link, link.sac would be a regular file and read_symlink
    // would throw.
    EXPECT_EQ("sub/old.sac", std::filesystem::read_symlink(dir.file("link.sac")).string());
    struct stat status {};
    ASSERT_EQ(0, stat(dir.file("sub/old.sac").c_str(), &status));
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // so a bit added to the mode is noticed too.
    EXPECT_EQ(0640U, status.st_mode & 07777);
    EXPECT_EQ((std::vector<std::string>{"old.sac"}), tree_of(dir.file("sub")));
}

// A read-only output is kept as it is, as a plain open would keep it, though its folder would
// let a replacement be renamed over it. Root may write a file without write permission, so the
// runs are another user's (OtherUser).
TEST(ExportOutput, AReadOnlyOutputIsRefusedAndKept) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(full_v3_event())));
    const std::string old = "a protected output\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("ro.sac"), {old.begin(), old.end()}));
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        const std::string name = program.substr(program.rfind('/') + 1);
        OtherUser user;
        ProcessRequest request{{"-t", "A", "ev.kvo", "ro.sac"}, dir.path};
        request.program = program;
        ASSERT_TRUE(user.take(dir, request));
        // Comes after take, so that 0444 is the mode in force when the program starts.
        ASSERT_EQ(0, chmod(dir.file("ro.sac").c_str(), 0444));
        const ProcessResult result = run_program(request);
        EXPECT_EQ(1, result.exit_status) << name;
        EXPECT_EQ(name + ": cannot open output file ro.sac: Permission denied\n",
                  result.stderr_text);
        EXPECT_EQ(old, read_text(dir.file("ro.sac"))) << name;
        // The folder must hold the same two names after the refusal, with no half-made replacement
        // beside them.
        EXPECT_EQ((std::vector<std::string>{"ev.kvo", "ro.sac"}), tree_of(dir.path)) << name;
    }
}

TEST(ExportUsage, HelpAndVersionOnStandardOutput) {
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        const std::string name = program.substr(program.rfind('/') + 1);
        ScratchDir dir;
        const ProcessResult help = run_in(program, dir.path, {"-h"});
        EXPECT_EQ(0, help.exit_status);
        // A find result of 0 means that the help begins with this text; what follows it is free to
        // change.
        EXPECT_EQ(0U, help.stdout_text.find("Usage: " + name +
                                            " [-n NET] [-t STA] [-l LOC] [-c CHA]"))
            << help.stdout_text;
        // Checked both ways: kvo2mseed's help must have the encoding option and kvo2sac's must
        // not.
        EXPECT_EQ(name == "kvo2mseed", help.stdout_text.find("-e ENCODING") != std::string::npos);
        const ProcessResult version = run_in(program, dir.path, {"-V"});
        EXPECT_EQ(0, version.exit_status);
        EXPECT_EQ(name + " " + KVO2ASCII_VERSION_TEXT + "\n", version.stdout_text);
        // The long forms that the field's other tools take.
        EXPECT_EQ(help.stdout_text, run_in(program, dir.path, {"--help"}).stdout_text);
        EXPECT_EQ(version.stdout_text, run_in(program, dir.path, {"--version"}).stdout_text);
        // None of the four runs may leave a file in the folder.
        EXPECT_EQ(std::vector<std::string>{}, tree_of(dir.path));
    }
}

}  // namespace
}  // namespace kvo::testing
