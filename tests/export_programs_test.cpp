// kvo2mseed and kvo2sac as users run them, read back by tools written by others: Debian's
// mseed2sac (miniSEED to alphanumeric SAC) and sac2mseed (SAC to miniSEED, and its metadata
// line). The samples must come back as the converter's data dump lists them, the start, the
// codes and the rate as the file and the command line give them. Then the runs the programs
// refuse: each with its status and message, and no output file made.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <kvo/header.h>
#include <kvo/reader.h>
#include <kvo/sac.h>

#include "support/process_runner.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

using eventgen::EventImage;
using namespace header_field;

const std::string kvo2sac = KVO2SAC_BINARY;
const std::string kvo2mseed = KVO2MSEED_BINARY;  // empty when not built
const std::string mseed2sac = MSEED2SAC_PROGRAM;  // empty when not found
const std::string sac2mseed = SAC2MSEED_PROGRAM;

ProcessResult run_in(const std::string& program, const std::string& dir,
                     std::vector<std::string> arguments) {
    ProcessRequest request{std::move(arguments), dir};
    request.program = program;
    return run_kvo2ascii(request);
}

const EventImage& comparison_file(const std::string& name) {
    static const std::vector<eventgen::NamedEvent> set = eventgen::comparison_set();
    for (const eventgen::NamedEvent& event : set) {
        if (name == event.name) return event.image;
    }
    throw std::runtime_error("no file " + name + " in the comparison set");
}

// The samples as kvo2ascii /d lists them.
std::vector<long> dumped_samples(const std::string& dir, const std::string& input) {
    const ProcessResult dump = run_in("", dir, {"/d", input});
    EXPECT_EQ(0, dump.exit_status);
    std::vector<long> samples;
    std::istringstream lines(dump.stdout_text);
    for (long value = 0; lines >> value;) samples.push_back(value);
    return samples;
}

// An alphanumeric SAC file as mseed2sac -f 1 writes it: 14 lines of 5 floats, 8 of 5 integers,
// 8 of texts (KSTNM and the 16-character KEVNM first, then 3 a line), then the samples.
struct AlphaSac {
    std::vector<double> floats;
    std::vector<long> ints;
    std::vector<std::string> texts;  // trailing blanks removed
    std::vector<double> samples;
};

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

AlphaSac read_alpha_sac(const std::string& path) {
    AlphaSac sac;
    std::istringstream file(read_text(path));
    std::string line;
    for (int i = 0; i < 14 && std::getline(file, line); ++i) {
        std::istringstream values(line);
        for (double value = 0; values >> value;) sac.floats.push_back(value);
    }
    for (int i = 0; i < 8 && std::getline(file, line); ++i) {
        std::istringstream values(line);
        for (long value = 0; values >> value;) sac.ints.push_back(value);
    }
    for (int i = 0; i < 8 && std::getline(file, line); ++i) {
        line.resize(24, ' ');
        if (i == 0) {
            sac.texts.push_back(trimmed(line.substr(0, 8)));
            sac.texts.push_back(trimmed(line.substr(8, 16)));
        } else {
            for (std::size_t at = 0; at < 24; at += 8) {
                sac.texts.push_back(trimmed(line.substr(at, 8)));
            }
        }
    }
    for (double value = 0; file >> value;) sac.samples.push_back(value);
    return sac;
}

// Indexes into AlphaSac's vectors.
constexpr std::size_t delta = 0, npts = 79 - 70, nzyear = 0, nzmsec = 5;
constexpr std::size_t kstnm = 0, khole = 2, kcmpnm = 19, knetwk = 20;

// The only file mseed2sac wrote into `dir`: one means the records formed one unbroken series.
std::string only_alpha_sac(const std::string& dir) {
    std::vector<std::string> written;
    for (const std::string& name : tree_of(dir)) {
        if (name.size() > 5 && name.substr(name.size() - 5) == ".SACA") written.push_back(name);
    }
    EXPECT_EQ(1U, written.size()) << ::testing::PrintToString(tree_of(dir));
    return written.empty() ? "" : dir + "/" + written.front();
}

