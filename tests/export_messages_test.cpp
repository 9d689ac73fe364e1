// What kvo2mseed and kvo2sac say of a value typed or a text that a file holds: one line a
// message, each byte outside printable ASCII shown by its escape (\n, \t, \r, \xHH), so that
// neither an argument nor a file can split a message or put a terminal's escape sequence on
// standard error. And the names a batch gives where a code is empty.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "export_programs.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

using namespace header_field;

struct MessageCase {
    const char* name;
    bool mseed;              // kvo2mseed, else kvo2sac
    std::string location;    // the sensor location of ev.kvo
    std::vector<std::string> arguments;
    int status;
    std::string message;     // all of standard error
};

void PrintTo(const MessageCase& row, std::ostream* os) { *os << row.name; }

class Message : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Message, OneLineWithEveryByteOutsidePrintableAsciiEscaped) {
    const MessageCase& row = GetParam();
    const std::string& program = row.mseed ? kvo2mseed : kvo2sac;
    if (program.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    ScratchDir dir;
    EventImage image = full_v3_event();
    eventgen::put(image, sensor_location, row.location);
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(image)));
    ASSERT_EQ(0, mkdir(dir.file("d").c_str(), 0755));
    const ProcessResult result = run_in(program, dir.path, row.arguments);
    EXPECT_EQ(row.status, result.exit_status);
    EXPECT_EQ(row.message, result.stderr_text);
}

INSTANTIATE_TEST_SUITE_P(
    TypedAndStored, Message,
    ::testing::Values(
        MessageCase{"a record length ending in a newline", true, "Vault", {"-r", "4096\n",
                    "ev.kvo", "o"}, 1,
                    "kvo2mseed: record length \"4096\\n\" is not a whole number\n"},
        MessageCase{"a network code with a newline", false, "Vault", {"-n", "X\nY", "ev.kvo",
                    "o"}, 1,
                    "kvo2sac: network code \"X\\nY\" holds a character other than A-Z and "
                    "0-9\n"},
        MessageCase{"an escape sequence as the instrument", true, "Vault",
                    {"-i", "\x1b[2J\t\r\x7f", "ev.kvo", "o"}, 1,
                    "kvo2mseed: instrument code \"\\x1b[2J\\t\\r\\x7f\" is neither N nor H\n"},
        MessageCase{"the unknown option -ESC", false, "Vault", {"-\x1b", "ev.kvo", "o"}, 1,
                    "kvo2sac: unknown option \"-\\x1b\"\nkvo2sac: see kvo2sac -h\n"},
        MessageCase{"an unknown long option with a newline", true, "Vault",
                    {"--x\ny", "ev.kvo", "o"}, 1,
                    "kvo2mseed: unknown option \"--x\\ny\"\nkvo2mseed: see kvo2mseed -h\n"},
        // The first 20 bytes typed, escaped, and the length typed.
        MessageCase{"a long code cut before its escapes", false, "Vault",
                    {"-t", std::string(19, 'S') + "\n\xc3\x89" + std::string(20, 'S'), "ev.kvo",
                     "o"}, 1,
                    "kvo2sac: station code \"SSSSSSSSSSSSSSSSSSS\\n...\" (42 characters) holds a "
                    "character other than A-Z and 0-9\n"},
        MessageCase{"a UTF-8 letter in a code, byte by byte", true, "Vault",
                    {"-l", "\xc3\x89", "ev.kvo", "o"}, 1,
                    "kvo2mseed: location code \"\\xc3\\x89\" holds a character other than A-Z "
                    "and 0-9\n"},
        MessageCase{"a batch folder with a newline and no inputs", false, "Vault",
                    {"-o", "d\ne"}, 1,
                    "kvo2sac: give the input files to write into \"d\\ne\"; see kvo2sac -h\n"},
        // A stored text is one character a byte, as kvo.Header shows it.
        MessageCase{"a location of no letter, with a newline and 0xE9", true, "\n-\xe9",
                    {"ev.kvo", "o"}, 1,
                    "kvo2mseed: ev.kvo: the sensor location \"\\n-\\xe9\" holds no letter or "
                    "digit to make a station code of; give one with -t\n"},
        MessageCase{"a location of no letter, in a batch", false, "\r\x1b",
                    {"-o", "d", "ev.kvo"}, 1,
                    "kvo2sac: ev.kvo: the sensor location \"\\r\\x1b\" holds no letter or digit "
                    "to make a station code of; give one with -t\n"},
        MessageCase{"the station's note on a location with an escape sequence", true,
                    "\x1b[31mVINE\n", {"ev.kvo", "o"}, 0,
                    "kvo2mseed: note: ev.kvo: station code 31MVI made from the sensor location "
                    "\"\\x1b[31mVINE\\n\" (-t gives another)\n"}),
    row_name<MessageCase>);

// An empty network (-n "") is named XX, as mseed2sac names the file it writes of the same
// records: no name begins with a dot, which would hide it. The file's own field stays empty,
// as the one-file form writes it.
TEST(BatchName, AnEmptyNetworkIsNamedXXAndItsFieldStaysEmpty) {
    ScratchDir dir;
    ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), eventgen::file_bytes(full_v3_event())));
    for (const char* folder : {"m", "s", "r"}) ASSERT_EQ(0, mkdir(dir.file(folder).c_str(), 0755));
    const std::string stem = "XX.A..MNN.D.1999.365.235950";
    ASSERT_EQ(0, run_in(kvo2sac, dir.path, {"-n", "", "-t", "A", "-o", "s", "ev.kvo"}).exit_status);
    EXPECT_EQ(std::vector<std::string>{stem + ".sac"}, tree_of(dir.file("s")));
    ASSERT_EQ(0, run_in(kvo2sac, dir.path, {"-n", "", "-t", "A", "ev.kvo", "one.sac"}).exit_status);
    EXPECT_EQ(read_bytes(dir.file("one.sac")), read_bytes(dir.file("s/" + stem + ".sac")));
    if (kvo2mseed.empty()) GTEST_SKIP() << "kvo2mseed is not built";
    ASSERT_EQ(0, run_in(kvo2mseed, dir.path, {"-n", "", "-t", "A", "-o", "m", "ev.kvo"})
                     .exit_status);
    ASSERT_EQ(std::vector<std::string>{stem + ".mseed"}, tree_of(dir.file("m")));
    // The fixed header's network code, bytes 18 and 19 of the record: blank.
    const std::vector<unsigned char> record = read_bytes(dir.file("m/" + stem + ".mseed"));
    ASSERT_LE(20U, record.size());
    EXPECT_EQ("  ", std::string(record.begin() + 18, record.begin() + 20));
    if (mseed2sac.empty()) GTEST_SKIP() << "mseed2sac is not installed";
    const ProcessResult read = run_in(mseed2sac, dir.file("r"), {"../m/" + stem + ".mseed"});
    ASSERT_EQ(0, read.exit_status) << read.stderr_text;
    EXPECT_EQ(std::vector<std::string>{stem + ".SAC"}, tree_of(dir.file("r")));
}

}  // namespace
}  // namespace kvo::testing
