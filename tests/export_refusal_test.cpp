// The runs kvo2sac and kvo2mseed refuse: each with its status and message, and no output file
// made or changed; and a read error in the samples.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "export_programs.h"
#include "support/param_names.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

using namespace header_field;

// One refused run. The rows below fill the members by position, so a new member belongs at the end
// or every row has to change.
struct RefusalCase {
    const char* name;
    bool mseed;  // kvo2mseed, else kvo2sac
    // Paths are relative to the scratch folder, which the program is run in, so the expected
    // messages can quote them as typed.
    std::vector<std::string> arguments;
    // 1 in the rows where the run is refused, 255 where writing fails after the output was opened
    // (/dev/full).
    int status;
    std::string message;  // all of standard error; the program's name is put in front of each line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failure would print the row as raw bytes.
void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }

// The inputs of every refusal: valid files, files that cannot be exported, links to the valid
// one, a copy of it, a full device and an older output.
void lay_out_inputs(const ScratchDir& dir) {
    // Every other event file here is derived from this one and differs in one respect, so a row's
    // message can be traced to that change alone.
    const EventImage valid = full_v3_event();  // 1999-12-31 23:59:50.5, 100 samples in 20 s
    EventImage no_channel = valid;
    eventgen::put(no_channel, sensor_orientation, 'X');
    // norate.kvo gets the end 23:59:50.5, which is the start in `valid`, so its span is 0 s.
    // second60.kvo reads 23:59:60.5, tenths.kvo keeps 23:59:50 with tenths of -1, and feb31.kvo
    // has a day that is in range for some months but not for February.
    const std::pair<const char*, EventImage> files[] = {
        {"ev.kvo", valid},
        {"bad.kvo", changed(valid, start_year, 2011)},
        {"norate.kvo", changed(changed(changed(changed(valid, end_hour, 23), end_minute, 59),
                                       end_second, 50), end_tenths, 5)},
        {"second60.kvo", changed(valid, start_second, 60)},
        {"tenths.kvo", changed(valid, start_tenths, -1)},
        {"feb31.kvo", changed(changed(valid, start_month, 2), start_day, 31)},
        {"orientation.kvo", no_channel},
    };
    for (const auto& [name, image] : files) {
        // An ASSERT needs a function that returns void, and a failure ends only this function, not
        // the test that called it.
        ASSERT_TRUE(eventgen::write_file(dir.file(name), eventgen::file_bytes(image)));
    }
    // A hard link is the same file under a second name. Comparing path texts would not find that
    // out, and there is no link to follow either.
    ASSERT_EQ(0, link(dir.file("ev.kvo").c_str(), dir.file("hard.kvo").c_str()));
    // The target is relative, so it resolves from the folder that holds the link, wherever the
    // scratch folder is made.
    ASSERT_EQ(0, symlink("ev.kvo", dir.file("sym.kvo").c_str()));
    // /dev/full can be opened, but each write to it fails with "No space left on device". That
    // gives a write failure without filling a real disk.
    ASSERT_EQ(0, symlink("/dev/full", dir.file("full").c_str()));
    // As a mirror of the input through a second file system looks: the same size and bytes.
    ASSERT_TRUE(eventgen::write_file(dir.file("copy.kvo"), eventgen::file_bytes(valid)));
    // Plain text, so the programs cannot take it for an event file. It serves twice: as an output
    // that must survive a refused run, and as a regular file in the middle of a path (old.sac/o),
    // which makes the open fail with "Not a directory".
    const std::string old = "an older output, which a refused run must leave as it is\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("old.sac"), {old.begin(), old.end()}));
}

