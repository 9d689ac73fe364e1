// The guarded output (host/output_file.h) onto every hazard an output can meet, each made in the
// scratch folder from the input's bytes (scratch_files.h): the input, a copy, another event
// file, links (to the input, to an old file, dangling, to itself), hard links, an old file, a
// read-only and an unreadable one, an empty one, folders (empty, holding a file, read-only), a
// name with no file, one in a missing folder, a FIFO that is being read, /dev/null, /dev/full,
// the process's memory (whose writes fail).
// The input's bytes are what is written.
//
// The control block (input_block.h):
//   [0]    the output: a hazard, by its place in the table
//   [1]    bits 0-1 the replacement (in place, whole, whole syncing replacements only, whole),
//          bit 2 binary, bit 3 the input is open and compared, bit 4 its looks are compared
//   [2]    what goes wrong (Mishap below)
//   [3-5]  the count of bytes written before the disk fills up, little-endian
//   [6]    the stream that is asked whether it is barred (Probe below)
//   [7...] tokens of the hazards that the barred stream's arguments name
//
// The properties: an output is refused exactly as its hazard says (the input by identity, a copy
// by its looks, an event file), and a refused output is never opened; an open that fails
// changes nothing; a finished output holds every byte written, and a failed one keeps what a
// whole replacement would have replaced, never leaving a temporary file; only the files that
// the output path reaches change; no descriptor is left open. A stream is barred exactly when
// an argument names its file or it holds an event file, and it reaches the input exactly when it
// is the input or looks like it.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kvo/reader.h>

#include "fuzz_entry.h"
#include "host/input_alias.h"
#include "host/output_file.h"
#include "input_block.h"
#include "scratch_files.h"