struct Start { long year, day_of_year, hour, minute, second, millisecond; };

struct RoundTripCase {
    const char* name;  // a file of the comparison set
    std::vector<std::string> codes;  // options before the paths
    const char* network;  // the codes and the start the read-back must show
    const char* station;
    const char* location;
    const char* channel;
    Start start;
    const char* start_text;  // as sac2mseed's metadata line gives it, to the second
    double samples_per_second;
    const char* note;  // standard error of kvo2mseed and kvo2sac
};

void PrintTo(const RoundTripCase& row, std::ostream* os) { *os << row.name; }

// Every file of the comparison set with a rate, but v2_empty_texts, whose start (-1:00:00.-3)
// is no real time: the refusals below have it.
const RoundTripCase round_trip_cases[] = {
    {"v2_past_midnight.kvo", {"-n", "KV", "-t", "PMID", "-l", "00"}, "KV", "PMID", "00", "HNN",
     {2004, 272, 23, 59, 50, 500}, "2004-09-28T23:59:50", 3000.0 / 29, ""},
    {"v3_long_count.kvo", {"-t", "LONG", "-c", "HNZ"}, "XX", "LONG", "", "HNZ",
     {2004, 272, 10, 21, 30, 0}, "2004-09-28T10:21:30", 200000.0 / 2017, ""},
    {"v3_nothing_given.kvo", {"-t", "NONE", "-i", "H"}, "XX", "NONE", "", "HHZ",
     {2004, 272, 10, 21, 30, 0}, "2004-09-28T10:21:30", 100.0, ""},
    {"v3_rounded_rate.kvo", {"-n", "XX", "-t", "TEST", "-c", "HNZ"}, "XX", "TEST", "", "HNZ",
     {2004, 272, 10, 21, 30, 0}, "2004-09-28T10:21:30", 1000.0 / 3, ""},
    {"v3_slow_rate.kvo", {}, "XX", "PARKF", "", "VNE", {2004, 272, 10, 21, 30, 700},
     "2004-09-28T10:21:30", 382.0 / 10948,
     "station code PARKF made from the sensor location \"PARKFIELD VINE\" (-t gives another)\n"},
};

void expect_round_trip(const AlphaSac& sac, const RoundTripCase& row,
                       const std::vector<long>& dumped) {
    ASSERT_EQ(70U, sac.floats.size());
    ASSERT_EQ(40U, sac.ints.size());
    ASSERT_EQ(23U, sac.texts.size());
    EXPECT_NEAR(1.0, sac.floats[delta] * row.samples_per_second, 1e-6) << "DELTA";
    EXPECT_EQ(static_cast<long>(dumped.size()), sac.ints[npts]);
    const Start& s = row.start;
    EXPECT_EQ((std::vector<long>{s.year, s.day_of_year, s.hour, s.minute, s.second,
                                 s.millisecond}),
              std::vector<long>(sac.ints.begin() + nzyear, sac.ints.begin() + nzmsec + 1));
    EXPECT_EQ(row.network, sac.texts[knetwk]);
    EXPECT_EQ(row.station, sac.texts[kstnm]);
    // mseed2sac writes an empty location as SAC's undefined text.
    EXPECT_EQ(*row.location == '\0' ? "-12345" : row.location, sac.texts[khole]);
    EXPECT_EQ(row.channel, sac.texts[kcmpnm]);
    ASSERT_EQ(dumped.size(), sac.samples.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        if (static_cast<double>(dumped[i]) != sac.samples[i] && differing++ < 3) {
            ADD_FAILURE() << "sample " << i << ": " << sac.samples[i] << " for " << dumped[i];
        }
    }
    EXPECT_EQ(0U, differing);
}

std::vector<std::string> with_paths(std::vector<std::string> options, const std::string& input,
                                    const std::string& output) {
    options.push_back(input);
    options.push_back(output);
    return options;
}

bool tools_missing() {
    return kvo2mseed.empty() || mseed2sac.empty() || sac2mseed.empty();
}

using MseedCase = std::tuple<RoundTripCase, int, int>;  // the file, encoding, record length

