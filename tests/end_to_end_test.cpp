// The built binary, run as a user runs it: arguments, input files, what it prints, what it
// writes and its exit status. Each row names the fault it guards against.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

using Bytes = std::vector<unsigned char>;

struct FileContent {
    std::string name;
    Bytes bytes;
};

struct EndToEndCase {
    const char* name;  // the fault this row guards against
    std::vector<std::string> arguments;
    std::vector<FileContent> files;  // made in the working folder before the run
    std::string expected_stdout;
    int expected_status;
    std::string output_name = {};    // a file the run must leave with `expected_output`
    std::string expected_output = {};
    std::vector<std::string> not_created = {};
    std::string expected_stderr = {};
    // Standard output opened on this file of the working folder, in `stdout_kind`, instead of
    // being collected into `expected_stdout`.
    std::string stdout_file = {};
    StdoutKind stdout_kind = StdoutKind::collected;
    bool stderr_on_stdout = false;  // 2>&1: standard error opened as standard output is
    std::string stderr_file = {};   // standard error appending to this file, not collected
    std::vector<int> closed = {};    // descriptors closed before the run, as 2>&- does
};

// The row with standard output opened on `file` as `kind` does, and what standard error gets.
EndToEndCase with_stdout_on(EndToEndCase row, const std::string& file, StdoutKind kind,
                            const std::string& expected_stderr) {
    row.stdout_file = file;
    row.stdout_kind = kind;
    row.expected_stderr = expected_stderr;
    return row;
}

// The row with standard output and standard error both on `file`, as `>> file 2>&1` or
// `1<> file 2>&1` open them: nothing is collected from either.
EndToEndCase with_both_on(EndToEndCase row, const std::string& file, StdoutKind kind) {
    row = with_stdout_on(row, file, kind, "");
    row.stderr_on_stdout = true;
    return row;
}

// The row with standard error appending to `file`, as 2>> does.
EndToEndCase with_stderr_on(EndToEndCase row, const std::string& file) {
    row.stderr_file = file;
    return row;
}

// The row with standard input and standard error closed (0<&- 2>&-): the next files the run
// opens would take their numbers.
EndToEndCase with_stdin_and_stderr_closed(EndToEndCase row) {
    row.closed = {0, 2};
    return row;
}

// The row with the descriptors closed before the run, as <&- >&- 2>&- do.
EndToEndCase with_closed(EndToEndCase row, std::vector<int> closed) {
    row.closed = std::move(closed);
    return row;
}

// The row with what standard error must get.
EndToEndCase with_stderr(EndToEndCase row, const std::string& expected_stderr) {
    row.expected_stderr = expected_stderr;
    return row;
}

void PrintTo(const EndToEndCase& row, std::ostream* os) { *os << row.name; }

Bytes bytes_of(const eventgen::EventImage& image) { return eventgen::file_bytes(image); }
Bytes text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string both_v3() { return std::string(full_v3_report) + "Data:\n" + counting_samples_text(); }

eventgen::EventImage with_bad_year() {
    eventgen::EventImage image = full_v3_event();
    eventgen::put(image, header_field::start_year, 2011);
    return image;
}

Bytes cut_file() {
    Bytes bytes = bytes_of(full_v3_event());
    bytes.resize(100);  // the header ends at byte 207
    return bytes;
}

eventgen::EventImage short_data() {
    eventgen::EventImage image = full_v3_event();
    image.data.resize(40 * 2 + 1);  // 40 samples and an odd byte
    return image;
}

eventgen::EventImage no_data() {
    eventgen::EventImage image = full_v3_event();
    image.data.clear();
    return image;
}

// An event larger than the bytes compared to tell a file like the input (prefix, header and
// the first data block), and one that differs from it only after them.
eventgen::EventImage big_event() {
    eventgen::EventImage image = eventgen::valid_event(3, 20000);
    eventgen::set_samples(image, eventgen::ramp(20000, -10000));
    return image;
}

