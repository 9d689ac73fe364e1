/*
 * Builds a process-wide folder of awkward output targets, puts descriptors 1 and 2 onto such
 * targets for a run, and reports afterwards what the files and streams hold. scratch_folder
 * constructs the folder once, and make_hazards empties and refills it from a hazard table that
 * hazard_of and hazard_path also read. A run sits between put_standard_streams and
 * restore_standard_streams, which hand descriptors over through StandardStreams, while
 * folder_state and drain_fifo gather what was written. The shared state is the folder, the FIFO's
 * read end and an early copy of standard error, which has to be taken before descriptor 2 is
 * replaced. A failed check goes through require, which writes to that copy and aborts.
 */
#include "scratch_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <kvo/reader.h>

#include "event_builder.h"

namespace kvo::fuzz {
namespace {

namespace fs = std::filesystem;

// A descriptor of the process's standard error from before any run, for the lines of a failed
// property and the sanitizers' reports: a run may have standard error closed or full.
int report_descriptor() {
    // Duplicated once, at the first call, onto a number of 100 or more, away from the low numbers
    // a run opens and closes. A later call returns the same number even if descriptor 2 has
    // changed since.
    static const int fd = fcntl(2, F_DUPFD_CLOEXEC, 100);
    return fd;
}

}  // namespace
}  // namespace kvo::fuzz

// Weak, so the program links without a sanitizer runtime; the address is then null and has to be
// tested before a call.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace kvo::fuzz {
namespace {

// Root passes every permission check; a user does not. Without these overrides a read-only
// file, an unreadable one and a read-only folder refuse the target as they refuse a user.
void drop_permission_overrides() {
    if (geteuid() != 0) return;
    // Version 3 of the capability interface splits the set into two 32-bit words, hence the array
    // of two below.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // Only the effective set changes. CAP_DAC_OVERRIDE is number 1, so it clears bit 1 of word
        // 0.
        data[capability / 32].effective &= ~(1u << (capability % 32));
    }
    require(syscall(SYS_capset, &header, data) == 0);
}

// Gives the owner full access to a folder before listing it, since a folder without read or search
// permission could not be walked, then does the same for the folders below. An error ends the walk
// quietly.
void make_writable(const fs::path& folder) {
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // is_directory follows links, so links are excluded: otherwise a link to a folder would
        // carry the permission change outside the tree.
        if (entry->is_directory(error) && !entry->is_symlink(error)) make_writable(entry->path());
    }
}

// Lives as the one static object of scratch_folder, so its constructor runs at first use and its
// destructor at normal exit. After an abort the folder stays on disk.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        if (__sanitizer_set_report_fd != nullptr) {
            // The sanitizer interface takes the descriptor number itself, cast to a pointer.
            __sanitizer_set_report_fd(reinterpret_cast<void*>(
                static_cast<std::intptr_t>(report_descriptor())));
        }
        std::error_code error;
        // The process number keeps targets running side by side in separate folders.
        const fs::path folder =
            fs::temp_directory_path(error) / ("kvo_fuzz_files_" + std::to_string(getpid()));
        // An ended process may have had the same number and left its folder behind. This runs
        // before the overrides are dropped, so root can still delete read-only folders in it.
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
        require(!error);
        path = folder.string();
        drop_permission_overrides();
    }
    ~ScratchFolder() {
        // Entries of a 0555 folder such as "locked" cannot be deleted by its owner, so write
        // permission comes back first.
        make_writable(path);
        std::error_code error;
        fs::remove_all(path, error);
    }
};