class MseedRoundTrip : public ::testing::TestWithParam<MseedCase> {};

TEST_P(MseedRoundTrip, Mseed2sacGivesBackTheDumpStartCodesAndRate) {
    if (tools_missing()) GTEST_SKIP() << "kvo2mseed, mseed2sac or sac2mseed is missing";
    const auto& [row, encoding, record_length] = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"),
                                     eventgen::file_bytes(comparison_file(row.name))));
    const std::vector<long> dumped = dumped_samples(dir.path, "ev.kvo");
    std::vector<std::string> options = row.codes;
    options.insert(options.end(), {"-e", std::to_string(encoding), "-r",
                                   std::to_string(record_length)});
    ASSERT_EQ(0, mkdir(dir.file("read").c_str(), 0755));
    const ProcessResult made =
        run_in(kvo2mseed, dir.path, with_paths(options, "ev.kvo", "read/ev.mseed"));
    ASSERT_EQ(0, made.exit_status) << made.stderr_text;
    EXPECT_EQ(std::string(*row.note ? "kvo2mseed: note: ev.kvo: " : "") + row.note,
              made.stderr_text);
    const std::size_t size = read_bytes(dir.file("read/ev.mseed")).size();
    EXPECT_EQ(0U, size % static_cast<std::size_t>(record_length)) << size;

    const ProcessResult read = run_in(mseed2sac, dir.file("read"), {"-f", "1", "ev.mseed"});
    ASSERT_EQ(0, read.exit_status) << read.stderr_text;
    const std::string sac = only_alpha_sac(dir.file("read"));
    ASSERT_FALSE(sac.empty());
    expect_round_trip(read_alpha_sac(sac), row, dumped);
}

std::string mseed_case_name(const ::testing::TestParamInfo<MseedCase>& info) {
    std::string name = std::get<0>(info.param).name;
    name = name.substr(0, name.find('.'));
    return name + "_e" + std::to_string(std::get<1>(info.param)) + "_r" +
           std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(ComparisonSet, MseedRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(round_trip_cases),
                                            ::testing::Values(1, 10, 11),
                                            ::testing::Values(512, 4096)),
                         mseed_case_name);

// sac2mseed's metadata line: Net,Sta,Loc,Chan,Lat,Lon,Elev,Depth,Az,Inc,...,SampleRate,Start,End.
std::vector<std::string> metadata_fields(const std::string& text) {
    std::string line = text.substr(text.rfind('\n', text.size() - 2) + 1);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
    return fields;
}

class SacRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SacRoundTrip, Sac2mseedReadsTheHeaderAndMseed2sacTheSamples) {
    if (mseed2sac.empty() || sac2mseed.empty()) {
        GTEST_SKIP() << "mseed2sac or sac2mseed is missing";
    }
    const RoundTripCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"),
                                     eventgen::file_bytes(comparison_file(row.name))));
    const std::vector<long> dumped = dumped_samples(dir.path, "ev.kvo");
    const ProcessResult made = run_in(kvo2sac, dir.path, with_paths(row.codes, "ev.kvo", "ev.sac"));
    ASSERT_EQ(0, made.exit_status) << made.stderr_text;
    EXPECT_EQ(std::string(*row.note ? "kvo2sac: note: ev.kvo: " : "") + row.note,
              made.stderr_text);

    const ProcessResult packed =
        run_in(sac2mseed, dir.path, {"-m", "meta.csv", "-o", "back.mseed", "ev.sac"});
    ASSERT_EQ(0, packed.exit_status) << packed.stderr_text;
    const std::vector<std::string> meta = metadata_fields(read_text(dir.file("meta.csv")));
    ASSERT_LE(17U, meta.size()) << read_text(dir.file("meta.csv"));
    EXPECT_EQ((std::vector<std::string>{row.network, row.station, row.location, row.channel}),
              std::vector<std::string>(meta.begin(), meta.begin() + 4));
    // The sensor position as the converter's report gives it, to sac2mseed's five decimals.
    const Header header = [&] {
        const EventImage& image = comparison_file(row.name);
        const HeaderCheck check = check_event_header(image.prefix, image.header);
        return decode_header(image.prefix, image.header, check.sample_count);
    }();
    EXPECT_NEAR(header.sensor_latitude, std::stod(meta[4]), 0.5e-5);
    EXPECT_NEAR(header.sensor_longitude, std::stod(meta[5]), 0.5e-5);
    // The rate to sac2mseed's six significant digits; the start to its whole seconds.
    EXPECT_NEAR(1.0, std::stod(meta[14]) / row.samples_per_second, 5e-6) << meta[14];
    EXPECT_EQ(row.start_text, meta[15]);

    ASSERT_EQ(0, mkdir(dir.file("read").c_str(), 0755));
    ASSERT_EQ(0, rename(dir.file("back.mseed").c_str(), dir.file("read/back.mseed").c_str()));
    const ProcessResult read = run_in(mseed2sac, dir.file("read"), {"-f", "1", "back.mseed"});
    ASSERT_EQ(0, read.exit_status) << read.stderr_text;
    const AlphaSac back = read_alpha_sac(only_alpha_sac(dir.file("read")));
    ASSERT_EQ(dumped.size(), back.samples.size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        ASSERT_EQ(static_cast<double>(dumped[i]), back.samples[i]) << "sample " << i;
    }
}

