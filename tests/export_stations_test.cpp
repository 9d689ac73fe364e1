// kvo2mseed and kvo2sac with a station table (--stations) and a nominal rate (--rate), and the
// rate of the exact span as users see it: the records' rate factor and multiplier byte for
// byte, then read back by Debian's mseed2sac (miniSEED to SAC) and sac2mseed (SAC to miniSEED
// and its metadata line). Then the runs refused: status, message, and no file made or changed.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <kvo/layout.h>

#include "event_builder.h"
#include "support/process_runner.h"
#include "support/sac_words.h"
#include "support/scratch_dir.h"

namespace kvo::testing {
namespace {

using eventgen::EventImage;
using eventgen::put;
using namespace header_field;

// The build passes these paths in as macros. A test has to check a path for being empty before it
// runs the program.
const std::string kvo2sac = KVO2SAC_BINARY;
const std::string kvo2mseed = KVO2MSEED_BINARY;   // empty when not built
const std::string mseed2sac = MSEED2SAC_PROGRAM;  // empty when not found
const std::string sac2mseed = SAC2MSEED_PROGRAM;

// Runs `program` with `dir` as its folder, so the arguments can be bare file names. The arguments
// are taken by value because they are moved into the request.
ProcessResult run_in(const std::string& program, const std::string& dir,
                     std::vector<std::string> arguments) {
    ProcessRequest request{std::move(arguments), dir};
    request.program = program;
    return run_program(request);
}

using Clock = eventgen::StoredClock;

// valid_event's 2005-03-14 (day 73), `samples` samples counting up from -500, from `start` to
// `end`, at a sensor location, orientation Z.
EventImage event_of(std::int32_t samples, Clock start, Clock end,
                    const std::string& location_text = "MOUNT HAMILTON") {
    // The count is given twice, to valid_event and to the ramp, and the two have to agree.
    // Starting at -500 puts samples of both signs into the file.
    EventImage image = eventgen::valid_event(3, samples);
    eventgen::set_samples(image, eventgen::ramp(samples, -500));
    // Z supplies the third letter where a channel is given by two: the table's HN becomes HNZ.
    put(image, sensor_orientation, 'Z');
    put(image, sensor_location, location_text);
    // An end clock before the start clock means the next day: 23:59:50.5 to 00:00:20.0 is 9.5 s +
    // 20 s = 29.5 s.
    eventgen::put_span(image, start, end);
    return image;
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed write ends this helper only,
// while the test goes on with the failure recorded.
void write_text(const std::string& path, const std::string& text) {
    ASSERT_TRUE(eventgen::write_file(path, {text.begin(), text.end()}));
}

// Every name of a folder with its bytes, sorted.
std::vector<std::pair<std::string, std::string>> contents_of(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> contents;
    // Lists one level only. A folder is entered as the fixed text "a folder", so a file made
    // inside it does not show here and needs a check of its own.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        contents.emplace_back(entry.path().filename().string(),
                              entry.is_directory() ? "a folder" : read_text(entry.path().string()));
    }
    // directory_iterator gives names in no set order; unsorted, two listings of the same folder
    // could compare unequal.
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Reads two bytes, high byte first, as a signed number: FF 9D is 65437, and the cast to 16 bits
// makes it -99. The caller has to make sure that `at` + 1 lies inside the bytes.
std::int32_t be16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::int16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// A little-endian binary SAC file, as mseed2sac -f 3 writes it.
struct Sac {
    // Numbers are addressed by the index of their four-byte word, texts by their byte offset. The
    // accessors are meant for a complete file, so the tests check the size first.
    std::vector<unsigned char> bytes;
    float real(std::size_t word) const { return testing::sac_real(bytes, word); }
    std::int32_t integer(std::size_t word) const { return testing::sac_integer(bytes, word); }
    // SAC pads its texts with blanks to the full field width. They are cut here so that "MHC"
    // compares equal to a code of three letters.
    std::string text(std::size_t offset, std::size_t size = 8) const {
        std::string text = testing::sac_text(bytes, offset, size);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

// Word indexes: 70 floats come first, so the integers start at word 70 and npts, word 79, is the
// tenth of them.
constexpr std::size_t delta = 0, stel = 33, nzsec = 74, nzmsec = 75, npts = 79;
// Byte offsets, not word indexes: the texts follow the 110 numeric words, and 110 * 4 = 440.
constexpr std::size_t kstnm = 440, khole = 464, kcmpnm = 600, knetwk = 608;

// mseed2sac's one file for the records in `dir/name` (one: the records form one trace).
Sac mseed2sac_of(const std::string& dir, const std::string& name) {
    // mseed2sac chooses its own output names, so the result is found by listing the folder. `dir`
    // must therefore hold no .SAC file beforehand, which is why the callers make a separate "read"
    // folder.
    const ProcessResult read = run_in(mseed2sac, dir, {"-f", "3", name});
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(0, read.exit_status) << read.stderr_text;
    std::vector<std::string> written;
    for (const std::string& file : tree_of(dir)) {
        if (file.size() > 4 && file.substr(file.size() - 4) == ".SAC") written.push_back(file);
    }
    EXPECT_EQ(1U, written.size()) << ::testing::PrintToString(tree_of(dir));
    // With nothing written the result is an empty Sac, and the callers' size checks stop the test
    // before any word is read from it.
    return written.empty() ? Sac{} : Sac{read_bytes(dir + "/" + written.front())};
}

// sac2mseed's metadata line: Net,Sta,Loc,Chan,Lat,Lon,Elev,Depth,Az,Inc,...,SampleRate,Start.
std::vector<std::string> sac2mseed_metadata(const std::string& dir, const std::string& sac) {
    // Leaves meta.csv and back.mseed in `dir`, beside the SAC file it read.
    const ProcessResult packed =
        run_in(sac2mseed, dir, {"-m", "meta.csv", "-o", "back.mseed", sac});
    EXPECT_EQ(0, packed.exit_status) << packed.stderr_text;
    std::string text = read_text(dir + "/meta.csv");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<std::string> fields;
    // Takes the last line, past any heading line. The closing newlines have to be gone first, or
    // the last line would be empty. If there is one line only, rfind gives npos and npos + 1 is 0,
    // the start of the text.
    std::istringstream parts(text.substr(text.rfind('\n') + 1));
    // Empty fields are kept, so a field's index does not depend on its neighbours: "a,,b" gives
    // three fields. The callers check the count before they index.
    for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
    return fields;
}

// kvo2sac is not asked about here; only the other three paths decide whether the read-back tests
// are skipped.
bool tools_missing() { return kvo2mseed.empty() || mseed2sac.empty() || sac2mseed.empty(); }

// --- the rate of the exact span, read back ---

struct SpanCase {
    const char* name;
    std::int32_t samples;
    Clock start, end;
    std::vector<std::string> options;
    // In miniSEED a positive value multiplies and a negative one divides. 10000 and -99 mean 10000
    // / 99 samples per second, and -2 and 1 mean 1 / 2.
    std::int32_t factor, multiplier;  // as the records store them
    double rate;                      // samples per second
    // Compared as text, so it has to be written as the tool prints it: 10000 / 99 = 101.0101... is
    // "101.01", without the trailing zero of 101.010.
    const char* metadata_rate;        // sac2mseed's, to its six digits
    // Equal to samples / rate. In the rows with --rate it follows from that rate and not from the
    // header's clocks: 1000 / 100 = 10.0 although the clocks are 9.9 s apart, and 100 / 0.5 =
    // 200.0 although they are equal.
    double span;                      // seconds from the start to the header's end
};

void PrintTo(const SpanCase& row, std::ostream* os) { *os << row.name; }

class ExactSpan : public ::testing::TestWithParam<SpanCase> {};

// Takes one event down both routes: kvo2mseed, its record bytes, then mseed2sac; and kvo2sac, its
// DELTA, then sac2mseed. An error in a writer thus shows in a reader that shares no code with it.
TEST_P(ExactSpan, RecordsAndSacFilesCarryTheRateAndEndAtTheEnd) {
    if (tools_missing()) GTEST_SKIP() << "kvo2mseed, mseed2sac or sac2mseed is missing";
    const SpanCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"),
                                     eventgen::file_bytes(event_of(row.samples, row.start,
                                                                   row.end))));
    // A folder of its own for the records, because mseed2sac_of expects to find exactly one SAC
    // file there.
    ASSERT_EQ(0, mkdir(dir.file("read").c_str(), 0755));
    std::vector<std::string> arguments = row.options;
    arguments.insert(arguments.end(), {"-t", "MHC", "ev.kvo", "read/ev.mseed"});
    const ProcessResult made = run_in(kvo2mseed, dir.path, arguments);
    ASSERT_EQ(0, made.exit_status) << made.stderr_text;
    const std::vector<unsigned char> records = read_bytes(dir.file("read/ev.mseed"));
    // 48 bytes is the fixed header of a miniSEED record. The check has to stop the test, as the
    // next two lines read at offsets 32 and 34.
    ASSERT_LE(48U, records.size());
    EXPECT_EQ(row.factor, be16(records, 32));
    EXPECT_EQ(row.multiplier, be16(records, 34));