// The fixture has no state of its own. The row holds the whole case, and each test makes its own
// scratch folder.
class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Runs one program once in a freshly filled folder, then compares status, both output streams and
// the folder with what the row and the earlier snapshot say.
TEST_P(Refusal, StatusMessageAndNoFileMadeOrChanged) {
    const RefusalCase& row = GetParam();
    const std::string& program = row.mseed ? kvo2mseed : kvo2sac;
    // An empty path stands for a program that was not built, and its rows are skipped instead of
    // failing.
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    // The name the program uses in its messages, kept apart from the path it is started by.
    const std::string name = row.mseed ? "kvo2mseed" : "kvo2sac";
    ScratchDir dir;
    lay_out_inputs(dir);
    // Has to come after lay_out_inputs and before the run. Taken earlier it would count the inputs
    // as changes, and taken later it would hide what the run did.
    const auto before = contents_of(dir);
    const ProcessResult result = run_in(program, dir.path, row.arguments);
    EXPECT_EQ(row.status, result.exit_status);
    // The whole of standard error is compared, so an extra line fails the test as surely as a
    // wrong one.
    EXPECT_EQ(said_by(name, row.message), result.stderr_text);
    EXPECT_EQ("", result.stdout_text);
    EXPECT_EQ(before, contents_of(dir));
}

