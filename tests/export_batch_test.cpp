// A batch of kvo2sac and kvo2mseed: several inputs into one folder, each named from its codes
// and start, each written or said while the others go on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export_programs.h"
#include "support/param_names.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

using namespace header_field;

// The names that full_v3_event (1999-12-31 23:59:50.5, 5 per second, N) and plain_v2_event
// (2005-03-04 08:05:00.0) take with -t A, and cut.kvo (full_v3_event starting a minute later).
const std::string name_a = "XX.A..MNN.D.1999.365.235950";
const std::string name_b = "XX.A..BNZ.D.2005.063.080500";
const std::string name_cut = "XX.A..MNN.D.1999.365.235850";

struct BatchCase {
    const char* name;
    bool mseed;
    std::vector<std::string> options;  // before -o
    std::string folder;
    std::vector<std::string> inputs;
    int status;
    std::string message;  // all of standard error; the program's name is put in front of each line
    // What the folder holds afterwards: each name (without its extension) with the input whose
    // one-file export it must equal, or "" for a file left as it was.
    std::vector<std::pair<std::string, std::string>> outputs;
};

void PrintTo(const BatchCase& row, std::ostream* os) { *os << row.name; }

// The inputs, the output folders and what they hold already: in held/, an earlier output under
// a's name and an event file under b's; in full/, a's name is the full device.
void lay_out_batch(const ScratchDir& dir, const std::string& extension) {
    const EventImage valid = full_v3_event();
    EventImage cut = changed(valid, start_minute, 58);
    cut.data.resize(40 * 2 + 1);  // 40 samples and an odd byte
    const std::pair<const char*, EventImage> files[] = {
        {"a.kvo", valid},     {"twin.kvo", valid},
        {"b.kvo", plain_v2_event()}, {"cut.kvo", cut},
        {"bad.kvo", changed(valid, start_year, 2011)},
    };
    for (const auto& [name, image] : files) {
        ASSERT_TRUE(eventgen::write_file(dir.file(name), eventgen::file_bytes(image)));
    }
    const std::string text = "not a folder\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("notes.txt"), {text.begin(), text.end()}));
    for (const char* folder : {"out", "held", "full"}) {
        ASSERT_EQ(0, mkdir(dir.file(folder).c_str(), 0755));
    }
    const std::string old = "an older output\n";
    ASSERT_TRUE(
        eventgen::write_file(dir.file("held/" + name_a + extension), {old.begin(), old.end()}));
    const EventImage other = changed(plain_v2_event(), start_day, 9);
    ASSERT_TRUE(eventgen::write_file(dir.file("held/" + name_b + extension),
                                     eventgen::file_bytes(other)));
    ASSERT_EQ(0, symlink("/dev/full", dir.file("full/" + name_a + extension).c_str()));
}

// The names in a folder, sorted; a symbolic link by its own name (tree_of resolves it).
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file's text; a symbolic link's target (full/ holds one to the full device).
std::string held_text(const std::string& path) {
    return std::filesystem::is_symlink(path) ? std::filesystem::read_symlink(path).string()
                                             : read_text(path);
}

class Batch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(Batch, EachInputIsWrittenOrSaidAndTheOthersGoOn) {
    const BatchCase& row = GetParam();
    const std::string& program = row.mseed ? kvo2mseed : kvo2sac;
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    const std::string name = row.mseed ? "kvo2mseed" : "kvo2sac";
    const std::string extension = row.mseed ? ".mseed" : ".sac";
    ScratchDir dir;
    lay_out_batch(dir, extension);
    const auto before = contents_of(dir);
    const std::string folder = dir.file(row.folder);
    std::map<std::string, std::string> held;
    if (std::filesystem::is_directory(folder)) {
        for (const std::string& file : names_in(folder)) {
            held[file] = held_text(folder + "/" + file);
        }
    }
    std::vector<std::string> arguments = row.options;
    arguments.insert(arguments.end(), {"-o", row.folder});
    arguments.insert(arguments.end(), row.inputs.begin(), row.inputs.end());
    const ProcessResult result = run_in(program, dir.path, arguments);
    EXPECT_EQ(row.status, result.exit_status);
    EXPECT_EQ(said_by(name, row.message), result.stderr_text);
    EXPECT_EQ("", result.stdout_text);
    // The inputs and every other file as they were.
    auto after = contents_of(dir);
    EXPECT_EQ(before, after);
    if (!std::filesystem::is_directory(folder)) return;

