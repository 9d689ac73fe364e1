// A whole run of one program (kvo2ascii, kvo2sac or kvo2mseed, as the build chooses) in this
// process: its command line, its input and outputs among the hazards of the scratch folder
// (scratch_files.h), its standard output and standard error each on a hazard of their own.
//
// The control block (input_block.h) after the event file, which is the input file in.kvo:
//   [0]    standard output's hazard (StreamHazard), [1] standard error's
//   [2]    bit 0: the same command runs twice (the second replaces what the first wrote)
//   [3...] the arguments, split at zero bytes as a program's arguments arrive; "@x" in an
//          argument is the name of the hazard of token x (scratch_files.h) in the working
//          folder, "@/x" its full path (which kvo2ascii takes for an option); any other byte
//          is itself. An argument that could name a file outside the scratch folder (a "/" or a
//          ".." of its own; kvo2ascii's options begin with "/" and name no file) is not run.
// The run's working folder is the scratch folder, so a plain name stays inside it too.
//
// Whatever the arguments, every run ends with a defined status (0, 1 or 255); every event file
// is as it was, and no byte of a standard stream lands in a file that an argument names; a run
// that fails changes no file beyond those its standard streams are on; no temporary file and
// no descriptor is left. Where standard error holds the messages alone, each of its lines
// begins with the program's name (unless an argument or a header text holds a line break of
// its own), an export that succeeds says only notes, and one that is refused says why.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kvo/header.h>
#include <kvo/reader.h>

#include "fuzz_entry.h"
#include "input_block.h"
#include "scratch_files.h"
#ifdef KVO2ASCII_FUZZ_EXPORT
#include "export/export_run.h"
#else
#include "run/run.h"
#endif