    const Sac back = mseed2sac_of(dir.file("read"), "ev.mseed");
    // A header of 632 bytes and four bytes a sample, so 1000 samples make 4632. A trace broken
    // into pieces or cut short fails here, before the words are read.
    ASSERT_EQ(632U + 4U * static_cast<std::size_t>(row.samples), back.bytes.size());
    // DELTA is a 32-bit float, so period times rate is compared with 1. The tolerance is then
    // relative and suits slow and fast rates alike.
    EXPECT_NEAR(1.0, back.real(delta) * row.rate, 1e-6) << back.real(delta);
    EXPECT_EQ(row.samples, back.integer(npts));
    // The trace ends at the header's end: the start plus npts periods.
    EXPECT_NEAR(row.span, row.samples * static_cast<double>(back.real(delta)), 1e-5);
    // Tenths to milliseconds: 5 becomes 500.
    EXPECT_EQ(row.start.tenths * 100, back.integer(nzmsec));

    // The output path is the last argument. Replacing it alone gives kvo2sac the same options and
    // station as kvo2mseed had.
    arguments.back() = "ev.sac";
    ASSERT_EQ(0, run_in(kvo2sac, dir.path, arguments).exit_status);
    const Sac sac{read_bytes(dir.file("ev.sac"))};
    EXPECT_NEAR(row.span, row.samples * static_cast<double>(sac.real(delta)), 1e-5);
    const std::vector<std::string> metadata = sac2mseed_metadata(dir.path, "ev.sac");
    ASSERT_LE(15U, metadata.size());
    EXPECT_EQ(row.metadata_rate, metadata[14]);
}

// The factors come from the reduced fraction: 1000 / 9.9 s is 10000 / 99, 3000 / 29.5 s is 6000 /
// 59, and 100 / 0.5 s is 200 / 1. Each field holds 16 signed bits, so a new row's two numbers must
// stay within 32767.
INSTANTIATE_TEST_SUITE_P(
    Spans, ExactSpan,
    ::testing::Values(
        // The report's SPS is 1000 / 9 (111.111111): the trace would end 0.9 s early.
        SpanCase{"1000 samples from 10:00:00.5 to 10:00:10.4", 1000, {10, 0, 0, 5},
                 {10, 0, 10, 4}, {}, 10000, -99, 10000.0 / 99, "101.01", 9.9},
        SpanCase{"3000 samples over 29.5 s across midnight", 3000, {23, 59, 50, 5},
                 {0, 0, 20, 0}, {}, 6000, -59, 6000.0 / 59, "101.695", 29.5},
        SpanCase{"half a second", 100, {10, 0, 0, 0}, {10, 0, 0, 5}, {}, 200, 1, 200.0, "200",
                 0.5},
        SpanCase{"--rate wins over the span", 1000, {10, 0, 0, 5}, {10, 0, 10, 4},
                 {"--rate", "100"}, 100, 1, 100.0, "100", 10.0},
        SpanCase{"--rate=0.5 gives a span of zero its rate", 100, {10, 0, 0, 5}, {10, 0, 0, 5},
                 {"--rate=0.5"}, -2, 1, 0.5, "0.5", 200.0}),
    testing::row_name<SpanCase>);

// --- the station table ---

const std::string table_text =
    "sensor_location,network,station,location,channel,sampling_rate,elevation\n"
    "MOUNT HAMILTON,BK,MHC,00,HN,,1283\n"
    "\"MOUNT DIABLO\",BK,MDI,,HHZ,200,\n";

struct TableCase {
    const char* name;
    std::vector<std::string> options;  // before the paths
    const char* sensor_location;
    const char* codes;   // NET.STA.LOC.CHA as read back
    // Where neither the command line nor the table gives a rate, this is the event's own: 1000
    // samples in 10 s.
    double rate;
    const char* elevation;  // sac2mseed's Elev, "" for none
    const char* note;       // all of standard error, each line after "<program>: "
};

void PrintTo(const TableCase& row, std::ostream* os) { *os << row.name; }

class StationTableOption : public ::testing::TestWithParam<TableCase> {};

// Runs both programs on one event and one table, then reads the codes twice, through mseed2sac
// from the records and through sac2mseed from the SAC file, so the two formats have to agree.
TEST_P(StationTableOption, CodesRateAndElevationFromTheRow) {
    if (tools_missing()) GTEST_SKIP() << "kvo2mseed, mseed2sac or sac2mseed is missing";
    const TableCase& row = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(
        dir.file("ev.kvo"),
        eventgen::file_bytes(event_of(1000, {10, 0, 0, 0}, {10, 0, 10, 0}, row.sensor_location))));
    write_text(dir.file("st.csv"), table_text);
    ASSERT_EQ(0, mkdir(dir.file("read").c_str(), 0755));
    for (const std::string& program : {kvo2mseed, kvo2sac}) {
        const bool mseed = program == kvo2mseed;
        std::vector<std::string> arguments = row.options;
        // Only the miniSEED file goes into "read", so the SAC file that kvo2sac makes cannot be
        // counted among mseed2sac's.
        arguments.insert(arguments.end(), {"ev.kvo", mseed ? "read/ev.mseed" : "ev.sac"});
        const ProcessResult made = run_in(program, dir.path, arguments);
        ASSERT_EQ(0, made.exit_status) << made.stderr_text;
        const std::string name = mseed ? "kvo2mseed" : "kvo2sac";
        std::string notes;
        std::istringstream lines(row.note);
        // getline drops the newline, so a note may end with one or not. An empty note gives no
        // lines at all and so requires a silent run.
        for (std::string line; std::getline(lines, line);) notes += name + ": " + line + "\n";
        EXPECT_EQ(notes, made.stderr_text);
    }
    const Sac back = mseed2sac_of(dir.file("read"), "ev.mseed");
    // More than the header means there is at least one sample, and that every offset read below
    // exists.
    ASSERT_LT(632U, back.bytes.size());
    // An empty location comes back from mseed2sac as SAC's undefined text, -12345. It is turned
    // back so that the joined codes read "BK.MDI..HHZ", as sac2mseed's fields do.
    const std::string location = back.text(khole) == "-12345" ? "" : back.text(khole);
    EXPECT_EQ(row.codes, back.text(knetwk) + "." + back.text(kstnm) + "." + location + "." +
                             back.text(kcmpnm));
    EXPECT_NEAR(1.0, back.real(delta) * row.rate, 1e-6);
    const std::vector<std::string> metadata = sac2mseed_metadata(dir.path, "ev.sac");
    ASSERT_LE(15U, metadata.size());
    EXPECT_EQ(row.codes, metadata[0] + "." + metadata[1] + "." + metadata[2] + "." + metadata[3]);
    EXPECT_EQ(row.elevation, metadata[6]);
    const Sac sac{read_bytes(dir.file("ev.sac"))};
    // std::stof throws on an empty text, so the first character is tested before it is called.
    // Without an elevation the SAC header holds the undefined value, -12345.
    EXPECT_EQ(*row.elevation ? std::stof(row.elevation) : -12345.0F, sac.real(stel));
}

// The event's own rate is 100, so the 200 of MOUNT DIABLO can come only from the table, and the 50
// only from --rate. In the row where the command line wins no -t is given, so the station is still
// the table's MDI: each value is chosen separately. -q silences both notes without changing the
// codes.
INSTANTIATE_TEST_SUITE_P(
    Runs, StationTableOption,
    ::testing::Values(
        TableCase{"a row's codes, a channel of two letters and the elevation",
                  {"--stations", "st.csv"}, "MOUNT HAMILTON", "BK.MHC.00.HNZ", 100.0, "1283",
                  ""},
        TableCase{"a row's nominal rate, and its channel of three", {"--stations=st.csv"},
                  "MOUNT DIABLO", "BK.MDI..HHZ", 200.0, "", ""},
        TableCase{"the command line's codes and rate win over the row",
                  {"-n", "KV", "-c", "BNZ", "-l", "", "--rate", "50", "--stations", "st.csv"},
                  "MOUNT DIABLO", "KV.MDI..BNZ", 50.0, "", ""},
        TableCase{"no row: the defaults, and a note",
                  {"--stations", "st.csv"}, "MOUNT TAM", "XX.MOUNT..HNZ", 100.0, "",
                  "note: ev.kvo: the station table st.csv has no row for the sensor location "
                  "\"MOUNT TAM\"; its defaults are written\n"
                  "note: ev.kvo: station code MOUNT made from the sensor location \"MOUNT TAM\" "
                  "(-t gives another)"},
        TableCase{"no row, quietly", {"-q", "--stations", "st.csv"}, "MOUNT TAM",
                  "XX.MOUNT..HNZ", 100.0, "", ""}),
    testing::row_name<TableCase>);

// Two stations whose defaults are one code (MOUNT HAMILTON and MOUNT DIABLO are both MOUNT):
// a batch with the table writes both; without it the second is refused, its name taken.
TEST(StationTableOption, ABatchTellsTwoStationsApartByTheTable) {
    // This test needs neither mseed2sac nor sac2mseed, so it falls back on kvo2sac when kvo2mseed
    // was not built instead of being skipped.
    const std::string& program = kvo2mseed.empty() ? kvo2sac : kvo2mseed;
    const std::string extension = kvo2mseed.empty() ? "sac" : "mseed";
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(
        dir.file("hamilton.kvo"),
        eventgen::file_bytes(event_of(1000, {10, 0, 0, 0}, {10, 0, 10, 0}, "MOUNT HAMILTON"))));
    ASSERT_TRUE(eventgen::write_file(
        dir.file("diablo.kvo"),
        eventgen::file_bytes(event_of(1000, {10, 0, 0, 0}, {10, 0, 10, 0}, "MOUNT DIABLO"))));
    write_text(dir.file("st.csv"), table_text);
    // One folder for each batch, so that the names written by the first cannot clash with those of
    // the second.
    ASSERT_EQ(0, mkdir(dir.file("out").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("plain").c_str(), 0755));
    const ProcessResult tabled = run_in(
        program, dir.path, {"-q", "--stations", "st.csv", "-o", "out", "hamilton.kvo", "diablo.kvo"});
    EXPECT_EQ(0, tabled.exit_status) << tabled.stderr_text;
    // Sorted by name, not in the order of the inputs: MDI comes before MHC although hamilton.kvo
    // is given first. 073 is the day of the year, 31 + 28 + 14.
    EXPECT_EQ((std::vector<std::string>{"BK.MDI..HHZ.D.2005.073.100000." + extension,
                                        "BK.MHC.00.HNZ.D.2005.073.100000." + extension}),
              tree_of(dir.file("out")));
    const ProcessResult plain =
        run_in(program, dir.path, {"-q", "-o", "plain", "hamilton.kvo", "diablo.kvo"});
    // One refused input is enough for status 1, but the file written before it stays.
    EXPECT_EQ(1, plain.exit_status);
    EXPECT_EQ((std::vector<std::string>{"XX.MOUNT..HNZ.D.2005.073.100000." + extension}),
              tree_of(dir.file("plain")));
}