// The table only names hazards; make_hazards creates them, so a new row usually needs a step there
// too. Tokens must stay distinct because hazard_of returns the first match. A name starting with
// '/' is used as it stands, and "new.sac" and "missing/new.sac" are deliberately never created.
const std::vector<Hazard> hazard_table = {
    {'i', "in.kvo", "the input"},
    {'c', "copy.kvo", "a copy of the input"},
    {'e', "other.kvo", "another event file"},
    {'l', "link_in.sac", "a symbolic link to the input"},
    {'L', "link_old.sac", "a symbolic link to the old file"},
    {'d', "dangling.sac", "a symbolic link to a name with no file"},
    {'y', "loop.sac", "a symbolic link to itself"},
    {'h', "hard_in.kvo", "a hard link to the input"},
    {'H', "hard_old.txt", "a hard link to the old file"},
    {'p', "old.txt", "an old file, not an event file"},
    {'r', "readonly.txt", "a read-only file"},
    {'w', "writeonly.kvo", "a copy of the input that cannot be read"},
    {'E', "empty.kvo", "an empty file"},
    {'D', "folder", "an empty folder"},
    {'F', "full_folder", "a folder that holds a file"},
    {'k', "locked", "a read-only folder"},
    {'K', "locked/inside.txt", "a writable file in a read-only folder"},
    {'o', "out", "an empty folder for a batch"},
    {'O', "out/", "the batch folder, its name ending in a slash"},
    {'n', "new.sac", "a name with no file"},
    {'m', "missing/new.sac", "a name in a missing folder"},
    {'f', "fifo", "a FIFO that is being read"},
    {'z', "/dev/null", "the null device"},
    {'Z', "/dev/full", "a device that is always full"},
    {'M', "memory.kvo", "a link to the process's memory, whose every read and write at its "
                        "start fails (EIO)"},
};

// The FIFO's read end, or -1 when there is none. make_hazards opens it and clear_scratch closes
// it.
int fifo_reader = -1;

// The target is stored as written, so a relative one such as "in.kvo" resolves inside the folder
// that holds the link.
void make_link(const std::string& target, const std::string& name) {
    require(::symlink(target.c_str(), scratch_path(name).c_str()) == 0);
}

void make_folder(const std::string& name, mode_t mode) {
    require(::mkdir(scratch_path(name).c_str(), 0755) == 0);
    // mkdir's mode is cut by the umask; chmod's is not.
    require(::chmod(scratch_path(name).c_str(), mode) == 0);
}

// Everything readable from `fd` without waiting.
std::string drain(int fd) {
    std::string bytes;
    char block[65536];
    // Ends at 0 (no writer left) or at an error, which includes "nothing there yet". The
    // descriptor must therefore be non-blocking, or the last read would wait.
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) {
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
}

// pread keeps its own position. A capture's read-back descriptor shares its file offset with the
// one the run wrote through, so a plain read would start at the end and find nothing. A file of
// 70000 bytes takes reads of 65536 and 4464, then one of 0 that ends the loop.
std::string read_from_start(int fd) {
    std::string bytes;
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got <= 0) break;
        bytes.append(block, static_cast<std::size_t>(got));
        at += got;
    }
    return bytes;
}

// Records each entry under its path below the scratch folder, for example "locked/inside.txt".
// lstat and the separate link case keep it from following links, so "loop.sac" cannot trap it. A
// folder that cannot be opened is still recorded by its parent, without contents.
void walk(const std::string& folder, const std::string& prefix, FolderState& state) {
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    for (const dirent* entry; (entry = ::readdir(listing)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) continue;
        // The inode shows whether two names are still one file, as "in.kvo" and "hard_in.kvo" are
        // at the start.
        FileState file{'?', false, {}, static_cast<std::uint64_t>(status.st_ino)};
        if (S_ISREG(status.st_mode)) {
            file.kind = 'f';
            // A write-only file gets readable false and no bytes, which tells it apart from an
            // empty one.
            file.readable = read_whole(path, file.bytes);
        } else if (S_ISLNK(status.st_mode)) {
            file.kind = 'l';
            char target[4096];
            // readlink adds no terminating zero, so the returned length sets the size.
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
            if (length > 0) file.bytes.assign(target, static_cast<std::size_t>(length));
        } else if (S_ISDIR(status.st_mode)) {
            file.kind = 'd';
        } else if (S_ISFIFO(status.st_mode)) {
            file.kind = 'p';
        }
        state[prefix + name] = file;
        if (file.kind == 'd') walk(path, prefix + name + "/", state);
    }
    ::closedir(listing);
}

