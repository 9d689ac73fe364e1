// kvo2mseed and kvo2sac as users run them, read back by tools written by others: Debian's
// mseed2sac (miniSEED to alphanumeric SAC) and sac2mseed (SAC to miniSEED, and its metadata
// line). The samples must come back as the converter's data dump lists them, the start, the
// codes and the rate as the file and the command line give them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "export_programs.h"
#include "support/param_names.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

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
     {2004, 272, 23, 59, 50, 500}, "2004-09-28T23:59:50", 6000.0 / 59, ""},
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

// The sensor positions of the round trips' files, as kvo2ascii /h reports them.
struct SensorPosition {
    double latitude;
    double longitude;
};

SensorPosition sensor_position(const std::string& name) {
    const std::pair<const char*, SensorPosition> positions[] = {
        {"v2_past_midnight.kvo", {-0.25, 0.007}},     {"v3_long_count.kvo", {35.815, -120.374}},
        {"v3_nothing_given.kvo", {35.815, -120.374}}, {"v3_rounded_rate.kvo", {35.815, -120.374}},
        {"v3_slow_rate.kvo", {35.815, -120.374}},
    };
    for (const auto& [file, position] : positions) {
        if (name == file) return position;
    }
    throw std::runtime_error("no sensor position written down for " + name);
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
    const SensorPosition position = sensor_position(row.name);
    EXPECT_NEAR(position.latitude, std::stod(meta[4]), 0.5e-5);
    EXPECT_NEAR(position.longitude, std::stod(meta[5]), 0.5e-5);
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

}  // namespace
}  // namespace kvo::testing