namespace {

using namespace kvo::fuzz;

#ifdef KVO2ASCII_FUZZ_EXPORT
const std::string program_name = kvo::export_program.name;
constexpr bool exporter = true;
#else
const std::string program_name = "kvo2ascii";
constexpr bool exporter = false;
#endif

// The arguments of the block with the hazards' paths put in; false when one could leave the
// scratch folder.
bool arguments_of(const InputParts& parts, std::vector<std::string>& arguments) {
    if (parts.block.size() <= 3) return true;
    std::string argument;
    bool literal_slash = false;
    bool literal_dots = false;
    const auto take = [&]() {
        const bool converter_option = !exporter && !argument.empty() && argument[0] == '/';
        if ((literal_slash && !converter_option) || literal_dots) return false;
        arguments.push_back(argument);
        argument.clear();
        literal_slash = literal_dots = false;
        return true;
    };
    const auto byte = [&](std::size_t at) -> char {
        return at < parts.block.size() ? static_cast<char>(parts.block[at]) : '\0';
    };
    for (std::size_t at = 3; at < parts.block.size(); ++at) {
        const char c = byte(at);
        // "@x" names a hazard from the working folder, "@/x" by its full path.
        const bool full_path = c == '@' && byte(at + 1) == '/';
        const Hazard* const hazard =
            c == '@' ? hazard_of(byte(at + (full_path ? 2 : 1))) : nullptr;
        if (c == '\0') {
            if (!take()) return false;
        } else if (hazard != nullptr) {
            argument += full_path || hazard->name[0] == '/' ? hazard_path(*hazard)
                                                            : std::string(hazard->name);
            at += full_path ? 2 : 1;
        } else {
            literal_slash = literal_slash || (c == '/' && !argument.empty()) ||
                            (c == '/' && exporter);
            literal_dots =
                literal_dots || (c == '.' && !argument.empty() && argument.back() == '.');
            argument += c;
        }
    }
    return take();
}

bool holds_line_break(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// Whether a message may hold a line break that came from the command line or the input's
// header texts: such a message is not taken apart into lines here.
bool line_breaks_from_outside(const std::vector<std::string>& arguments,
                              const std::string& input) {
    for (const std::string& argument : arguments) {
        if (holds_line_break(argument)) return true;
    }
    kvo::EventFile event;
    if (kvo::open_event_buffer(reinterpret_cast<const unsigned char*>(input.data()),
                               input.size(), event) != kvo::Status::ok) {
        return false;
    }
    const kvo::Header header = kvo::decode_header(event.prefix, event.header, event.sample_count);
    return holds_line_break(header.sensor_location) || holds_line_break(header.comment) ||
           holds_line_break(header.magnitude_type);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The files that a standard stream on `hazard` writes into.
std::set<std::string> stream_files(StreamHazard hazard) {
    switch (hazard) {
    case StreamHazard::input: return {"in.kvo", "hard_in.kvo"};
    case StreamHazard::event_file: return {"other.kvo"};
    case StreamHazard::copy: return {"copy.kvo"};
    case StreamHazard::old_file: return {"old.txt", "hard_old.txt"};
    default: return {};
    }
}

// The regular files of the scratch folder that an argument names (by identity, through links).
std::set<std::string> named_files(const std::vector<std::string>& arguments,
                                  const FolderState& state) {
    std::set<std::string> named;
    for (const auto& [name, file] : state) {
        struct stat status {};
        if (file.kind != 'f' || ::stat(scratch_path(name).c_str(), &status) != 0) continue;
        for (const std::string& argument : arguments) {
            const std::string path =
                !argument.empty() && argument[0] == '/' ? argument : scratch_path(argument);
            struct stat argument_status {};
            if (!argument.empty() && ::stat(path.c_str(), &argument_status) == 0 &&
                S_ISREG(argument_status.st_mode) && argument_status.st_dev == status.st_dev &&
                argument_status.st_ino == status.st_ino) {
                named.insert(name);
            }
        }
    }
    return named;
}

// With KVO2ASCII_FUZZ_SHOW set, each run is told on the process's standard error: its
// arguments, its status and what its standard streams received.
void show_run(const std::vector<std::string>& arguments, int status, const std::string& out,
              const std::string& err) {
    std::string text = program_name;
    for (const std::string& argument : arguments) text += " [" + argument + "]";
    text += "\n  status " + std::to_string(status) + "\n  standard output: " +
            std::to_string(out.size()) + " bytes\n" + out.substr(0, 400) +
            "\n  standard error:\n" + err.substr(0, 2000) + "\n";
    std::fputs(text.c_str(), stderr);
}

int run_program(const std::vector<std::string>& arguments) {
    // The process runs many programs; getopt is made to start afresh, as in a new process.
    optind = 0;
    char name[] = "fuzz";
    char* no_arguments[] = {name, nullptr};
    (void)getopt(1, no_arguments, "+");
#ifdef KVO2ASCII_FUZZ_EXPORT
    return kvo::run_export(kvo::export_program, arguments);
#else
    return kvo::run(arguments);
#endif
}

// One run with its standard streams on their hazards, and the properties that hold after it.
void run_once(const InputParts& parts, const std::vector<std::string>& arguments,
              StreamHazard out_hazard, StreamHazard err_hazard) {
    static const int working_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(working_folder >= 0);
    const std::size_t descriptors = open_descriptors();
    const FolderState before = folder_state();
    const std::set<std::string> named = named_files(arguments, before);

    require(::chdir(scratch_folder().c_str()) == 0);
    StandardStreams streams = put_standard_streams(out_hazard, err_hazard);
    const int status = run_program(arguments);
    std::string out;
    std::string err;
    restore_standard_streams(streams, out, err);
    require(::fchdir(working_folder) == 0);

    if (std::getenv("KVO2ASCII_FUZZ_SHOW") != nullptr) show_run(arguments, status, out, err);
    require(status == 0 || status == 1 || status == 255);
    const FolderState after = folder_state();
    require(!temporary_left(after));
    require(open_descriptors() == descriptors);
    // Every event file is as it was, and so is a file that the command line names where a
    // standard stream is on it: no byte of the stream lands there.
    std::set<std::string> written = stream_files(streams.out);
    for (const std::string& name : stream_files(streams.err)) written.insert(name);
    for (const auto& [name, file] : before) {
        const auto now = after.find(name);
        if (file.kind == 'f' && file.readable && is_event_start(file.bytes)) {
            require(now != after.end() && now->second.kind == 'f' &&
                    now->second.bytes == file.bytes);
        }
        if (written.count(name) != 0 && named.count(name) != 0 && !file.bytes.empty() &&
            now != after.end() && now->second.bytes != file.bytes) {
            // Replaced as an output, never added to.
            require(now->second.bytes.compare(0, file.bytes.size(), file.bytes) != 0);
        }
        // A run that fails writes nothing, but onto its standard streams.
        if (status != 0 && written.count(name) == 0) {
            require(now != after.end() && now->second.kind == file.kind &&
                    now->second.bytes == file.bytes);
        }
    }

    // Standard error holds the messages alone where it is a capture and standard output is
    // not a file (a barred standard output sends its messages, the usage text included, to
    // standard error).
    const bool err_captured = streams.err == StreamHazard::capture &&
                              stream_files(streams.out).empty() &&
                              streams.out != StreamHazard::other_stream;
    if (!err_captured || line_breaks_from_outside(arguments, parts.event)) return;
    const std::string prefix = program_name + ": ";
    for (const std::string& line : lines_of(err)) {
        require(line.compare(0, prefix.size(), prefix) == 0);
        if (exporter && status == 0) {
            require(line.compare(prefix.size(), 6, "note: ") == 0);
        }
    }
    if (exporter && status == 1) require(!err.empty());
    if (!exporter && status != 0 && streams.out == StreamHazard::capture) {
        require(!out.empty() || !err.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InputParts parts = split_input(data, size);
    std::vector<std::string> arguments;
    scratch_folder();
    if (!arguments_of(parts, arguments)) return 0;
    const auto out_hazard = static_cast<StreamHazard>(parts.byte(0) % stream_hazard_count);
    const auto err_hazard = static_cast<StreamHazard>(parts.byte(1) % stream_hazard_count);
    make_hazards(parts.event, false);
    run_once(parts, arguments, out_hazard, err_hazard);
    if ((parts.byte(2) & 1) != 0) run_once(parts, arguments, out_hazard, err_hazard);
    clear_scratch();
    return 0;
}