    std::vector<std::string> names;
    for (const auto& [output, input] : row.outputs) names.push_back(output + extension);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, names_in(folder));
    for (const auto& [output, input] : row.outputs) {
        const std::string path = folder + "/" + output + extension;
        if (input.empty()) {
            EXPECT_EQ(held[output + extension], held_text(path)) << output;
            continue;
        }
        ScratchDir single;
        ASSERT_EQ(0, std::system(("cp " + dir.file(input) + " " + single.path).c_str()));
        const ProcessResult alone =
            run_in(program, single.path, with_paths(row.options, input, "o"));
        ASSERT_EQ(0, alone.exit_status) << alone.stderr_text;
        EXPECT_EQ(read_text(single.file("o")), read_text(path)) << output << " from " << input;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Batch,
    ::testing::Values(
        BatchCase{"several good files", true, {"-t", "A"}, "out", {"a.kvo", "b.kvo"}, 0, "",
                  {{name_a, "a.kvo"}, {name_b, "b.kvo"}}},
        BatchCase{"several good files, SAC", false, {"-t", "A"}, "out/", {"b.kvo", "a.kvo"}, 0, "",
                  {{name_a, "a.kvo"}, {name_b, "b.kvo"}}},
        BatchCase{"notes name their file", false, {}, "out", {"a.kvo", "cut.kvo"}, 0,
                  "note: a.kvo: station code STATI made from the sensor location \"Station 7\" "
                  "(-t gives another)\n"
                  "note: cut.kvo: station code STATI made from the sensor location \"Station 7\" "
                  "(-t gives another)\n"
                  "note: cut.kvo holds 40 of its 100 samples; those are written\n",
                  {{"XX.STATI..MNN.D.1999.365.235950", "a.kvo"},
                   {"XX.STATI..MNN.D.1999.365.235850", "cut.kvo"}}},
        BatchCase{"-q keeps the notes back, not a refusal", true, {"-q"}, "out",
                  {"cut.kvo", "bad.kvo"}, 1,
                  "bad.kvo: Invalid KVO event file. The start year is outside 1960 to 2010.\n",
                  {{"XX.STATI..MNN.D.1999.365.235850", "cut.kvo"}}},
        BatchCase{"an invalid file and a missing file are said, the others written", false,
                  {"-t", "A"}, "out", {"bad.kvo", "a.kvo", "missing.kvo", "cut.kvo"}, 1,
                  "bad.kvo: Invalid KVO event file. The start year is outside 1960 to 2010.\n"
                  "cannot open input file missing.kvo: No such file or directory\n"
                  "note: cut.kvo holds 40 of its 100 samples; those are written\n",
                  {{name_a, "a.kvo"}, {name_cut, "cut.kvo"}}},
        BatchCase{"two inputs of one name: the first output stays", true, {"-t", "A"}, "out",
                  {"a.kvo", "twin.kvo", "b.kvo", "a.kvo"}, 1,
                  "twin.kvo: output file out/" + name_a + ".mseed is written from a.kvo in this "
                  "run (the same codes and start); nothing written\n"
                  "a.kvo: output file out/" + name_a + ".mseed is written from a.kvo in this run "
                  "(the same codes and start); nothing written\n",
                  {{name_a, "a.kvo"}, {name_b, "b.kvo"}}},
        BatchCase{"an earlier output is replaced, an event file never", false, {"-t", "A"},
                  "held", {"a.kvo", "b.kvo"}, 1,
                  "b.kvo: output file held/" + name_b + ".sac is an event file, which is never "
                  "overwritten\n",
                  {{name_a, "a.kvo"}, {name_b, ""}}},
        BatchCase{"a write failure is said with its cause, the others written", true,
                  {"-t", "A"}, "full", {"a.kvo", "b.kvo"}, 255,
                  "a.kvo: full/" + name_a + ".mseed: write error: No space left on device\n",
                  {{name_a, ""}, {name_b, "b.kvo"}}},
        BatchCase{"the folder is missing", false, {"-t", "A"}, "nodir", {"a.kvo"}, 1,
                  "output folder nodir does not exist\n", {}},
        BatchCase{"the folder is a file", true, {"-t", "A"}, "notes.txt", {"a.kvo"}, 1,
                  "output folder notes.txt is not a folder\n", {}},
        BatchCase{"no inputs", false, {"-t", "A"}, "out", {}, 1,
                  "give the input files to write into \"out\"; see kvo2sac -h\n", {}},
        BatchCase{"a bad option refuses the whole batch", true, {"-t", "A", "-r", "100"}, "out",
                  {"a.kvo", "b.kvo"}, 1, "record length 100 is not a power of 2 from 256 to 8192\n",
                  {}}),
    row_name<BatchCase>);