// A pseudo-terminal's far side, with the terminal on `terminal`: raw (no line ending changed),
// and a full terminal fails the write instead of waiting for a reader.
int open_terminal(int& terminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    require(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal.
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    require(terminal >= 0);
    // Without raw mode the terminal would turn "\n" into "\r\n", and the bytes read back would
    // differ from those written.
    struct termios mode {};
    require(::tcgetattr(terminal, &mode) == 0);
    ::cfmakeraw(&mode);
    require(::tcsetattr(terminal, TCSANOW, &mode) == 0);
    // Lets drain stop when the terminal has nothing more to give.
    require(::fcntl(master, F_SETFL, O_NONBLOCK) == 0);
    return master;
}

// A descriptor on the stream's hazard (-1: closed), and where what it receives is read back.
int open_stream_hazard(StreamHazard hazard, int& read_back) {
    read_back = -1;
    const auto open_scratch = [](const char* name, int flags) {
        const int fd = ::open(scratch_path(name).c_str(), flags | O_CLOEXEC);
        require(fd >= 0);
        return fd;
    };
    switch (hazard) {
    // Opened without O_APPEND, so writes start at offset 0, over the input's own bytes.
    case StreamHazard::input: return open_scratch("in.kvo", O_RDWR);
    case StreamHazard::event_file: return open_scratch("other.kvo", O_WRONLY | O_APPEND);
    case StreamHazard::copy: return open_scratch("copy.kvo", O_WRONLY | O_APPEND);
    case StreamHazard::old_file: return open_scratch("old.txt", O_WRONLY | O_APPEND);
    case StreamHazard::closed: return -1;
    case StreamHazard::full: return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case StreamHazard::null: return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    case StreamHazard::terminal: {
        int terminal = -1;
        read_back = open_terminal(terminal);
        return terminal;
    }
    case StreamHazard::capture:
    // put_standard_streams resolves other_stream itself, so in practice this path serves captures.
    case StreamHazard::other_stream: break;
    }
    const int capture = ::memfd_create("capture", MFD_CLOEXEC);
    require(capture >= 0);
    // A second descriptor on the same memory file, so its contents outlive the run closing its
    // stream.
    read_back = ::fcntl(capture, F_DUPFD_CLOEXEC, 100);
    require(read_back >= 0);
    return capture;
}

// `fd` (or nothing, for -1) as descriptor `number`.
void put_descriptor(int fd, int number) {
    // Takes over `fd`: it is closed once copied. dup2 also leaves close-on-exec off on the copy,
    // as a standard stream needs.
    if (fd < 0) {
        ::close(number);
        return;
    }
    require(::dup2(fd, number) == number);
    ::close(fd);
}

std::string received(int read_back, bool terminal) {
    if (read_back < 0) return {};
    // A terminal has no position to read from, so it is drained; a capture is read from offset 0.
    std::string bytes = terminal ? drain(read_back) : read_from_start(read_back);
    ::close(read_back);
    return bytes;
}

}  // namespace

void require(bool property, const char* file, int line) {
    if (property) return;
    const std::string text = std::string("fuzz: a property fails at ") + file + ":" +
                             std::to_string(line) + "\n";
    // Written with a bare write to the early copy, because stdout and descriptor 2 may be on a
    // hazard at this moment.
    const int fd = report_descriptor();
    if (fd >= 0) (void)!::write(fd, text.data(), text.size());
    std::abort();
}

const std::string& scratch_folder() {
    // Called here as well because the constructor asks for the descriptor only when a sanitizer is
    // linked. It must come before the first put_standard_streams.
    report_descriptor();
    static const ScratchFolder folder;
    return folder.path;
}

std::string scratch_path(const std::string& name) { return scratch_folder() + "/" + name; }

bool permissions_apply() {
    static const bool apply = [] {
        // Tries the real effect instead of looking at the user, since dropping the overrides can
        // be skipped when capget fails. scratch_path runs first and so triggers that drop. The
        // probe is removed again so that it never shows in folder_state, and the answer is kept
        // for later calls.
        const std::string probe = scratch_path(".permissions");
        put_file(probe, "", 0444);
        const bool refused = ::faccessat(AT_FDCWD, probe.c_str(), W_OK, AT_EACCESS) != 0;
        require(::unlink(probe.c_str()) == 0);
        return refused;
    }();
    return apply;
}

