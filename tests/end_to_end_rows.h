// The end-to-end rows of tests/end_to_end_rows.txt, read into plain records: the files a row
// lays out, the command it runs and what the run must print, write and end with. The file's
// head says what each key means.
#pragma once

#include <string>
#include <vector>

#include "support/process_runner.h"

namespace kvo::testing {

using Bytes = std::vector<unsigned char>;

struct RowFile {
    std::string name;      // a path in the row's folder, placeholders not yet replaced
    Bytes bytes;
    std::string link_to;   // when set, a hard link to this file of the row instead of bytes
};

// What a stream or a file must hold, in pieces: text, which a Windows build writes with CRLF
// line ends and in which the placeholders stand, and bytes (a file of the row), as they are.
struct Piece {
    std::string bytes;
    bool text = true;
};
using Expected = std::vector<Piece>;

struct RowOutput {
    std::string name;
    Expected expected;
    bool given = false;  // the row says what the file must hold (else the native run does)
};

struct EndToEndRow {
    std::string name;  // the fault the row guards against
    std::vector<std::string> targets;  // empty: every target
    std::vector<std::string> tags;
    std::string program = "kvo2ascii";
    std::vector<RowFile> files;
    std::vector<std::string> folders;
    std::vector<std::string> arguments;
    std::string shell;  // a command line for the target's shell, instead of the arguments
    bool terminal = false;
    Expected expected_stdout;
    Expected expected_stderr;
    int expected_status = -1;
    std::vector<RowOutput> outputs;
    std::vector<std::string> absent;
    std::string stdout_file;
    StdoutKind stdout_kind = StdoutKind::collected;
    bool stderr_on_stdout = false;
    std::string stderr_file;
    std::vector<int> closed;
    bool reference_native = false;  // what the native build does is what the row must give
};

// The rows of the file, each `modes` row made one row a mode. A malformed row throws
// std::runtime_error naming its line.
std::vector<EndToEndRow> read_rows(const std::string& path, const std::string& golden_dir);

void PrintTo(const EndToEndRow& row, std::ostream* os);

}  // namespace kvo::testing