std::string file_case_name(const ::testing::TestParamInfo<RoundTripCase>& row) {
    const std::string name = row.param.name;
    return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(ComparisonSet, SacRoundTrip, ::testing::ValuesIn(round_trip_cases),
                         file_case_name);

// --- refusals: status, message, and the folder as it was ---

struct RefusalCase {
    const char* name;
    bool mseed;  // kvo2mseed, else kvo2sac
    std::vector<std::string> arguments;
    int status;
    std::string message;  // all of standard error; the program's name is put in front of each line
};

void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }

EventImage changed(EventImage image, Int16Field field, std::int16_t value) {
    eventgen::put(image, field, value);
    return image;
}

// The inputs of every refusal: valid files, files that cannot be exported, links to the valid
// one, a copy of it, a full device and an older output.
void lay_out_inputs(const ScratchDir& dir) {
    const EventImage valid = full_v3_event();  // 1999-12-31 23:59:50.5, 100 samples in 20 s
    EventImage no_channel = valid;
    eventgen::put(no_channel, sensor_orientation, 'X');
    const std::pair<const char*, EventImage> files[] = {
        {"ev.kvo", valid},
        {"bad.kvo", changed(valid, start_year, 2011)},
        {"norate.kvo", comparison_file("v3_zero_duration_short_data.kvo")},
        {"second60.kvo", changed(valid, start_second, 60)},
        {"tenths.kvo", changed(valid, start_tenths, -1)},
        {"feb31.kvo", changed(changed(valid, start_month, 2), start_day, 31)},
        {"orientation.kvo", no_channel},
    };
    for (const auto& [name, image] : files) {
        ASSERT_TRUE(eventgen::write_file(dir.file(name), eventgen::file_bytes(image)));
    }
    ASSERT_EQ(0, link(dir.file("ev.kvo").c_str(), dir.file("hard.kvo").c_str()));
    ASSERT_EQ(0, symlink("ev.kvo", dir.file("sym.kvo").c_str()));
    ASSERT_EQ(0, symlink("/dev/full", dir.file("full").c_str()));
    // As a mirror of the input through a second file system looks: the same size and bytes.
    ASSERT_TRUE(eventgen::write_file(dir.file("copy.kvo"), eventgen::file_bytes(valid)));
    const std::string old = "an older output, which a refused run must leave as it is\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("old.sac"), {old.begin(), old.end()}));
}