// Standard error onto an input of the batch, or onto a copy of one, gets no note and no refusal:
// every input stays as it was, and the status still tells.
TEST(Batch, NoMessageLandsInAnInputOrAnEventFile) {
    ScratchDir dir;
    lay_out_batch(dir, ".sac");
    const auto before = contents_of(dir);
    for (const char* stderr_file : {"cut.kvo", "twin.kvo"}) {
        ProcessRequest request{{"-o", "out", "a.kvo", "bad.kvo", "cut.kvo"}, dir.path};
        request.program = kvo2sac;
        request.stderr_path = dir.file(stderr_file);
        const ProcessResult result = run_program(request);
        EXPECT_EQ(1, result.exit_status) << stderr_file;
        EXPECT_EQ(before, contents_of(dir)) << stderr_file;
        EXPECT_EQ(2U, names_in(dir.file("out")).size()) << stderr_file;
    }
}

// A batch waits for the disk only where it replaces an existing file: a new name loses nothing
// if the system stops before its bytes are on the disk. The one-file form always waits.
TEST(Batch, OnlyAReplacementIsPutOnTheDiskBeforeItsRename) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
    ScratchDir dir;
    lay_out_batch(dir, ".sac");
    const struct {
        std::vector<std::string> arguments;
        std::size_t syncs;
    } rows[] = {
        {{"-t", "A", "-o", "out", "a.kvo", "b.kvo"}, 0},
        {{"-t", "A", "-o", "held", "a.kvo"}, 1},  // an older output of a's name
        {{"-t", "A", "a.kvo", "new.sac"}, 1},
    };
    for (const auto& row : rows) {
        ProcessRequest request{row.arguments, dir.path};
        request.program = kvo2sac;
        const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
        request.launcher = {"strace", "-qq", "-f", "-o", dir.file("syncs"), "-E",
                            std::string("ASAN_OPTIONS=") +
                                (sanitizer_options != nullptr ? sanitizer_options : "") +
                                ":detect_leaks=0",
                            "-e", "trace=fsync,fdatasync,sync,syncfs"};
        const ProcessResult result = run_program(request);
        EXPECT_EQ(0, result.exit_status) << result.stderr_text;
        std::istringstream log(read_text(dir.file("syncs")));
        std::size_t syncs = 0;
        for (std::string line; std::getline(log, line);) syncs += line.empty() ? 0U : 1U;
        EXPECT_EQ(row.syncs, syncs) << row.arguments[3];
    }
}

// The names a batch gives are those mseed2sac gives the files it writes from the same records:
// every field, the zero padding, an empty location. kvo2sac names its files alike.
TEST(Batch, NamesAreThoseMseed2sacGives) {
    if (kvo2mseed.empty() || mseed2sac.empty()) GTEST_SKIP() << "kvo2mseed or mseed2sac is missing";
    const EventImage early = [] {
        EventImage image = full_v3_event();
        for (const auto& [field, value] :
             {std::pair{start_month, 1}, {start_day, 5}, {start_hour, 1}, {start_minute, 2},
              {start_second, 3}, {start_tenths, 4}, {end_hour, 1}, {end_minute, 2},
              {end_second, 43}, {end_tenths, 4}}) {
            eventgen::put(image, field, static_cast<std::int16_t>(value));
        }
        return image;
    }();
    const struct {
        EventImage image;
        std::vector<std::string> options;
        std::string stem;  // the name of each file written, but its extension
    } rows[] = {
        {full_v3_event(), {}, "XX.STATI..MNN.D.1999.365.235950"},
        {full_v3_event(), {"-n", "KV", "-t", "PMID", "-l", "00", "-c", "HNE"},
         "KV.PMID.00.HNE.D.1999.365.235950"},
        {early, {"-t", "A", "-i", "H", "-l", "7"}, "XX.A.7.MHN.D.1999.005.010203"},
        {plain_v2_event(), {"-n", "N"}, "N.VAULT..BNZ.D.2005.063.080500"},
    };
    for (const auto& row : rows) {
        ScratchDir dir;
        ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(row.image)));
        for (const char* folder : {"m", "s", "r"}) {
            ASSERT_EQ(0, mkdir(dir.file(folder).c_str(), 0755));
        }
        std::vector<std::string> arguments = row.options;
        arguments.insert(arguments.end(), {"-q", "-o", "m", "ev.kvo"});
        ASSERT_EQ(0, run_in(kvo2mseed, dir.path, arguments).exit_status);
        arguments[arguments.size() - 2] = "s";
        ASSERT_EQ(0, run_in(kvo2sac, dir.path, arguments).exit_status);
        const std::string& stem = row.stem;
        ASSERT_EQ(std::vector<std::string>{stem + ".mseed"}, tree_of(dir.file("m")));
        EXPECT_EQ(std::vector<std::string>{stem + ".sac"}, tree_of(dir.file("s")));
        const ProcessResult read = run_in(mseed2sac, dir.file("r"), {"../m/" + stem + ".mseed"});
        ASSERT_EQ(0, read.exit_status) << read.stderr_text;
        EXPECT_EQ(std::vector<std::string>{stem + ".SAC"}, tree_of(dir.file("r")));
    }
}