// Rows about options mostly name the valid ev.kvo, so only the option can be at fault; the
// PARKFIELD row names a missing file, and its message shows that codes are checked before the
// input is opened. Numbers fail in stages: 1000 can be read but lies between the powers 512 and
// 1024, 99999999999 is past 32 bits, and the value of twenty digits is past 64 bits as well. When
// adding a row, keep its name unique, as row_name makes the test's name from the row.
INSTANTIATE_TEST_SUITE_P(
    Runs, Refusal,
    ::testing::Values(
        RefusalCase{"invalid file", true, {"bad.kvo", "out.mseed"}, 1,
                    "bad.kvo: Invalid KVO event file. The start year is outside 1960 to 2010.\n"},
        RefusalCase{"missing input", false, {"missing.kvo", "out.sac"}, 1,
                    "cannot open input file missing.kvo: No such file or directory\n"},
        RefusalCase{"no rate: a span of zero", true, {"norate.kvo", "out.mseed"}, 1,
                    "norate.kvo: the file gives no sampling rate: its end time is its start time "
                    "(a span of 0 s); give the rate with --rate\n"},
        RefusalCase{"second 60 is never rolled over", true, {"second60.kvo", "out.mseed"}, 1,
                    "second60.kvo: the start 1999-12-31 23:59:60.5 is no real time\n"},
        RefusalCase{"tenths -1 said as stored, not as a fraction", false, {"tenths.kvo", "out.sac"},
                    1, "tenths.kvo: the start 1999-12-31 23:59:50 is no real time: its tenths of "
                       "a second are -1, not 0 to 9\n"},
        RefusalCase{"31 February", false, {"feb31.kvo", "out.sac"}, 1,
                    "feb31.kvo: the start 1999-02-31 23:59:50.5 is no real time\n"},
        RefusalCase{"no channel from orientation X", true, {"orientation.kvo", "out.mseed"}, 1,
                    "orientation.kvo: the sensor orientation \"X\" is none of Z, N and E, so no "
                    "channel code can be made of it; give one with -c\n"},
        RefusalCase{"station too long, checked before the input", true,
                    {"-t", "PARKFIELD", "missing.kvo", "out.mseed"}, 1,
                    "station code \"PARKFIELD\" is longer than 5 characters\n"},
        RefusalCase{"bad character in the network", false, {"-n", "X-", "ev.kvo", "out.sac"}, 1,
                    "network code \"X-\" holds a character other than A-Z and 0-9\n"},
        RefusalCase{"lower-case channel", true, {"-c", "hnz", "ev.kvo", "out.mseed"}, 1,
                    "channel code \"hnz\" holds a character other than A-Z and 0-9\n"},
        RefusalCase{"record length not a power of 2", true, {"-r", "1000", "ev.kvo", "o"}, 1,
                    "record length 1000 is not a power of 2 from 256 to 8192\n"},
        RefusalCase{"record length past 8192", true, {"-r", "99999999999", "ev.kvo", "o"}, 1,
                    "record length \"99999999999\" is far too large (see kvo2mseed -h)\n"},
        RefusalCase{"record length not a number", true, {"-r", "4k", "ev.kvo", "o"}, 1,
                    "record length \"4k\" is not a whole number\n"},
        RefusalCase{"encoding 3", true, {"-e", "3", "ev.kvo", "o"}, 1,
                    "encoding 3 is none of 1 (16-bit integers), 10 (Steim-1) and 11 (Steim-2)\n"},
        RefusalCase{"SAC has no record length", false, {"-r", "512", "ev.kvo", "o"}, 1,
                    "unknown option \"-r\"\nsee kvo2sac -h\n"},
        RefusalCase{"option without its value", true, {"-n"}, 1,
                    "option -n needs a value\nsee kvo2mseed -h\n"},
        RefusalCase{"one path", false, {"ev.kvo"}, 1,
                    "give one input file and one output file (1 path given), or -o DIR and the "
                    "input files; see kvo2sac -h\n"},
        RefusalCase{"output is the input", true, {"-t", "A", "ev.kvo", "./ev.kvo"}, 1,
                    "output file ./ev.kvo is the input file\n"},
        RefusalCase{"output is a hard link to the input", false, {"-t", "A", "ev.kvo", "hard.kvo"},
                    1, "output file hard.kvo is the input file\n"},
        RefusalCase{"output is a symbolic link to the input", true,
                    {"-t", "A", "ev.kvo", "sym.kvo"}, 1, "output file sym.kvo is the input file\n"},
        RefusalCase{"output is a copy of the input, as a mirror looks", true,
                    {"-t", "A", "ev.kvo", "copy.kvo"}, 1,
                    "output file copy.kvo looks like the input file (a copy of it, or the input "
                    "reached through another file system)\n"},
        RefusalCase{"output is a copy of the input, SAC", false, {"-t", "A", "ev.kvo", "copy.kvo"},
                    1,
                    "output file copy.kvo looks like the input file (a copy of it, or the input "
                    "reached through another file system)\n"},
        RefusalCase{"an older output stays as it was", false, {"bad.kvo", "old.sac"}, 1,
                    "bad.kvo: Invalid KVO event file. The start year is outside 1960 to 2010.\n"},
        // No event file is overwritten (kvo2sac *.kvo in a folder of two recordings).
        RefusalCase{"another event file as the output", true, {"-t", "A", "ev.kvo", "norate.kvo"},
                    1, "output file norate.kvo is an event file, which is never overwritten\n"},
        RefusalCase{"another event file as the output, SAC", false,
                    {"-t", "A", "ev.kvo", "feb31.kvo"}, 1,
                    "output file feb31.kvo is an event file, which is never overwritten\n"},
        // The cause of a failed open, as the converter's failure lines give it.
        RefusalCase{"output in a missing folder", true, {"-t", "A", "ev.kvo", "nodir/o.mseed"}, 1,
                    "cannot open output file nodir/o.mseed: No such file or directory\n"},
        RefusalCase{"output through a regular file", false, {"-t", "A", "ev.kvo", "old.sac/o"},
                    1, "cannot open output file old.sac/o: Not a directory\n"},
        RefusalCase{"output is a folder", false, {"-t", "A", "ev.kvo", "."}, 1,
                    "cannot open output file .: Is a directory\n"},
        // Options as typed, and what is wrong with them.
        RefusalCase{"record length negative", true, {"-r", "-1", "ev.kvo", "o"}, 1,
                    "record length -1 is not a power of 2 from 256 to 8192\n"},
        RefusalCase{"record length of twenty digits", true,
                    {"-r", "99999999999999999999", "ev.kvo", "o"}, 1,
                    "record length \"99999999999999999999\" is far too large (see kvo2mseed -h)\n"},
        RefusalCase{"encoding far below int32", true, {"-e", "-99999999999", "ev.kvo", "o"}, 1,
                    "encoding \"-99999999999\" is far too small (see kvo2mseed -h)\n"},
        RefusalCase{"encoding a lone minus sign", true, {"-e", "-", "ev.kvo", "o"}, 1,
                    "encoding \"-\" is not a whole number\n"},
        RefusalCase{"the option letter of getopt's own syntax", false, {"-:", "ev.kvo", "o"}, 1,
                    "unknown option \"-:\"\nsee kvo2sac -h\n"},
        RefusalCase{"an unknown long option", true, {"--record", "512", "ev.kvo", "o"}, 1,
                    "unknown option \"--record\"\nsee kvo2mseed -h\n"},
        RefusalCase{"a long option as the value of -t is a station code", false,
                    {"-t", "--help", "ev.kvo", "o"}, 1,
                    "station code \"--help\" holds a character other than A-Z and 0-9\n"},
        RefusalCase{"a code of 5000 characters is not echoed whole", true,
                    {"-t", std::string(5000, 'S'), "ev.kvo", "o"}, 1,
                    "station code \"SSSSSSSSSSSSSSSSSSSS...\" (5000 characters) is longer than 5 "
                    "characters\n"},
        RefusalCase{"write failure on a full device", false, {"-t", "A", "ev.kvo", "full"}, 255,
                    "full: write error: No space left on device\n"},
        RefusalCase{"write failure on a full device, miniSEED", true,
                    {"-t", "A", "ev.kvo", "full"}, 255,
                    "full: write error: No space left on device\n"}),
    row_name<RefusalCase>);