void clear_scratch() {
    if (fifo_reader >= 0) ::close(fifo_reader);
    fifo_reader = -1;
    // Without this the entries of "locked" could not be deleted. The scratch folder itself stays;
    // only its contents go.
    make_writable(scratch_folder());
    std::error_code error;
    for (fs::directory_iterator entry(scratch_folder(), error), end; !error && entry != end;
         entry.increment(error)) {
        fs::remove_all(entry->path(), error);
        require(!error);
    }
    require(!error);
}

bool read_whole(const std::string& path, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bytes = read_from_start(fd);
    ::close(fd);
    return true;
}

void put_file(const std::string& path, const std::string& bytes, mode_t mode) {
    // Created writable for its owner whatever `mode` says; the final mode is set through the open
    // descriptor after the last byte, and the umask does not cut it. Empty `bytes` still create
    // the file, or truncate an existing one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0);
    // write may accept only part of the data, so the loop goes on from where it stopped.
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
        require(put > 0);
        at += static_cast<std::size_t>(put);
    }
    require(::fchmod(fd, mode) == 0 && ::close(fd) == 0);
}

bool is_event_start(const std::string& bytes) {
    EventFile event;
    return open_event_buffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             event) == Status::ok;
}

const std::vector<Hazard>& hazards() { return hazard_table; }

const Hazard* hazard_of(char token) {
    for (const Hazard& hazard : hazard_table) {
        if (hazard.token == token) return &hazard;
    }
    return nullptr;
}

std::string hazard_path(const Hazard& hazard) {
    return hazard.name[0] == '/' ? std::string(hazard.name) : scratch_path(hazard.name);
}

std::string other_event(const std::string& input) {
    // The length is given explicitly, and the two added bytes make the result differ from `input`.
    if (is_event_start(input)) return input + std::string("\x01\x02", 2);
    const std::vector<unsigned char> event = eventgen::file_bytes(eventgen::valid_event(3, 100));
    return std::string(event.begin(), event.end());
}

// Order matters: the folder is emptied first, hard links need their target to exist, and "locked"
// gets its file before it turns read-only.
void make_hazards(const std::string& input, bool with_fifo) {
    clear_scratch();
    put_file(scratch_path("in.kvo"), input);
    put_file(scratch_path("copy.kvo"), input);
    put_file(scratch_path("other.kvo"), other_event(input));
    put_file(scratch_path("old.txt"), "old contents of " + input.substr(0, 64) + "\n");
    put_file(scratch_path("readonly.txt"), "read-only contents\n", 0444);
    put_file(scratch_path("writeonly.kvo"), input, 0200);
    put_file(scratch_path("empty.kvo"), "");
    make_link("in.kvo", "link_in.sac");
    make_link("old.txt", "link_old.sac");
    // "absent.sac" is not created here, which is what leaves the link dangling.
    make_link("absent.sac", "dangling.sac");
    make_link("loop.sac", "loop.sac");
    // "self" is resolved when the link is opened, so it means whichever process opens it.
    make_link("/proc/self/mem", "memory.kvo");
    require(::link(scratch_path("in.kvo").c_str(), scratch_path("hard_in.kvo").c_str()) == 0);
    require(::link(scratch_path("old.txt").c_str(), scratch_path("hard_old.txt").c_str()) == 0);
    make_folder("folder", 0755);
    make_folder("full_folder", 0755);
    put_file(scratch_path("full_folder/held.txt"), "held\n");
    make_folder("locked", 0755);
    put_file(scratch_path("locked/inside.txt"), "inside a read-only folder\n");
    require(::chmod(scratch_path("locked").c_str(), 0555) == 0);
    make_folder("out", 0755);
    if (with_fifo) {
        require(::mkfifo(scratch_path("fifo").c_str(), 0644) == 0);
        // A non-blocking open for reading succeeds without a writer. While this end is held, a
        // writer's open does not wait and its writes do not raise SIGPIPE.
        fifo_reader = ::open(scratch_path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        require(fifo_reader >= 0);
        // Room for every output a target writes there, so that no writer waits.
        (void)::fcntl(fifo_reader, F_SETPIPE_SZ, 1 << 20);
    }
}

std::string drain_fifo() { return fifo_reader >= 0 ? drain(fifo_reader) : std::string(); }

FolderState folder_state() {
    FolderState state;
    walk(scratch_folder(), "", state);
    return state;
}

// Looks at the last path part only: "out/.a.tmp" counts, while "a.tmp" and a bare ".tmp" do not.
bool temporary_left(const FolderState& state) {
    for (const auto& [path, file] : state) {
        const std::size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!name.empty() && name[0] == '.' && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0) {
            return true;
        }
    }
    return false;
}