// On a terminal, more than a few files show a count that each file updates and that is cleared
// at the end; redirected, or for a few files, nothing but the messages.
TEST(Batch, AProgressCountOnlyOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script";
    ScratchDir dir;
    std::vector<std::string> inputs;
    for (int i = 0; i < 6; ++i) {
        const std::string input = "ev" + std::to_string(i) + ".kvo";
        inputs.push_back(input);
        const EventImage image =
            changed(full_v3_event(), start_second, static_cast<std::int16_t>(i));
        ASSERT_TRUE(eventgen::write_file(dir.file(input), eventgen::file_bytes(image)));
    }
    const EventImage invalid = changed(full_v3_event(), start_year, 2011);
    ASSERT_TRUE(eventgen::write_file(dir.file("bad.kvo"), eventgen::file_bytes(invalid)));
    ASSERT_EQ(0, mkdir(dir.file("out").c_str(), 0755));
    const std::string bad = "kvo2sac: bad.kvo: Invalid KVO event file. The start year is outside "
                            "1960 to 2010.\n";
    const auto on_terminal = [&](const std::vector<std::string>& files) {
        std::string command = "'" + kvo2sac + "' -t A -o out";
        for (const std::string& file : files) command += " " + file;
        // The terminal is standard output too: nothing else is written to it.
        return run_in("script", dir.path, {"-qec", command, "/dev/null"});
    };
    std::vector<std::string> files = inputs;
    files.insert(files.begin() + 3, "bad.kvo");
    const ProcessResult shown = on_terminal(files);
    EXPECT_EQ(1, shown.exit_status);
    // The terminal turns each \n into \r\n.
    const std::string blank = "\r" + std::string(std::strlen("kvo2sac: 1 of 7 files"), ' ') + "\r";
    std::string expected;
    for (int done = 1; done <= 3; ++done) {
        expected += "\rkvo2sac: " + std::to_string(done) + " of 7 files";
    }
    expected += blank + "kvo2sac: bad.kvo: Invalid KVO event file. The start year is outside "
                "1960 to 2010.\r\n";
    for (int done = 4; done <= 7; ++done) {
        expected += "\rkvo2sac: " + std::to_string(done) + " of 7 files";
    }
    expected += blank;
    EXPECT_EQ(expected, shown.stdout_text);

    const ProcessResult few = on_terminal({"bad.kvo", "ev0.kvo", "ev1.kvo", "ev2.kvo", "ev3.kvo"});
    EXPECT_EQ(1, few.exit_status);
    EXPECT_EQ(std::string(bad.begin(), bad.end() - 1) + "\r\n", few.stdout_text);
    const ProcessResult quiet = run_in("script", dir.path,
                                       {"-qec", "'" + kvo2sac + "' -q -t A -o out ev0.kvo ev1.kvo "
                                        "ev2.kvo ev3.kvo ev4.kvo ev5.kvo", "/dev/null"});
    EXPECT_EQ(0, quiet.exit_status);
    EXPECT_EQ("", quiet.stdout_text);

    std::vector<std::string> arguments = {"-t", "A", "-o", "out"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ProcessResult redirected = run_in(kvo2sac, dir.path, arguments);
    EXPECT_EQ(1, redirected.exit_status);
    EXPECT_EQ(bad, redirected.stderr_text);
    EXPECT_EQ(6U, tree_of(dir.file("out")).size());
}

}  // namespace
}  // namespace kvo::testing