// --- refusals: status, message, and the folder as it was ---

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    // All the rows here expect 1.
    int status;
    // All of standard error; the program's name is put in front of each line, and for PROGRAM.
    std::string message;
};

// Needed beside the type for GoogleTest to find it, so that a failing row is reported by its name.
void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }

class StationRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each row is run with both programs, so its message has to hold for either; PROGRAM stands where
// the text names the program itself.
TEST_P(StationRefusal, StatusMessageAndNoFileMadeOrChanged) {
    const RefusalCase& row = GetParam();
    for (const std::string& program : {kvo2sac, kvo2mseed}) {
        if (program.empty()) continue;
        const std::string name = program == kvo2sac ? "kvo2sac" : "kvo2mseed";
        // A new folder for each program, so that nothing left by the first run can change the
        // second.
        ScratchDir dir;
        ASSERT_TRUE(eventgen::write_file(
            dir.file("ev.kvo"),
            eventgen::file_bytes(event_of(1000, {10, 0, 0, 0}, {10, 0, 10, 0}))));
        // Start and end are both 10:00:00.5, so no rate can be worked out from the file.
        ASSERT_TRUE(eventgen::write_file(
            dir.file("zero.kvo"),
            eventgen::file_bytes(event_of(1000, {10, 0, 0, 5}, {10, 0, 0, 5}))));
        write_text(dir.file("st.csv"), table_text);
        write_text(dir.file("bad.csv"), "sensor_location,network\nMOUNT DIABLO,BK\n"
                                        "MOUNT HAMILTON,bk\n");
        ASSERT_EQ(0, mkdir(dir.file("out").c_str(), 0755));
        const auto before = contents_of(dir.path);
        const ProcessResult result = run_in(program, dir.path, row.arguments);
        EXPECT_EQ(row.status, result.exit_status) << name;
        std::string expected;
        std::istringstream lines(row.message);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t named = line.find("PROGRAM");
            // Replaces the first PROGRAM of a line, 7 being that word's length. For kvo2sac, "see
            // PROGRAM -h" becomes "kvo2sac: see kvo2sac -h".
            if (named != std::string::npos) line.replace(named, 7, name);
            expected += name + ": " + line + "\n";
        }
        EXPECT_EQ(expected, result.stderr_text);
        EXPECT_EQ("", result.stdout_text);
        EXPECT_EQ(before, contents_of(dir.path)) << name;
        // contents_of does not look inside folders, so a file left in "out" by the batch row would
        // pass the comparison above.
        EXPECT_EQ(std::vector<std::string>{}, tree_of(dir.file("out"))) << name;
    }
}