// Every name of the folder with its bytes; a symbolic link with the path it holds, a folder
// with "a folder".
std::vector<std::pair<std::string, std::string>> contents_of(const ScratchDir& dir) {
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        contents.emplace_back(name, entry.is_symlink()
                                        ? "-> " + std::filesystem::read_symlink(entry).string()
                                    : entry.is_directory() ? "a folder"
                                                           : read_text(entry.path().string()));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StatusMessageAndNoFileMadeOrChanged) {
    const RefusalCase& row = GetParam();
    const std::string& program = row.mseed ? kvo2mseed : kvo2sac;
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    const std::string name = row.mseed ? "kvo2mseed" : "kvo2sac";
    ScratchDir dir;
    lay_out_inputs(dir);
    const auto before = contents_of(dir);
    const ProcessResult result = run_in(program, dir.path, row.arguments);
    EXPECT_EQ(row.status, result.exit_status);
    std::string expected;
    std::istringstream lines(row.message);
    for (std::string line; std::getline(lines, line);) expected += name + ": " + line + "\n";
    EXPECT_EQ(expected, result.stderr_text);
    EXPECT_EQ("", result.stdout_text);
    EXPECT_EQ(before, contents_of(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Refusal,
    ::testing::Values(
        RefusalCase{"invalid file", true, {"bad.kvo", "out.mseed"}, 1,
                    "bad.kvo: Invalid KVO event file. The start year is outside 1960 to 2010.\n"},
        RefusalCase{"missing input", false, {"missing.kvo", "out.sac"}, 1,
                    "cannot open input file missing.kvo: No such file or directory\n"},
        RefusalCase{"no rate: SPS ?", true, {"norate.kvo", "out.mseed"}, 1,
                    "norate.kvo: the file gives no sampling rate (SPS: ?): it lasts less than "
                    "one whole second\n"},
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
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("big.kvo"),
                                     eventgen::file_bytes(comparison_file("v3_long_count.kvo"))));
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        ProcessRequest request{{"-t", "A", "big.kvo", "out"}, dir.path};
        request.program = program;
        // The prefix, the header, then the first read of the samples fails.
        // LeakSanitizer cannot work under ptrace; the other runs check leaks.
        const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
        const std::string no_leak_check =
            std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":detect_leaks=0";
        request.launcher = {"strace", "-qq", "-o", "/dev/null",
                            "-E", "ASAN_OPTIONS=" + no_leak_check, "-P", dir.file("big.kvo"),
                            "-e", "trace=read", "-e", "inject=read:error=EIO:when=3"};
        const ProcessResult result = run_kvo2ascii(request);
        const std::string name = program.substr(program.rfind('/') + 1);
        EXPECT_EQ(255, result.exit_status) << name;
        EXPECT_EQ(name + ": big.kvo: read error: Input/output error; nothing written\n",
                  result.stderr_text);
        EXPECT_FALSE(file_exists(dir.file("out"))) << name;
    }
}

// A FIFO as the output is written through, not opened to be compared first (which would wait
// for a writer that never comes).
TEST(ExportOutput, IntoAFifoWithAReader) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(full_v3_event())));
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
    std::string received;
    std::thread reader([&] { received = read_text(dir.file("fifo")); });
    ProcessRequest request{{"-t", "A", "ev.kvo", "fifo"}, dir.path};
    request.program = kvo2sac;
    request.time_limit_seconds = 20;
    const ProcessResult result = run_kvo2ascii(request);
    if (result.timed_out) {
        // Unblock the reader before failing.
        std::FILE* const unblock = std::fopen(dir.file("fifo").c_str(), "wb");
        if (unblock != nullptr) std::fclose(unblock);
    }
    reader.join();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(0, result.exit_status) << result.stderr_text;
    EXPECT_EQ(sac_header_size + 4 * 100, received.size());
}

// --- where the output and the messages go: never into the input or another event file ---

struct StreamCase {
    const char* name;
    bool mseed;
    std::vector<std::string> arguments;  // the input is ev.kvo; a note is said on it
    std::string stderr_file = {};        // standard error onto this file, as 2>> does
    bool stderr_read_write = false;      // ... as 2<> does
    std::vector<int> closed = {};        // descriptors closed at the start, as >&- 2>&- do
    bool stderr_on_stdout = false;       // 2>&1
    int status = 0;
    std::string output = "out";          // where the bytes of a normal run must be; "-": stdout
};

void PrintTo(const StreamCase& row, std::ostream* os) { *os << row.name; }

class Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streams, TheOutputIsThatOfANormalRunAndNoOtherFileChanges) {
    const StreamCase& row = GetParam();
    const std::string& program = row.mseed ? kvo2mseed : kvo2sac;
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    ScratchDir dir;
    const std::vector<unsigned char> input = eventgen::file_bytes(full_v3_event());
    const std::vector<unsigned char> other = eventgen::file_bytes(plain_v2_event());
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), input));
    ASSERT_TRUE(eventgen::write_file(dir.file("copy.kvo"), input));
    ASSERT_TRUE(eventgen::write_file(dir.file("other.kvo"), other));
    const std::string old = "an older output\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("out"), {old.begin(), old.end()}));
    ASSERT_EQ(0, mkdir(dir.file("ref").c_str(), 0755));
    ASSERT_TRUE(eventgen::write_file(dir.file("ref/ev.kvo"), input));
    const ProcessResult reference = run_in(program, dir.file("ref"), {"ev.kvo", "out"});
    ASSERT_EQ(0, reference.exit_status) << reference.stderr_text;
    ASSERT_NE(std::string::npos, reference.stderr_text.find(": note: ev.kvo: station code"));

    ProcessRequest request{row.arguments, dir.path};
    request.program = program;
    if (!row.stderr_file.empty()) request.stderr_path = dir.file(row.stderr_file);
    request.stderr_read_write = row.stderr_read_write;
    request.closed_descriptors = row.closed;
    request.stderr_to_stdout = row.stderr_on_stdout;
    const ProcessResult result = run_kvo2ascii(request);
    EXPECT_EQ(row.status, result.exit_status) << result.stderr_text;
    EXPECT_EQ(input, read_bytes(dir.file("ev.kvo")));
    EXPECT_EQ(input, read_bytes(dir.file("copy.kvo")));
    EXPECT_EQ(other, read_bytes(dir.file("other.kvo")));
    if (row.status != 0 || row.output != "out") {
        EXPECT_EQ(old, read_text(dir.file("out")));
    }
    if (row.status != 0) {
        EXPECT_EQ("", result.stdout_text);
    } else if (row.output == "-") {
        EXPECT_EQ(read_text(dir.file("ref/out")), result.stdout_text);
    } else {
        EXPECT_EQ(read_text(dir.file("ref/out")), read_text(dir.file(row.output)));
    }
}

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
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_LE(0, terminal);
        ASSERT_EQ(0, grantpt(terminal));
        ASSERT_EQ(0, unlockpt(terminal));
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
            ProcessRequest request{{"-t", "A", "ev.kvo", "-"}, dir.path, row.stdout_path};
            request.stdout_kind = row.kind;
            request.program = program;
            const ProcessResult result = run_kvo2ascii(request);
            EXPECT_EQ(1, result.exit_status) << name << ": " << row.message;
            EXPECT_EQ(name + ": " + row.message + "\n", result.stderr_text);
        }
        close(terminal);
        EXPECT_EQ(input, read_bytes(dir.file("ev.kvo")));
        EXPECT_EQ(other, read_bytes(dir.file("other.kvo")));
        EXPECT_FALSE(file_exists(dir.file("-"))) << name;
    }
}

// A short data block is exported as far as it goes, and the note names the file, as the
// converter's does.
TEST(ExportOutput, AShortDataBlockIsWrittenAndTheNoteNamesTheFile) {
    ScratchDir dir;
    EventImage image = full_v3_event();
    image.data.resize(40 * 2 + 1);  // 40 samples and an odd byte
    ASSERT_TRUE(eventgen::write_file(dir.file("short.kvo"), eventgen::file_bytes(image)));
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        const std::string name = program.substr(program.rfind('/') + 1);
        const ProcessResult result = run_in(program, dir.path, {"-t", "A", "short.kvo", "out"});
        EXPECT_EQ(0, result.exit_status) << name;
        EXPECT_EQ(name + ": note: short.kvo holds 40 of its 100 samples; those are written\n",
                  result.stderr_text);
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
    ASSERT_EQ(0, chmod(dir.file("sub/old.sac").c_str(), 0640));
    ASSERT_EQ(0, symlink("sub/old.sac", dir.file("link.sac").c_str()));
    const ProcessResult direct = run_in(kvo2sac, dir.path, {"-t", "A", "ev.kvo", "new.sac"});
    ASSERT_EQ(0, direct.exit_status) << direct.stderr_text;
    const ProcessResult linked = run_in(kvo2sac, dir.path, {"-t", "A", "ev.kvo", "link.sac"});
    ASSERT_EQ(0, linked.exit_status) << linked.stderr_text;
    EXPECT_EQ(read_text(dir.file("new.sac")), read_text(dir.file("sub/old.sac")));
    EXPECT_EQ("sub/old.sac", std::filesystem::read_symlink(dir.file("link.sac")).string());
    struct stat status {};
    ASSERT_EQ(0, stat(dir.file("sub/old.sac").c_str(), &status));
    EXPECT_EQ(0640U, status.st_mode & 07777);
    EXPECT_EQ((std::vector<std::string>{"old.sac"}), tree_of(dir.file("sub")));
}

