// The programs run as a user runs them, row by row of tests/end_to_end_rows.txt: arguments,
// input files, what they print, what they write and their exit status. Natively the rows run
// the build's own programs; a cross tree's tests run this same program with the target named in
// the environment, and the rows then run that build's programs through its launcher (wine,
// qemu-user), with the line ends the target writes:
//   KVO2ASCII_ROWS_TARGET    native (when not set), windows or s390x
//   KVO2ASCII_ROWS_PROGRAMS  the folder of the programs under test
//   KVO2ASCII_ROWS_LAUNCHER  the command that runs them, its words separated by "|"
//   KVO2ASCII_ROWS_TAG       only the rows of this tag (zip: the release zip's programs)
//   KVO2ASCII_ROWS_DRIVE_E   the folder that drive E: shows (Windows)
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end_rows.h"
#include "support/param_names.h"
#include "support/process_runner.h"
#include "support/scratch_dir.h"

namespace kvo::testing {
namespace {

std::string environment(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? value : "";
}

struct Target {
    std::string name;
    std::string programs;  // empty: the native build's own programs
    std::vector<std::string> launcher;
    std::string tag;
    std::string drive_e;
    bool windows() const { return name == "windows"; }
};

const Target& target() {
    static const Target made = [] {
        Target target{environment("KVO2ASCII_ROWS_TARGET"), environment("KVO2ASCII_ROWS_PROGRAMS"),
                      {}, environment("KVO2ASCII_ROWS_TAG"), environment("KVO2ASCII_ROWS_DRIVE_E")};
        if (target.name.empty()) target.name = "native";
        std::string word;
        for (const char c : environment("KVO2ASCII_ROWS_LAUNCHER") + "|") {
            if (c != '|') {
                word += c;
            } else if (!word.empty()) {
                target.launcher.push_back(word);
                word.clear();
            }
        }
        return target;
    }();
    return made;
}

// The native build's program of this name.
std::string native_program(const std::string& name) {
    if (name == "kvo2sac") return KVO2SAC_BINARY;
    if (name == "kvo2mseed") return KVO2MSEED_BINARY;
    return kvo2ascii_binary();
}

std::string program_under_test(const std::string& name) {
    if (target().name == "native") return native_program(name);
    return target().programs + "/" + name + (target().windows() ? ".exe" : "");
}

bool runs_here(const EndToEndRow& row) {
    const Target& here = target();
    if (!row.targets.empty() &&
        std::find(row.targets.begin(), row.targets.end(), here.name) == row.targets.end()) {
        return false;
    }
    // Compared with itself, the native build could not fail the row.
    if (row.reference_native && here.name == "native") return false;
    if (!here.tag.empty() &&
        std::find(row.tags.begin(), row.tags.end(), here.tag) == row.tags.end()) {
        return false;
    }
    return !row.shell.empty() ? here.windows() : true;
}

std::vector<EndToEndRow> rows_here() {
    std::vector<EndToEndRow> rows;
    for (EndToEndRow& row : read_rows(KVO2ASCII_ROWS_FILE, KVO2ASCII_GOLDEN_DIR)) {
        if (runs_here(row)) rows.push_back(std::move(row));
    }
    return rows;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// The placeholders of a row's words and texts, for its folder.
struct Placeholders {
    std::vector<std::pair<std::string, std::string>> values;

    explicit Placeholders(const std::string& dir) {
        std::string deep = "deep";
        for (int level = 1; level <= 12; ++level) {
            deep += std::string("/folder_") + (level < 10 ? "0" : "") + std::to_string(level) +
                    "_of_a_deep_tree";
        }
        std::string deep_windows = deep;
        replace_all(deep_windows, "/", "\\");
        std::string full;
        for (const auto& part : std::filesystem::path(dir).relative_path()) {
            (void)part;
            full += "../";
        }
        std::string windows_dir = "Z:" + dir;
        replace_all(windows_dir, "/", "\\");
        values = {{"{deep}", deep}, {"{deep_windows}", deep_windows}, {"{full}", full + "dev/full"},
                  {"{windows_dir}", windows_dir},
                  {"{drive_e}", "E:\\" + std::filesystem::path(dir).filename().string()}};
    }

    std::string in(std::string text) const {
        for (const auto& [name, value] : values) replace_all(text, name, value);
        return text;
    }
    std::vector<std::string> in(std::vector<std::string> words) const {
        for (std::string& word : words) word = in(word);
        return words;
    }
};

// The text as the target writes it: CRLF line ends on Windows.
std::string written(std::string text, bool crlf) {
    if (crlf) replace_all(text, "\n", "\r\n");
    return text;
}

std::string written(const Expected& expected, const Placeholders& placeholders, bool crlf) {
    std::string bytes;
    for (const Piece& piece : expected) {
        bytes += piece.text ? written(placeholders.in(piece.bytes), crlf) : piece.bytes;
    }
    return bytes;
}

// What a terminal shows of a run through script: without escape sequences and carriage returns.
std::string as_shown(const std::string& recorded) {
    std::string shown;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (recorded[i] == '\r') continue;
        if (recorded[i] != '\x1b') {
            shown += recorded[i];
            continue;
        }
        if (i + 1 < recorded.size() && recorded[i + 1] == ']') {  // a title, up to BEL
            while (i < recorded.size() && recorded[i] != '\a') ++i;
            continue;
        }
        ++i;  // ESC [ parameters, then a letter
        while (i + 1 < recorded.size() &&
               !std::isalpha(static_cast<unsigned char>(recorded[i + 1]))) {
            ++i;
        }
        ++i;
    }
    return shown;
}

// Tabs turned into spaces up to the next multiple of 8, as a Windows console shows them.
std::string tabs_expanded(const std::string& text) {
    std::string expanded;
    std::size_t column = 0;
    for (const char c : text) {
        if (c == '\t') {
            do {
                expanded += ' ';
            } while (++column % 8 != 0);
            continue;
        }
        expanded += c;
        column = c == '\n' ? 0 : column + 1;
    }
    return expanded;
}

std::string quoted_for_shell(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The row's files and folders, made in `dir`, each with a time long past.
void lay_out(const EndToEndRow& row, const ScratchDir& dir, const Placeholders& placeholders) {
    for (const std::string& folder : row.folders) {
        std::filesystem::create_directories(dir.file(placeholders.in(folder)));
    }
    for (const RowFile& file : row.files) {
        const std::string path = dir.file(placeholders.in(file.name));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!file.link_to.empty()) {
            ASSERT_EQ(0, link(dir.file(file.link_to).c_str(), path.c_str())) << file.name;
            continue;
        }
        std::FILE* const out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, out) << path;
        const std::size_t put =
            file.bytes.empty() ? 0 : std::fwrite(file.bytes.data(), 1, file.bytes.size(), out);
        ASSERT_EQ(0, std::fclose(out));
        ASSERT_EQ(file.bytes.size(), put);
        ASSERT_TRUE(make_old(path));
    }
}

// The row's run of `program` in `dir`, through `launcher`.
ProcessResult run_row(const EndToEndRow& row, const ScratchDir& dir,
                      const Placeholders& placeholders, const std::string& program,
                      const std::vector<std::string>& launcher) {
    ProcessRequest request;
    request.working_dir = dir.path;
    request.program = program;
    request.launcher = launcher;
    request.arguments = placeholders.in(row.arguments);
    if (!row.shell.empty()) {  // cmd finds the programs on the PATH wine is given (WINEPATH)
        request.program = "cmd";
        request.arguments = {"/c", placeholders.in(row.shell)};
    }
    if (row.terminal) {
        std::string command = "cd " + quoted_for_shell(dir.path) + " &&";
        for (const std::string& word : launcher) command += " " + quoted_for_shell(word);
        command += " " + quoted_for_shell(program);
        for (const std::string& word : request.arguments) command += " " + quoted_for_shell(word);
        request.program = "script";
        request.launcher.clear();
        request.arguments = {"-qec", command, "/dev/null"};
    }
    if (!row.stdout_file.empty()) {
        request.stdout_path = dir.file(placeholders.in(row.stdout_file));
        request.stdout_kind = row.stdout_kind;
    }
    request.stderr_to_stdout = row.stderr_on_stdout;
    if (!row.stderr_file.empty()) request.stderr_path = dir.file(placeholders.in(row.stderr_file));
    request.closed_descriptors = row.closed;
    ProcessResult result = run_program(request);
    if (row.terminal) result.stdout_text = as_shown(result.stdout_text);
    return result;
}

// What the native build prints, writes and ends with on the row's files: the expectations of a
// row that takes them from it, as the target writes them.
struct Reference {
    ProcessResult result;
    std::vector<std::string> outputs;
};

Reference native_reference(const EndToEndRow& row, bool crlf) {
    ScratchDir twin;
    const Placeholders placeholders(twin.path);
    lay_out(row, twin, placeholders);
    Reference reference{run_row(row, twin, placeholders, native_program(row.program), {}), {}};
    reference.result.stdout_text = written(reference.result.stdout_text, crlf);
    reference.result.stderr_text = written(reference.result.stderr_text, crlf);
    for (const RowOutput& output : row.outputs) {
        const std::string text = read_text(twin.file(placeholders.in(output.name)));
        // The dump is text; an export's file is binary, the same bytes on every host.
        reference.outputs.push_back(row.program == "kvo2ascii" ? written(text, crlf) : text);
    }
    return reference;
}

class EndToEnd : public ::testing::TestWithParam<EndToEndRow> {};

TEST_P(EndToEnd, PrintsWritesAndEndsAsTheRowSays) {
    const EndToEndRow& row = GetParam();
    const bool crlf = target().windows();
    ScratchDir dir;
    const Placeholders placeholders(dir.path);
    lay_out(row, dir, placeholders);
    if (HasFatalFailure()) return;
    // Drive E: shows this folder under its own name.
    const std::string drive_e_link =
        target().drive_e.empty() ? ""
                                 : target().drive_e + "/" +
                                       std::filesystem::path(dir.path).filename().string();
    if (!drive_e_link.empty()) std::filesystem::create_directory_symlink(dir.path, drive_e_link);
    const std::vector<std::string> tree_before = tree_of(dir.path);

    std::string expected_stdout = written(row.expected_stdout, placeholders, crlf);
    std::string expected_stderr = written(row.expected_stderr, placeholders, crlf);
    int expected_status = row.expected_status;
    std::vector<std::string> expected_outputs;
    for (const RowOutput& output : row.outputs) {
        expected_outputs.push_back(written(output.expected, placeholders, crlf));
    }
    if (row.reference_native) {
        const Reference reference = native_reference(row, crlf);
        expected_stdout = reference.result.stdout_text;
        expected_stderr = reference.result.stderr_text;
        expected_status = reference.result.exit_status;
        for (std::size_t i = 0; i < row.outputs.size(); ++i) {
            if (!row.outputs[i].given) expected_outputs[i] = reference.outputs[i];
        }
    }
    if (row.terminal) {  // the terminal shows line ends as it likes; a console expands tabs
        expected_stdout = as_shown(expected_stdout);
        if (crlf) expected_stdout = tabs_expanded(expected_stdout);
    }

    const ProcessResult result =
        run_row(row, dir, placeholders, program_under_test(row.program), target().launcher);
    if (!drive_e_link.empty()) std::filesystem::remove(drive_e_link);
    EXPECT_EQ(expected_stdout, result.stdout_text);
    EXPECT_EQ(expected_status, result.exit_status);
    EXPECT_EQ(expected_stderr, result.stderr_text);
    std::vector<std::string> written_names;
    for (std::size_t i = 0; i < row.outputs.size(); ++i) {
        const std::string name = placeholders.in(row.outputs[i].name);
        EXPECT_EQ(expected_outputs[i], read_text(dir.file(name))) << name;
        written_names.push_back(name);
    }
    for (const std::string& name : row.absent) {
        EXPECT_FALSE(file_exists(dir.file(placeholders.in(name)))) << name;
    }
    // The folder holds what it held and the outputs named, nothing else: a run that fails
    // creates nothing (a batch, the outputs of the files it could write).
    std::vector<std::string> tree_expected = tree_before;
    for (const std::string& name : written_names) {
        if (std::find(tree_expected.begin(), tree_expected.end(), name) == tree_expected.end()) {
            tree_expected.push_back(name);
        }
    }
    std::sort(tree_expected.begin(), tree_expected.end());
    EXPECT_EQ(tree_expected, tree_of(dir.path));
    // No input file is ever changed or truncated, so its time stays; neither is an existing
    // output file when the run fails.
    for (const RowFile& file : row.files) {
        const std::string name = placeholders.in(file.name);
        const bool written_here = std::find(written_names.begin(), written_names.end(), name) !=
                                  written_names.end();
        if (written_here && expected_status == 0) continue;
        if (!file.link_to.empty()) continue;  // the file linked to, seen under its own name
        EXPECT_EQ(file.bytes, read_bytes(dir.file(name))) << name;
        EXPECT_EQ(long_ago_ns, modification_time(dir.file(name))) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEnd, ::testing::ValuesIn(rows_here()),
                         row_name<EndToEndRow>);
// A cross tree's tag may select no row of a target.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
}  // namespace kvo::testing