Bytes alike_after_first_block() {
    Bytes bytes = bytes_of(big_event());
    bytes.back() ^= 1;
    return bytes;
}

Bytes same_size_other_bytes(const Bytes& input) {
    Bytes bytes = input;
    bytes[bytes.size() - 1] ^= 1;  // the last sample
    return bytes;
}

// The same bytes but the first, which is no longer the event file's marker.
Bytes other_marker(const Bytes& input) {
    Bytes bytes = input;
    bytes[0] ^= 1;
    return bytes;
}

Bytes first_bytes(const Bytes& input, std::size_t count) {
    return Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
}

const std::string old_output = "previous contents\n";
const std::string no_overwrite = "is an event file, which is never overwritten\n";

std::vector<EndToEndCase> cases() {
    const FileContent v3{"ev.kvo", bytes_of(full_v3_event())};
    const FileContent v2{"old.kvo", bytes_of(plain_v2_event())};
    const FileContent bad{"bad.kvo", bytes_of(with_bad_year())};
    const FileContent existing{"out.txt", text_bytes(old_output)};
    const FileContent notes{"notes.txt", text_bytes("not a folder\n")};
    const std::string not_found = "Input file missing.kvo not found.\n";
    const std::string invalid = "Invalid KVO event file.\n";
    const std::string onto_input = "Can't write the dump to the input file ev.kvo.\n";
    const FileContent hard_link{"link.kvo", {}};  // made as a hard link to ev.kvo
    const FileContent copy{"copy.kvo", v3.bytes};
    const FileContent big{"big.kvo", bytes_of(big_event())};
    const FileContent alike{"alike.kvo", alike_after_first_block()};
    const FileContent same_size{"other.kvo", same_size_other_bytes(v3.bytes)};
    const FileContent not_marked{"other.kvo", other_marker(v3.bytes)};
    return {
        {"default mode must dump report, Data: and samples", {"ev.kvo"}, {v3}, both_v3(), 0},
        {"/d must list the samples alone", {"/d", "ev.kvo"}, {v3}, counting_samples_text(), 0},
        {"/h must end with the depth line, no Data:", {"/h", "ev.kvo"}, {v3}, full_v3_report, 0},
        {"option after the path must act the same", {"ev.kvo", "/H"}, {v3}, full_v3_report, 0},
        {"an option is judged by its second character only", {"/data", "ev.kvo"}, {v3},
         counting_samples_text(), 0},
        {"a version 2 header must not show version 3 fields", {"/h", "old.kvo"}, {v2},
         plain_v2_report, 0},
        {"an output file must receive the whole dump and stdout stay silent",
         {"ev.kvo", "out.txt"}, {v3}, "", 0, "out.txt", both_v3()},
        {"an existing output file must be truncated, not appended to", {"/d", "ev.kvo", "out.txt"},
         {v3, existing}, "", 0, "out.txt", counting_samples_text()},
        {"three paths: the third is written, the second neither read nor made",
         {"ev.kvo", "second.txt", "third.txt"}, {v3}, "", 0, "third.txt", both_v3(), {"second.txt"}},
        with_stderr({"no sample bytes at all: /d must leave an existing output file empty",
                     {"/d", "bare.kvo", "out.txt"}, {{"bare.kvo", bytes_of(no_data())}, existing},
                     "", 0, "out.txt", ""},
                    "kvo2ascii: bare.kvo holds 0 of its 100 samples\n"),
        with_stderr({"no sample bytes at all: the listing is empty, and that is said",
                     {"/d", "bare.kvo"}, {{"bare.kvo", bytes_of(no_data())}}, "", 0},
                    "kvo2ascii: bare.kvo holds 0 of its 100 samples\n"),
        with_stderr({"a short data block must end the listing early, say so, and end in 0",
                     {"/d", "short.kvo"}, {{"short.kvo", bytes_of(short_data())}},
                     sample_lines(eventgen::ramp(40, -50)), 0},
                    "kvo2ascii: short.kvo holds 40 of its 100 samples\n"),
        with_stderr({"a short data block into a file is said on standard error",
                     {"short.kvo", "out.txt"}, {{"short.kvo", bytes_of(short_data())}}, "", 0,
                     "out.txt",
                     std::string(full_v3_report) + "Data:\n" + sample_lines(eventgen::ramp(40, -50))},
                    "kvo2ascii: short.kvo holds 40 of its 100 samples\n"),
        {"the report alone reads no samples, so a short data block is not said",
         {"/h", "short.kvo"}, {{"short.kvo", bytes_of(short_data())}}, full_v3_report, 0},
        {"no arguments must print the usage text", {}, {}, usage_text, 1},
        {"four arguments must print the usage text", {"a", "b", "c", "d"}, {}, usage_text, 1},
        {"/? asks for the usage text and is no error", {"/?"}, {}, usage_text, 0},
        {"/? after a path still asks for the usage text", {"ev.kvo", "/?"}, {v3}, usage_text, 0},
        {"the argument count is checked before /?", {"/?", "a", "b", "c"}, {}, usage_text, 1},
        {"an unknown option is an error", {"/x", "ev.kvo"}, {v3}, usage_text, 1},
        {"a lone slash is an error", {"/", "ev.kvo"}, {v3}, usage_text, 1},
        {"/d and /h together are an error", {"/d", "/h", "ev.kvo"}, {v3}, usage_text, 1},
        {"/d alone has no input path", {"/d"}, {}, usage_text, 1},
        {"an absolute path is read as an option", {"/home/x.kvo"}, {}, usage_text, 1},
        {"a missing input must be reported, no output created",
         {"missing.kvo", "out.txt"}, {}, not_found, 1, "", "", {"out.txt"}},
        {"a directory is not an input file, no output created", {"sub", "out.txt"}, {},
         "Input file sub not found.\n", 1, "", "", {"out.txt"}},
        {"an input reached through a regular file is not found, no output created",
         {"notes.txt/x", "out.txt"}, {notes}, "Input file notes.txt/x not found.\n", 1, "", "",
         {"out.txt"}},
        {"an invalid input must leave an existing output file untouched",
         {"bad.kvo", "out.txt"}, {bad, existing}, invalid, 1, "out.txt", old_output},
        {"a missing input must leave an existing output file untouched",
         {"missing.kvo", "out.txt"}, {existing}, not_found, 1, "out.txt", old_output},
        {"an input cut inside its header must leave an existing output file untouched",
         {"cut.kvo", "out.txt"}, {{"cut.kvo", cut_file()}, existing}, invalid, 1, "out.txt",
         old_output},
        {"an empty input file is invalid", {"empty.kvo"}, {{"empty.kvo", {}}}, invalid, 1},
        {"an output path in a missing folder is reported, no folder made",
         {"ev.kvo", "nodir/out.txt"}, {v3}, "Can't open output file nodir/out.txt.\n", 1, "", "",
         {"nodir"}},
        {"an output path naming a folder is reported", {"ev.kvo", "sub"}, {v3},
         "Can't open output file sub.\n", 1},
        {"an output path through a regular file is reported", {"ev.kvo", "notes.txt/out.txt"},
         {v3, notes}, "Can't open output file notes.txt/out.txt.\n", 1},
        {"an output path naming the input must be refused, input unchanged",
         {"ev.kvo", "./ev.kvo"}, {v3}, "Can't open output file ./ev.kvo.\n", 1, "ev.kvo",
         std::string(v3.bytes.begin(), v3.bytes.end())},
        {"an argument beginning with a minus sign is a path", {"-d"}, {},
         "Input file -d not found.\n", 1},
        // Standard output on the input file itself: not one byte may reach it.
        with_stdout_on({"standard output appending to the input is refused", {"ev.kvo"}, {v3}, "", 1},
                       "ev.kvo", StdoutKind::appending, onto_input),
        with_stdout_on({"standard output read-write on the input is refused", {"/d", "ev.kvo"},
                        {v3}, "", 1},
                       "ev.kvo", StdoutKind::read_write, onto_input),
        with_stdout_on({"standard output on a hard link of the input is refused", {"/h", "ev.kvo"},
                        {v3, hard_link}, "", 1},
                       "link.kvo", StdoutKind::appending, onto_input),
        with_stdout_on({"an invalid input on standard output gets its message on standard error",
                        {"bad.kvo"}, {bad}, "", 1},
                       "bad.kvo", StdoutKind::appending, invalid),
        with_stdout_on({"standard output on the input: the dump still goes to an output file",
                        {"ev.kvo", "out.txt"}, {v3}, "", 0, "out.txt", both_v3()},
                       "ev.kvo", StdoutKind::appending, ""),
        with_stdout_on({"standard output on the input: a refused output is told on standard error",
                        {"ev.kvo", "./ev.kvo"}, {v3}, "", 1},
                       "ev.kvo", StdoutKind::appending, "Can't open output file ./ev.kvo.\n"),
        with_stdout_on({"standard output appending to another file gets the dump", {"/h", "ev.kvo"},
                        {v3, existing}, "", 0, "out.txt", old_output + full_v3_report},
                       "out.txt", StdoutKind::appending, ""),
        // Standard output and standard error on a file the command line names: a message goes
        // to the one that is not, and nowhere when both are; the status still tells.
        with_both_on({"standard output and standard error appending to the input: nothing lands",
                      {"ev.kvo"}, {v3}, "", 1},
                     "ev.kvo", StdoutKind::appending),
        with_both_on({"both appending to the input, a refused output: its message lands nowhere",
                      {"ev.kvo", "nodir/out.txt"}, {v3}, "", 1, "", "", {"nodir"}},
                     "ev.kvo", StdoutKind::appending),
        with_both_on({"both read-write on the input: nothing overwrites its header", {"ev.kvo"},
                      {v3}, "", 1},
                     "ev.kvo", StdoutKind::read_write),
        with_both_on({"both appending to an invalid input: its message lands nowhere",
                      {"bad.kvo"}, {bad}, "", 1},
                     "bad.kvo", StdoutKind::appending),
        with_stdout_on({"a bad command line with standard output on the input: usage on stderr",
                        {"/d", "/h", "ev.kvo"}, {v3}, "", 1},
                       "ev.kvo", StdoutKind::read_write, usage_text),
        with_stdout_on({"/? with standard output on the input: usage on standard error, 0",
                        {"/?", "ev.kvo"}, {v3}, "", 0},
                       "ev.kvo", StdoutKind::read_write, usage_text),
        with_both_on({"/? with both on the input: the usage text asked for lands nowhere, 255",
                      {"/?", "ev.kvo"}, {v3}, "", 255},
                     "ev.kvo", StdoutKind::appending),
        with_stdout_on({"four arguments, standard output on the third: usage on standard error",
                        {"a", "b", "ev.kvo", "d"}, {v3}, "", 1},
                       "ev.kvo", StdoutKind::appending, usage_text),
        with_stdout_on({"a missing input, standard output on a named file: message on stderr",
                        {"missing.kvo", "ev.kvo"}, {v3}, "", 1},
                       "ev.kvo", StdoutKind::appending, not_found),
        with_stdout_on({"standard output on the output file: the dump in it, messages on stderr",
                        {"/h", "ev.kvo", "out.txt"}, {v3, existing}, "", 0, "out.txt",
                        full_v3_report},
                       "out.txt", StdoutKind::appending, ""),
        with_stderr_on({"standard error appending to the input: the short block is not said there",
                        {"/d", "short.kvo"}, {{"short.kvo", bytes_of(short_data())}},
                        sample_lines(eventgen::ramp(40, -50)), 0},
                       "short.kvo"),
        with_stderr_on({"standard error on the input: a message still goes to standard output",
                        {"ev.kvo", "./ev.kvo"}, {v3}, "Can't open output file ./ev.kvo.\n", 1},
                       "ev.kvo"),
        with_stdin_and_stderr_closed(
            {"standard error closed: the note on a short block never lands in the output file",
             {"/d", "short.kvo", "out.txt"}, {{"short.kvo", bytes_of(short_data())}}, "", 0,
             "out.txt", sample_lines(eventgen::ramp(40, -50))}),
        // Files that identity cannot tell from the input: what a mirror through FUSE, NFS or
        // SMB looks like, and a copy.
        {"an output that is a copy of the input is refused", {"ev.kvo", "copy.kvo"}, {v3, copy},
         "Can't open output file copy.kvo.\n", 1},
        {"an output of the input's size and first bytes is refused", {"big.kvo", "alike.kvo"},
         {big, alike}, "Can't open output file alike.kvo.\n", 1},
        with_stderr({"an output of the input's size, other only in its samples, is an event file",
                     {"/h", "ev.kvo", "other.kvo"}, {v3, same_size},
                     "Can't open output file other.kvo.\n", 1},
                    "kvo2ascii: other.kvo " + no_overwrite),
        {"an output of the input's size but another first byte is written",
         {"/h", "ev.kvo", "other.kvo"}, {v3, not_marked}, "", 0,
         "other.kvo", full_v3_report},
        // Another event file is never overwritten by a dump (kvo2ascii /h *.kvo in a folder of
        // two recordings); a file that is no event file is written as before.
        with_stderr({"another event file as the output is refused, unchanged", {"/h", "ev.kvo",
                     "old.kvo"}, {v3, v2}, "Can't open output file old.kvo.\n", 1},
                    "kvo2ascii: old.kvo " + no_overwrite),
        with_stderr({"a prefix and a valid header alone are an event file", {"ev.kvo", "bare.kvo"},
                     {v3, {"bare.kvo", first_bytes(v3.bytes, 207)}},
                     "Can't open output file bare.kvo.\n", 1},
                    "kvo2ascii: bare.kvo " + no_overwrite),
        // An input of a prefix and a header alone is compared too: its copy is refused as the
        // input's look-alike (no line on standard error), not only as an event file.
        {"a copy of an input of 207 bytes is refused as the input", {"/h", "bare.kvo", "twin.kvo"},
         {{"bare.kvo", first_bytes(v3.bytes, 207)}, {"twin.kvo", first_bytes(v3.bytes, 207)}},
         "Can't open output file twin.kvo.\n", 1},
        // Standard output open for appending only is read back through a descriptor of its own
        // to be compared: a file of the input's size but other bytes gets the dump.
        with_stdout_on({"standard output appending to a file of the input's size, other bytes",
                        {"/h", "ev.kvo"}, {v3, not_marked}, "", 0, "other.kvo",
                        std::string(not_marked.bytes.begin(), not_marked.bytes.end()) +
                            full_v3_report},
                       "other.kvo", StdoutKind::appending, ""),
        with_closed({"all three standard descriptors closed: the output file gets the dump alone",
                     {"short.kvo", "out.txt"}, {{"short.kvo", bytes_of(short_data())}}, "", 0,
                     "out.txt",
                     std::string(full_v3_report) + "Data:\n" + sample_lines(eventgen::ramp(40, -50))},
                    {0, 1, 2}),
        {"a file cut inside its header is no event file: written", {"/h", "ev.kvo", "cut.kvo"},
         {v3, {"cut.kvo", first_bytes(v3.bytes, 206)}}, "", 0, "cut.kvo", full_v3_report},
        {"a file that fails the event-file checks is written", {"/h", "ev.kvo", "bad.kvo"},
         {v3, bad}, "", 0, "bad.kvo", full_v3_report},
        with_stdout_on({"standard output appending to another event file is refused",
                        {"/h", "ev.kvo"}, {v3, v2}, "", 1},
                       "old.kvo", StdoutKind::appending,
                       "Can't write the dump to standard output.\nkvo2ascii: standard output " +
                           no_overwrite),
        with_stdout_on({"standard output read-write on another event file: no message lands there",
                        {"missing.kvo"}, {v2}, "", 1},
                       "old.kvo", StdoutKind::read_write, not_found),
        with_stdout_on({"standard output appending to a copy of the input is refused",
                        {"ev.kvo"}, {v3, copy}, "", 1},
                       "copy.kvo", StdoutKind::appending, onto_input),
        with_stderr_on({"standard error appending to a copy of the input: the note is not said there",
                        {"/d", "short.kvo"},
                        {{"short.kvo", bytes_of(short_data())}, {"mirror.kvo", bytes_of(short_data())}},
                        sample_lines(eventgen::ramp(40, -50)), 0},
                       "mirror.kvo"),
        with_stdout_on({"standard output on a copy: the dump still goes to an output file",
                        {"/h", "ev.kvo", "out.txt"}, {v3, copy}, "", 0, "out.txt", full_v3_report},
                       "copy.kvo", StdoutKind::appending, ""),
    };
}

class EndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(EndToEnd, PrintsWritesAndEndsAsTheRowSays) {
    const EndToEndCase& row = GetParam();
    ScratchDir dir;
    ASSERT_EQ(0, system(("mkdir " + dir.file("sub")).c_str()));
    for (const FileContent& file : row.files) {
        if (file.name == "link.kvo") {
            ASSERT_EQ(0, link(dir.file("ev.kvo").c_str(), dir.file(file.name).c_str()));
            continue;
        }
        ASSERT_TRUE(eventgen::write_file(dir.file(file.name), file.bytes));
        ASSERT_TRUE(make_old(dir.file(file.name)));
    }
    const std::vector<std::string> tree_before = tree_of(dir.path);
    ProcessRequest request;
    request.arguments = row.arguments;
    request.working_dir = dir.path;
    if (!row.stdout_file.empty()) {
        request.stdout_path = dir.file(row.stdout_file);
        request.stdout_kind = row.stdout_kind;
    }
    request.stderr_to_stdout = row.stderr_on_stdout;
    if (!row.stderr_file.empty()) request.stderr_path = dir.file(row.stderr_file);
    request.closed_descriptors = row.closed;
    const ProcessResult result = run_program(request);
    EXPECT_EQ(row.expected_stdout, result.stdout_text) << row.name;
    EXPECT_EQ(row.expected_status, result.exit_status) << row.name;
    EXPECT_EQ(row.expected_stderr, result.stderr_text) << row.name;
    if (!row.output_name.empty()) {
        EXPECT_EQ(row.expected_output, read_text(dir.file(row.output_name))) << row.name;
    }
    for (const std::string& name : row.not_created) {
        EXPECT_FALSE(file_exists(dir.file(name))) << row.name << ": " << name;
    }
    // A failed run creates nothing.
    if (row.expected_status != 0) {
        EXPECT_EQ(tree_before, tree_of(dir.path)) << row.name;
    }
    // No input file is ever changed or truncated, so its time stays; neither is an existing
    // output file when the run fails.
    for (const FileContent& file : row.files) {
        if (file.name == row.output_name && row.expected_status == 0) continue;
        if (file.name == "link.kvo") continue;  // ev.kvo, seen under its own name
        EXPECT_EQ(file.bytes, read_bytes(dir.file(file.name))) << row.name << ": " << file.name;
        EXPECT_EQ(long_ago_ns, modification_time(dir.file(file.name)))
            << row.name << ": " << file.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEnd, ::testing::ValuesIn(cases()), row_name<EndToEndCase>);

}  // namespace
}  // namespace kvo::testing