// A read-only output is kept as it is, as a plain open would keep it, though its folder would
// let a replacement be renamed over it.
TEST(ExportOutput, AReadOnlyOutputIsRefusedAndKept) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, which may write a file without write permission";
    }
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(full_v3_event())));
    const std::string old = "a protected output\n";
    ASSERT_TRUE(eventgen::write_file(dir.file("ro.sac"), {old.begin(), old.end()}));
    ASSERT_EQ(0, chmod(dir.file("ro.sac").c_str(), 0444));
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        const std::string name = program.substr(program.rfind('/') + 1);
        const ProcessResult result = run_in(program, dir.path, {"-t", "A", "ev.kvo", "ro.sac"});
        EXPECT_EQ(1, result.exit_status) << name;
        EXPECT_EQ(name + ": cannot open output file ro.sac: Permission denied\n",
                  result.stderr_text);
        EXPECT_EQ(old, read_text(dir.file("ro.sac"))) << name;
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
        EXPECT_EQ(0U, help.stdout_text.find("Usage: " + name +
                                            " [-n NET] [-t STA] [-l LOC] [-c CHA]"))
            << help.stdout_text;
        EXPECT_EQ(name == "kvo2mseed", help.stdout_text.find("-e ENCODING") != std::string::npos);
        const ProcessResult version = run_in(program, dir.path, {"-V"});
        EXPECT_EQ(0, version.exit_status);
        EXPECT_EQ(name + " " + KVO2ASCII_VERSION_TEXT + "\n", version.stdout_text);
        // The long forms that the field's other tools take.
        EXPECT_EQ(help.stdout_text, run_in(program, dir.path, {"--help"}).stdout_text);
        EXPECT_EQ(version.stdout_text, run_in(program, dir.path, {"--version"}).stdout_text);
        EXPECT_EQ(std::vector<std::string>{}, tree_of(dir.path));
    }
}

// --- a batch: several inputs into one folder, each named from its codes and start ---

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
    std::string expected;
    std::istringstream lines(row.message);
    for (std::string line; std::getline(lines, line);) expected += name + ": " + line + "\n";
    EXPECT_EQ(expected, result.stderr_text);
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
        const ProcessResult result = run_kvo2ascii(request);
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
        const ProcessResult result = run_kvo2ascii(request);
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
    } rows[] = {
        {full_v3_event(), {}},
        {full_v3_event(), {"-n", "KV", "-t", "PMID", "-l", "00", "-c", "HNE"}},
        {early, {"-t", "A", "-i", "H", "-l", "7"}},
        {plain_v2_event(), {"-n", "N"}},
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
        const std::vector<std::string> mseed = tree_of(dir.file("m"));
        ASSERT_EQ(1U, mseed.size());
        const std::string stem = mseed[0].substr(0, mseed[0].size() - 6);
        EXPECT_EQ(stem + ".mseed", mseed[0]);
        EXPECT_EQ(std::vector<std::string>{stem + ".sac"}, tree_of(dir.file("s")));
        const ProcessResult read = run_in(mseed2sac, dir.file("r"), {"../m/" + mseed[0]});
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
