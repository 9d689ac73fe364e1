/*
 * Runs a table of argument lists through parse_command_line and compares what comes back, with no
 * process started and no file opened. Each row flows from the table through the parameterized
 * suite into one test body, which checks the status first and looks at the paths and the mode only
 * when the row expects a valid command line. A new case therefore needs a new row and no new code.
 */
#include <gtest/gtest.h>

#include "support/param_names.h"

#include "run/command_line.h"

namespace kvo {
namespace {

struct CommandLineCase {
    const char* name;  // the fault this row guards against
    std::vector<std::string> arguments;
    ParseStatus status;
    // Rows that expect invalid or usage_requested leave out this field and those after it, since
    // the test returns before comparing them.
    std::string input = {};
    std::string output = {};
    DumpMode mode = DumpMode::both;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase; without it a failing row would be printed as raw bytes.
void PrintTo(const CommandLineCase& row, std::ostream* os) { *os << row.name; }

// Values are positional, in the order of the struct's fields. A valid row that omits the mode
// still checks it: {"in", "mid", "last"} must give input "in", output "last" and DumpMode::both.
const CommandLineCase command_line_cases[] = {
    {"no arguments", {}, ParseStatus::invalid},
    {"four arguments", {"a", "b", "c", "d"}, ParseStatus::invalid},
    {"count test comes before /?", {"/?", "a", "b", "c"}, ParseStatus::invalid},
    {"one path dumps both", {"in"}, ParseStatus::valid, "in", "", DumpMode::both},
    {"two paths: input and output", {"in", "out"}, ParseStatus::valid, "in", "out"},
    {"three paths: the last is the output", {"in", "mid", "last"}, ParseStatus::valid, "in", "last"},
    {"/d lists data only", {"/d", "in"}, ParseStatus::valid, "in", "", DumpMode::data_only},
    {"/D is /d", {"/D", "in"}, ParseStatus::valid, "in", "", DumpMode::data_only},
    {"/h after the path", {"in", "/h"}, ParseStatus::valid, "in", "", DumpMode::header_only},
    {"/Hx acts as /h", {"/Hx", "in", "out"}, ParseStatus::valid, "in", "out", DumpMode::header_only},
    {"/dir/file acts as /d", {"/dir/file", "in"}, ParseStatus::valid, "in", "", DumpMode::data_only},
    {"/d twice is data only", {"/d", "in", "/d"}, ParseStatus::valid, "in", "", DumpMode::data_only},
    {"/d and /h together", {"/d", "/h", "in"}, ParseStatus::invalid},
    {"/? asks for usage", {"/?"}, ParseStatus::usage_requested},
    {"/?x asks for usage", {"in", "/?x"}, ParseStatus::usage_requested},
    {"parsing stops at the first bad option", {"/x", "/?"}, ParseStatus::invalid},
    {"/? stops before a later bad option", {"/?", "/x"}, ParseStatus::usage_requested},
    {"a lone slash", {"/", "in"}, ParseStatus::invalid},
    {"an unknown letter", {"/q", "in"}, ParseStatus::invalid},
    {"/d with no path", {"/d"}, ParseStatus::invalid},
    {"/home/x acts as /h with no path", {"/home/x"}, ParseStatus::invalid},
    {"a minus sign starts a path", {"-d"}, ParseStatus::valid, "-d", ""},
    {"an empty argument leaves the input empty", {"", "in", "out"}, ParseStatus::valid, "in", "out"},
    {"only empty arguments", {"", ""}, ParseStatus::invalid},
    {"a later empty path empties the output", {"in", "out", ""}, ParseStatus::valid, "in", ""},
    {"a long path is kept whole", {std::string(300, 'p')}, ParseStatus::valid,
     std::string(300, 'p'), ""},
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, Parses) {
    const CommandLineCase& row = GetParam();
    const CommandLine parsed = parse_command_line(row.arguments);
    // Fatal on purpose: after a wrong status, the comparisons below would only add misleading
    // failures.
    ASSERT_EQ(row.status, parsed.status) << row.name;
    if (row.status != ParseStatus::valid) return;
    EXPECT_EQ(row.input, parsed.options.input_path) << row.name;
    EXPECT_EQ(row.output, parsed.options.output_path) << row.name;
    EXPECT_EQ(row.mode, parsed.options.mode) << row.name;
}

// The leading :: selects GoogleTest's namespace, while plain testing:: here means kvo::testing.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTable, ::testing::ValuesIn(command_line_cases), testing::row_name<CommandLineCase>);

}  // namespace
}  // namespace kvo