// A read error in the data: status 255, and no output file.
TEST(ExportFault, ReadErrorInTheSamplesWritesNothing) {
    // `command -v` returns a nonzero status when the shell finds no strace. The redirections keep
    // its answer out of the test's log.
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
    ScratchDir dir;
    // The fault hits the third read, so the file needs samples left to read once the prefix and
    // the header are in. Both programs share this input, and neither may leave an "out" behind for
    // the other.
    ASSERT_TRUE(eventgen::write_file(dir.file("big.kvo"),
                                     eventgen::file_bytes(comparison_file("v3_long_count.kvo"))));
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        ProcessRequest request{{"-t", "A", "big.kvo", "out"}, dir.path};
        // The program to run stays separate from the launcher, which is put in front of it below.
        request.program = program;
        // The prefix, the header, then the first read of the samples fails.
        // LeakSanitizer cannot work under ptrace; the other runs check leaks.
        const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
        // ASAN_OPTIONS is a list separated by colons, so appending keeps the options already set,
        // and the last value given for an option wins. getenv returns null for an unset variable,
        // from which no std::string may be made; the result is then ":detect_leaks=0".
        const std::string no_leak_check =
            std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":detect_leaks=0";
        // -qq and -o /dev/null keep strace's own lines off standard error, which is compared in
        // full below. -P counts only calls on big.kvo; without it the reads that load shared
        // libraries would use up the count. when=3 fails the third such read alone, with EIO. -E
        // sets the variable for the traced program and not for strace.
        request.launcher = {"strace", "-qq", "-o", "/dev/null",
                            "-E", "ASAN_OPTIONS=" + no_leak_check, "-P", dir.file("big.kvo"),
                            "-e", "trace=read", "-e", "inject=read:error=EIO:when=3"};
        const ProcessResult result = run_program(request);
        // The part after the last slash. With no slash rfind gives npos, and npos + 1 is 0, so the
        // whole text is taken.
        const std::string name = program.substr(program.rfind('/') + 1);
        EXPECT_EQ(255, result.exit_status) << name;
        EXPECT_EQ(name + ": big.kvo: read error: Input/output error; nothing written\n",
                  result.stderr_text);
        // The message promises that nothing was written; this checks that not even an empty output
        // is left.
        EXPECT_FALSE(file_exists(dir.file("out"))) << name;
    }
}

}  // namespace
}  // namespace kvo::testing