// The count includes "." and ".." and the listing's own descriptor, so with only 0, 1 and 2 open
// it gives 6. The surplus is the same each time, so compare two counts instead of reading one as
// exact.
std::size_t open_descriptors() {
    std::size_t count = 0;
    DIR* const listing = ::opendir("/proc/self/fd");
    require(listing != nullptr);
    while (::readdir(listing) != nullptr) ++count;
    ::closedir(listing);
    return count;
}

StandardStreams put_standard_streams(StreamHazard out, StreamHazard err) {
    StandardStreams streams;
    // With both streams set to follow each other there would be nothing to follow, so standard
    // output becomes a capture and standard error shares it.
    streams.out = out == StreamHazard::other_stream && err == StreamHazard::other_stream
                      ? StreamHazard::capture : out;
    streams.err = err;
    // Text still buffered belongs to the process's own streams and has to leave before the
    // descriptors change.
    std::fflush(stdout);
    std::fflush(stderr);
    streams.saved_out = ::fcntl(1, F_DUPFD_CLOEXEC, 100);
    streams.saved_err = ::fcntl(2, F_DUPFD_CLOEXEC, 100);
    require(streams.saved_out >= 0 && streams.saved_err >= 0);
    streams.process_stdout = stdout;

    int out_fd = -1;
    int err_fd = -1;
    if (streams.out == StreamHazard::other_stream) {
        err_fd = open_stream_hazard(streams.err, streams.read_err);
        // Duplicating shares one file offset, as 2>&1 does, so neither stream overwrites the
        // other. The minimum of 3 keeps the copy off the standard numbers, and a closed stream
        // makes the other closed too.
        out_fd = err_fd < 0 ? -1 : ::fcntl(err_fd, F_DUPFD_CLOEXEC, 3);
    } else {
        out_fd = open_stream_hazard(streams.out, streams.read_out);
        err_fd = streams.err != StreamHazard::other_stream
                     ? open_stream_hazard(streams.err, streams.read_err)
                     : out_fd < 0 ? -1 : ::fcntl(out_fd, F_DUPFD_CLOEXEC, 3);
    }
    // A stream of the run's own on descriptor 1, which stays the stream's number when the
    // descriptor is closed (>&-).
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // fdopen needs an open descriptor, so descriptor 1 holds the null device until the stream
    // exists; only then does the hazard, or nothing, take its place.
    require(null >= 0 && ::dup2(null, 1) == 1 && ::close(null) == 0);
    stdout = ::fdopen(1, "w");
    require(stdout != nullptr);
    put_descriptor(out_fd, 1);
    put_descriptor(err_fd, 2);
    return streams;
}

// Closing the run's stream flushes its buffer to the hazard, so this must happen before anything
// is read back. The read-back descriptors are closed here, so call it once for each
// put_standard_streams.
void restore_standard_streams(StandardStreams& streams, std::string& out, std::string& err) {
    // A descriptor 1 still open is the run's stream, which the run did not close.
    if (::fcntl(1, F_GETFD) >= 0) std::fclose(stdout);
    stdout = streams.process_stdout;
    // Putting the saved descriptors back also closes whatever the run left on 1 and 2.
    require(::dup2(streams.saved_out, 1) == 1 && ::dup2(streams.saved_err, 2) == 2);
    ::close(streams.saved_out);
    ::close(streams.saved_err);
    const bool out_shared = streams.out == StreamHazard::other_stream;
    const bool err_shared = streams.err == StreamHazard::other_stream;
    // A shared stream has no read-back of its own; it takes the other's text below. With 2>&1,
    // `err` is first empty and then a copy of `out`.
    out = received(out_shared ? -1 : streams.read_out, streams.out == StreamHazard::terminal);
    err = received(err_shared ? -1 : streams.read_err, streams.err == StreamHazard::terminal);
    if (out_shared) out = err;
    if (err_shared) err = out;
}

}  // namespace kvo::fuzz