namespace {

using namespace kvo::fuzz;
using kvo::OutputRefusal;

enum class Mishap : std::uint8_t {
    none,
    disk_full,          // the disk fills up after the count of bytes in the block
    flush_fails,        // putting the temporary file on the disk fails (EINVAL)
    rename_fails,       // a folder that holds a file takes the target's place before the rename
    abandoned,          // the writer gives the output up
    pointed_at_input,   // after the checks the name becomes a link to the input
    became_folder,      // after the checks the name becomes a folder
};
constexpr int mishap_count = 7;

// The stream asked whether it is barred, and how it is open.
struct Probe {
    const char* name;  // in the scratch folder; null for a file that no path names
    int flags;
};
const Probe probes[] = {
    {"in.kvo", O_RDWR},           {"other.kvo", O_WRONLY | O_APPEND},
    {"copy.kvo", O_WRONLY | O_APPEND}, {"old.txt", O_WRONLY | O_APPEND},
    {"hard_in.kvo", O_RDONLY},    {"empty.kvo", O_WRONLY | O_APPEND},
    {"readonly.txt", O_RDONLY},   {nullptr, O_RDWR},
};

bool same_identity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string file_bytes_or_empty(const std::string& path) {
    std::string bytes;
    return read_whole(path, bytes) ? bytes : std::string();
}

// What check_output_path must answer for the hazard `token`.
OutputRefusal expected_refusal(char token, const std::string& input, bool input_given,
                               bool look_given) {
    const bool event = is_event_start(input);
    const bool comparable = input.size() >= kvo::first_sample_offset;
    switch (token) {
    case 'i':
    case 'l':
    case 'h':
        if (input_given) return OutputRefusal::is_input;
        return event ? OutputRefusal::event_file : OutputRefusal::none;
    case 'c':
        if (input_given && look_given && comparable) return OutputRefusal::looks_like_input;
        return event ? OutputRefusal::event_file : OutputRefusal::none;
    case 'e': return OutputRefusal::event_file;
    default: return OutputRefusal::none;
    }
}

// The names below the scratch folder that writing onto the hazard `token` may change.
std::set<std::string> reached_names(char token) {
    switch (token) {
    case 'i':
    case 'l':
    case 'h': return {"in.kvo", "link_in.sac", "hard_in.kvo"};
    case 'p':
    case 'L':
    case 'H': return {"old.txt", "link_old.sac", "hard_old.txt"};
    case 'd': return {"dangling.sac", "absent.sac"};
    case 'O': return {"out"};
    default: {
        const Hazard* const hazard = hazard_of(token);
        return {hazard->name};
    }
    }
}

// Every file as it was, but those in `changing` (which may also be new).
void require_unchanged_but(const FolderState& before, const FolderState& after,
                           const std::set<std::string>& changing) {
    for (const auto& [name, file] : before) {
        if (changing.count(name) != 0) continue;
        const auto now = after.find(name);
        require(now != after.end() && now->second.kind == file.kind &&
                now->second.bytes == file.bytes);
    }
    for (const auto& [name, file] : after) {
        require(before.count(name) != 0 || changing.count(name) != 0);
    }
    require(!temporary_left(after));
}

// The barred-stream questions, answered from the file's identity and bytes.
void probe_stream(const InputParts& parts, std::FILE* input, kvo::InputLook& look) {
    const Probe& probe = probes[parts.byte(6) % (sizeof probes / sizeof probes[0])];
    const int fd = probe.name != nullptr
                       ? ::open(scratch_path(probe.name).c_str(), probe.flags | O_CLOEXEC)
                       : ::memfd_create("probe", MFD_CLOEXEC);
    require(fd >= 0);
    if (probe.name == nullptr) {
        require(::write(fd, parts.event.data(), parts.event.size()) ==
                static_cast<ssize_t>(parts.event.size()));
    }
    std::FILE* const stream = ::fdopen(fd, (probe.flags & O_ACCMODE) == O_RDONLY ? "r" : "a");
    require(stream != nullptr);
    struct stat stream_status {};
    require(::fstat(fd, &stream_status) == 0);

    std::vector<std::string> arguments;
    bool named = false;
    for (std::size_t at = 7; at < parts.block.size(); ++at) {
        const Hazard* const hazard = hazard_of(static_cast<char>(parts.block[at]));
        if (hazard == nullptr) continue;
        arguments.push_back(hazard_path(*hazard));
        struct stat status {};
        named = named || (::stat(arguments.back().c_str(), &status) == 0 &&
                          S_ISREG(status.st_mode) && same_identity(status, stream_status));
    }
    const std::string bytes = probe.name != nullptr ? file_bytes_or_empty(scratch_path(probe.name))
                                                    : parts.event;
    const bool holds = bytes.size() >= kvo::first_sample_offset && is_event_start(bytes);
    // A start that cannot be read (a file open for writing only, without the permission to
    // read it) tells nothing; any other answer is that of the bytes.
    int error = 0;
    const kvo::OutputRefusal refusal = kvo::check_output_stream(stream, error);
    if (refusal != kvo::OutputRefusal::start_unreadable) {
        require((refusal == kvo::OutputRefusal::event_file) == holds);
    }
    require(kvo::check_standard_stream(stream, arguments).barred ==
            (named || refusal != kvo::OutputRefusal::none));
    if (input != nullptr) {
        const bool is_input = probe.name != nullptr && (std::string(probe.name) == "in.kvo" ||
                                                        std::string(probe.name) == "hard_in.kvo");
        const bool looks = look.comparable && bytes == parts.event;
        kvo::FileStatus status;
        require(kvo::file_status(stream, status));
        require(kvo::reaches_input(stream, status, look) == (is_input || looks));
    }
    require(std::fclose(stream) == 0);
}

// `path` below the scratch folder, whichever spelling of the folder it begins with.
std::string below_scratch(const std::string& path) {
    static const std::string real = [] {
        char resolved[PATH_MAX];
        return std::string(::realpath(scratch_folder().c_str(), resolved));
    }();
    for (const std::string& folder : {scratch_folder(), real}) {
        if (path.compare(0, folder.size() + 1, folder + "/") == 0) {
            return path.substr(folder.size() + 1);
        }
    }
    return path;
}

std::size_t fill_point(const InputParts& parts) {
    return static_cast<std::size_t>(parts.byte(3) | parts.byte(4) << 8 | parts.byte(5) << 16);
}

// The path of the new file that a whole replacement writes, or "" for one written in place.
std::string temporary_path(const kvo::OutputFile& output) {
    return output.host.temporary.empty() ? "" : output.host.folder + output.host.temporary;
}

// The path of the file the output reached, which a whole replacement replaces.
std::string reached_path(const kvo::OutputFile& output) {
    return output.host.folder + output.host.name;
}

// The mishap that can happen to this open output: a failing flush and a failing rename need a
// temporary file that is put on the disk, or renamed.
Mishap applicable(Mishap mishap, const kvo::OutputFile& output) {
    if (mishap == Mishap::flush_fails && (output.host.temporary.empty() || !output.sync)) {
        return Mishap::none;
    }
    if (mishap == Mishap::rename_fails && output.host.temporary.empty()) return Mishap::none;
    if (mishap == Mishap::pointed_at_input || mishap == Mishap::became_folder) {
        return Mishap::none;
    }
    return mishap;
}

// Writes `bytes` onto the open output in two parts as the mishap says, then finishes or gives
// up as the programs do.
bool write_and_finish(const InputParts& parts, Mishap mishap, const std::string& bytes,
                      kvo::OutputFile& output) {
    const bool fills_up = mishap == Mishap::disk_full && fill_point(parts) < bytes.size();
    const std::size_t first = fills_up ? fill_point(parts) : bytes.size() / 2;
    bool written = kvo::write_output(output, bytes.data(), first);
    if (fills_up) {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        require(full >= 0 && ::dup2(full, fileno(output.stream)) >= 0 && ::close(full) == 0);
    }
    written = kvo::write_output(output, bytes.data() + first, bytes.size() - first) && written;
    if (mishap == Mishap::flush_fails) {
        // fsync of the null device fails (EINVAL); its writes are taken.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        require(null >= 0 && ::dup2(null, fileno(output.stream)) >= 0 && ::close(null) == 0);
    }
    if (mishap == Mishap::rename_fails) {
        const std::string target = reached_path(output);
        require(::unlink(target.c_str()) == 0 || errno == ENOENT);
        require(::mkdir(target.c_str(), 0755) == 0);
        put_file(target + "/held.txt", "held\n");
    }
    if (mishap == Mishap::abandoned || !written) {
        kvo::abandon_output(output);
        return false;
    }
    return kvo::finish_output(output);
}

// The output opened on `path` and written, or refused, with the properties above.
void open_and_write(const InputParts& parts, const Hazard& hazard, std::FILE* input,
                    kvo::Replacement replacement, kvo::OutputForm form, Mishap mishap) {
    const std::string path = hazard_path(hazard);
    const bool in_scratch = hazard.name[0] != '/';
    if (mishap == Mishap::pointed_at_input && in_scratch && input != nullptr) {
        std::remove(path.c_str());
        (void)::symlink("in.kvo", path.c_str());
    } else if (mishap == Mishap::became_folder && in_scratch) {
        std::remove(path.c_str());
        (void)::mkdir(path.c_str(), 0755);
    }
    struct stat status {};
    struct stat input_status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    const bool folder = exists && S_ISDIR(status.st_mode);
    const bool now_the_input = exists && input != nullptr &&
                               ::fstat(fileno(input), &input_status) == 0 &&
                               S_ISREG(status.st_mode) && same_identity(status, input_status);
    // What a FIFO holds at once: its writer must never wait.
    const std::string bytes = hazard.token == 'f' ? parts.event.substr(0, 65536) : parts.event;

    const FolderState before = folder_state();
    kvo::OutputFile output;
    const bool opened = kvo::open_output(path, input, form, replacement, output);
    // A folder, a read-only file, a name in a missing folder and a loop of links are never
    // opened; nor is the input, whatever name it has taken since the checks.
    if (folder) require(!opened && output.error == EISDIR);
    if (now_the_input) require(!opened && output.error == EEXIST);
    const bool refuses_writing = (hazard.token == 'r' && permissions_apply()) ||
                                 hazard.token == 'm' || hazard.token == 'y';
    if (refuses_writing && !folder && !now_the_input) require(!opened && output.error != 0);
    if (!opened) {
        require(output.error != 0 && output.stream == nullptr);
        require_unchanged_but(before, folder_state(), {});
        return;
    }

    const std::string temporary = temporary_path(output);
    const bool whole_replacement = !temporary.empty();
    const Mishap happening = applicable(mishap, output);
    const std::string target = below_scratch(reached_path(output));
    const bool finished = write_and_finish(parts, happening, bytes, output);
    const FolderState after = folder_state();
    require(temporary.empty() || ::access(temporary.c_str(), F_OK) != 0);
    // /dev/full takes no byte, and the process's memory none at its start.
    const bool failing_device = (hazard.token == 'Z' || hazard.token == 'M') && !bytes.empty();
    const bool fills_up = happening == Mishap::disk_full && fill_point(parts) < bytes.size();
    std::set<std::string> changing = reached_names(hazard.token);
    if (finished) {
        require(!failing_device && !fills_up &&
                (happening == Mishap::none || happening == Mishap::disk_full));
        if (hazard.token == 'f') require(drain_fifo() == bytes);
        // An event file that cannot be read is not read back.
        if (in_scratch && hazard.token != 'f' && hazard.token != 'w') {
            require(file_bytes_or_empty(path) == bytes);
        }
        // A link stays a link.
        if (hazard.token == 'L') require(after.at("link_old.sac").kind == 'l');
    } else {
        require(happening != Mishap::none || failing_device);
        if ((fills_up || failing_device) && happening != Mishap::abandoned) {
            require(output.error == (hazard.token == 'M' && !fills_up ? EIO : ENOSPC));
        }
        if (happening == Mishap::flush_fails) require(output.error == EINVAL);
        // A whole replacement that fails keeps what was there.
        if (whole_replacement) changing.clear();
        if (happening == Mishap::rename_fails) changing = {target, target + "/held.txt"};
    }
    require_unchanged_but(before, after, changing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scratch_folder();
    const std::size_t descriptors = open_descriptors();
    const InputParts parts = split_input(data, size);
    const std::vector<Hazard>& table = hazards();
    const Hazard& hazard = table[parts.byte(0) % table.size()];
    const std::uint8_t how = parts.byte(1);
    static constexpr kvo::Replacement replacements[] = {
        kvo::Replacement::in_place, kvo::Replacement::whole,
        kvo::Replacement::whole_in_batch, kvo::Replacement::whole};
    const kvo::Replacement replacement = replacements[how & 3];
    const kvo::OutputForm form = (how & 4) != 0 ? kvo::OutputForm::binary : kvo::OutputForm::text;
    const bool input_given = (how & 8) != 0;
    const bool look_given = input_given && (how & 16) != 0;
    const Mishap mishap = static_cast<Mishap>(parts.byte(2) % mishap_count);

    make_hazards(parts.event, true);
    std::FILE* input = nullptr;
    kvo::InputLook look;
    if (input_given) {
        input = std::fopen(scratch_path("in.kvo").c_str(), "rb");
        require(input != nullptr);
        look = kvo::look_at_input(input);
    }
    probe_stream(parts, input, look);

    const OutputRefusal refusal =
        kvo::check_output_path(hazard_path(hazard), input, look_given ? &look : nullptr);
    // Whether an event file that cannot be read may be written is the guarded output's own
    // choice; every other hazard has one answer.
    if (hazard.token != 'w') {
        require(refusal == expected_refusal(hazard.token, parts.event, input_given, look_given));
    }
    // A refused output is never opened.
    if (refusal == OutputRefusal::none) {
        open_and_write(parts, hazard, input, replacement, form, mishap);
    }
    if (input != nullptr) require(std::fclose(input) == 0);
    // The input is never changed where it was given.
    if (input_given) require(file_bytes_or_empty(scratch_path("in.kvo")) == parts.event);
    clear_scratch();
    require(open_descriptors() == descriptors);
    return 0;
}