// "--stations" as the last argument has no value, while "--stations=" has an empty one, and the
// two get different messages. "--station" is refused although it is the start of a known option,
// so long options are not taken in shortened form. The batch row shows that the table is read
// before any input, as the message names the table and "out" stays empty.
INSTANTIATE_TEST_SUITE_P(
    Runs, StationRefusal,
    ::testing::Values(
        RefusalCase{"a span of zero", {"zero.kvo", "o"}, 1,
                    "zero.kvo: the file gives no sampling rate: its end time is its start time "
                    "(a span of 0 s); give the rate with --rate\n"},
        RefusalCase{"a refused row, by file, line and field", {"--stations", "bad.csv",
                    "ev.kvo", "o"}, 1,
                    "bad.csv:3: network: \"bk\" holds a character other than A-Z and 0-9\n"},
        RefusalCase{"a refused row stops a batch before its first input",
                    {"--stations", "bad.csv", "-o", "out", "ev.kvo", "zero.kvo"}, 1,
                    "bad.csv:3: network: \"bk\" holds a character other than A-Z and 0-9\n"},
        RefusalCase{"an event file for the table", {"--stations", "ev.kvo", "ev.kvo", "o"}, 1,
                    "ev.kvo:1: field 1: a NUL byte, which no text holds\n"},
        RefusalCase{"no table file", {"--stations", "none.csv", "ev.kvo", "o"}, 1,
                    "cannot open station table none.csv: No such file or directory\n"},
        RefusalCase{"a folder for the table", {"--stations", "out", "ev.kvo", "o"}, 1,
                    "cannot open station table out: Is a directory\n"},
        RefusalCase{"the table as the output", {"--stations", "st.csv", "ev.kvo", "st.csv"}, 1,
                    "output file st.csv is the station table; nothing written\n"},
        RefusalCase{"--stations without its file", {"--stations"}, 1,
                    "option --stations needs a value\nsee PROGRAM -h\n"},
        RefusalCase{"--stations= empty", {"--stations=", "ev.kvo", "o"}, 1,
                    "option --stations needs a file\n"},
        RefusalCase{"--rate 0", {"--rate", "0", "ev.kvo", "o"}, 1,
                    "rate \"0\" is not above 0 samples per second\n"},
        RefusalCase{"--rate with a unit", {"--rate", "100Hz", "ev.kvo", "o"}, 1,
                    "rate \"100Hz\" is no positive decimal number such as 100 or 0.5\n"},
        RefusalCase{"--rate= empty", {"--rate=", "ev.kvo", "o"}, 1,
                    "rate \"\" is no positive decimal number such as 100 or 0.5\n"},
        RefusalCase{"a long option the programs do not know", {"--station", "st.csv"}, 1,
                    "unknown option \"--station\"\nsee PROGRAM -h\n"}),
    testing::row_name<RefusalCase>);

}  // namespace
}  // namespace kvo::testing
