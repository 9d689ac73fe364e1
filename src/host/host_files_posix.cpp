#include "host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "temporary_guard.h"

namespace kvo {
namespace {

bool same_identity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Up to `length` bytes from the start of the open descriptor, without moving its offset.
bool read_start_of(int fd, std::size_t length, std::string& bytes) {
    bytes.assign(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        const ssize_t part = pread(fd, &bytes[got], length - got, static_cast<off_t>(got));
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) return false;
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
    }
    bytes.resize(got);
    return true;
}

// A descriptor of the regular file at `path` (in the folder `at`) for reading only. A FIFO put
// there in the meantime must not block the run, hence O_NONBLOCK.
int open_for_reading(const std::string& path, int at = AT_FDCWD) {
    return ::openat(at, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FileStatus status_of(const struct stat& status) {
    FileStatus file;
    file.exists = true;
    file.regular = S_ISREG(status.st_mode);
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.identified = true;
    file.volume = static_cast<std::uint64_t>(status.st_dev);
    file.file_index = static_cast<std::uint64_t>(status.st_ino);
    return file;
}

bool same_identity(const FileStatus& a, const FileStatus& b) {
    return a.identified && b.identified && a.volume == b.volume && a.file_index == b.file_index;
}

bool same_identity(const struct stat& a, const FileStatus& b) {
    return same_identity(status_of(a), b);
}

// The folder handle and the name by which the *at calls reach a place.
int folder_of(const OutputPlace& place) { return place.folder >= 0 ? place.folder : AT_FDCWD; }
const std::string& name_of(const OutputPlace& place) {
    return place.folder >= 0 ? place.name : place.path;
}

}  // namespace

bool file_status(std::FILE* stream, FileStatus& status) {
    status = FileStatus{};
    const int fd = fileno(stream);
    struct stat found {};
    if (fd < 0 || fstat(fd, &found) != 0) return false;
    status = status_of(found);
    return true;
}

void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open answers the lowest free descriptor, which is `fd`.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
}

std::FILE* open_input_file(const std::string& path, FileStatus* opened) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return nullptr;
    // A folder can be opened for reading here, but it is not a file to convert.
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        std::fclose(stream);
        errno = error;
        return nullptr;
    }
    if (opened != nullptr) *opened = status_of(status);
    return stream;
}

int open_output_folder(const std::string& path) {
    if (path.empty()) return -1;
#ifdef O_PATH
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

void close_output_folder(int folder) {
    if (folder >= 0) ::close(folder);
}

bool look_at_output(const OutputPlace& place, OutputLook& look) {
    look = OutputLook{};
    struct stat status {};
    if (name_of(place).empty()) return true;
    if (fstatat(folder_of(place), name_of(place).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    look.named = true;
    look.entry = status_of(status);
    look.link = S_ISLNK(status.st_mode);
    if (!look.link) {
        look.reached = look.entry;
    } else if (fstatat(folder_of(place), name_of(place).c_str(), &status, 0) == 0) {
        look.reached = status_of(status);
    } else {
        look.dangling = errno == ENOENT;
    }
    return true;
}

bool same_file(std::FILE*, const FileStatus& stream_status, const std::string&,
               const FileStatus& reached) {
    return reached.regular && same_identity(stream_status, reached);
}

bool same_file(std::FILE* a, const FileStatus& a_status, std::FILE* b,
               const FileStatus& b_status) {
    return fileno(a) >= 0 && fileno(b) >= 0 && fileno(a) != fileno(b) &&
           same_identity(a_status, b_status);
}

namespace {

// Unbuffered: the writers hand over whole outputs (the converter whole blocks), which a stream
// buffer would only copy once more, after a look at the file to size itself.
std::FILE* stream_over(int fd, bool binary) {
    std::FILE* stream = fdopen(fd, binary ? "wb" : "w");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

void close_folder(HostOutput& output) {
    if (output.folder_handle >= 0 && !output.folder_shared) ::close(output.folder_handle);
    output.folder_handle = -1;
    output.folder_shared = false;
}

// The folder and the name of `path` as written: "a/b/c" is "a/b/" and "c", "c" is "" and "c".
void split_path(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder and name of the file that `path` reaches through its symbolic links, followed as
// the system follows them: each link's text read in the folder that holds the link, never made
// canonical (a "sub/.." in it goes through whatever "sub" is, as the system's lookup does).
bool reached_place(const std::string& path, std::string& folder, std::string& name) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0) return false;
        if (!S_ISLNK(status.st_mode)) {
            split_path(current, folder, name);
            return !name.empty();
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(current.c_str(), &text[0], text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return false;
        text.resize(static_cast<std::size_t>(length));
        std::string link_folder;
        std::string link_name;
        split_path(current, link_folder, link_name);
        current = text[0] == '/' ? text : link_folder + text;
    }
    errno = ELOOP;
    return false;
}

int open_folder(const std::string& folder) {
    const char* const at = folder.empty() ? "." : folder.c_str();
#ifdef O_PATH
    return ::open(at, O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    return ::open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

bool names_file(int folder, const std::string& name, const struct stat& file) {
    struct stat status {};
    return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           same_identity(status, file);
}

std::atomic<unsigned> temporaries_made{0};

// A new file for writing, guarded against signals, in the open folder, under a name of its own
// that fits in any folder whatever the output's name: ".kvo-PID-N.tmp". O_EXCL: never a name
// that exists; a few tries where one does.
int create_temporary(HostOutput& output) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        output.temporary = ".kvo-" + std::to_string(getpid()) + "-" +
                           std::to_string(temporaries_made++) + ".tmp";
        output.guard = guard_temporary(output.folder_handle, output.temporary, "");
        const int fd = ::openat(output.folder_handle, output.temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        const int error = errno;
        release_temporary(output.guard);
        output.guard = -1;
        output.temporary.clear();
        errno = error;
        if (error != EEXIST) return -1;
    }
    return -1;
}

void remove_temporary(HostOutput& output) {
    if (output.temporary.empty()) return;
    ::unlinkat(output.folder_handle, output.temporary.c_str(), 0);
    release_temporary(output.guard);
    output.guard = -1;
    output.temporary.clear();
}

// The new file takes the owner, group and mode of the one it replaces. False when this process
// may not give it that owner or group (a file of another user's, a group the user is not in).
bool take_owner_and_mode(int fd, const struct stat& file) {
    struct stat made {};
    if (fstat(fd, &made) != 0) return false;
    const uid_t owner = made.st_uid == file.st_uid ? static_cast<uid_t>(-1) : file.st_uid;
    const gid_t group = made.st_gid == file.st_gid ? static_cast<gid_t>(-1) : file.st_gid;
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
        fchown(fd, owner, group) != 0) {
        return false;
    }
    // After the owner: a change of owner takes the set-user-ID bit off.
    return fchmod(fd, file.st_mode & 07777) == 0;
}

// The folder of the place, as the output's: the place's own handle (a batch's), or the folder of
// the path as written, opened. False with errno when it cannot be opened.
bool take_place_folder(const OutputPlace& place, HostOutput& output) {
    if (place.folder >= 0) {
        std::string unused;
        split_path(place.path, output.folder, unused);
        output.name = place.name;
        output.folder_handle = place.folder;
        output.folder_shared = true;
        return true;
    }
    split_path(place.path, output.folder, output.name);
    if (output.name.empty()) {
        errno = EISDIR;
        return false;
    }
    output.folder_handle = open_folder(output.folder);
    return output.folder_handle >= 0;
}

// The name holds nothing: the file is made under a temporary name and given the name at the end.
bool open_new_name(const OutputPlace& place, HostOutput& output) {
    if (!take_place_folder(place, output)) {
        const int error = errno;
        close_folder(output);
        errno = error;
        return false;
    }
    const int fd = create_temporary(output);
    if (fd < 0) {
        const int error = errno;
        close_folder(output);
        errno = error;
        return false;
    }
    output.stream = stream_over(fd, true);
    if (output.stream == nullptr) {
        const int error = errno;
        discard_host_output(output);
        errno = error;
        return false;
    }
    return true;
}

// The folder and the name of the file that the open at `place` reached (its status `file`),
// open as the output's: the place's own where its name is no link and held that file when it
// was looked at (a name put there meanwhile is caught when the rename checks it again), else
// the place that the links lead to, which must still name that file. False where it cannot be
// found so.
bool find_reached_file(const OutputPlace& place, const OutputLook& look, const struct stat& file,
                       HostOutput& output) {
    if (!look.link && same_identity(file, look.entry)) return take_place_folder(place, output);
    if (!reached_place(place.path, output.folder, output.name)) return false;
    output.folder_handle = open_folder(output.folder);
    return output.folder_handle >= 0 && names_file(output.folder_handle, output.name, file);
}

// The regular file open as `fd` (its status `file`) is replaced whole where the replacement can
// be invisible but for the new bytes; answers the temporary's descriptor, or -1 with errno,
// or -1 with errno 0 where the file is to be written in place.
int open_replacement(const OutputPlace& place, const OutputLook& look, const struct stat& file,
                     HostOutput& output) {
    errno = 0;
    if (file.st_nlink > 1) return -1;
    // The name found must still hold the file that the open reached; where it does not (the
    // link was changed meanwhile, a name the lookup cannot follow), the file is written as
    // the open reached it.
    if (!find_reached_file(place, look, file, output)) {
        close_folder(output);
        errno = 0;
        return -1;
    }
    const int fd = create_temporary(output);
    if (fd < 0) {
        const int error = errno;
        close_folder(output);
        // A folder the user may not write in is no failure: the file is written in place.
        errno = error == EACCES || error == EPERM || error == EROFS ? 0 : error;
        return -1;
    }
    // Another user's file (which a sticky folder such as /tmp would not let this user rename
    // over either) is written in place, keeping its owner.
    if (!take_owner_and_mode(fd, file)) {
        ::close(fd);
        remove_temporary(output);
        close_folder(output);
        errno = 0;
        return -1;
    }
    output.replaces = true;
    output.volume = static_cast<std::uint64_t>(file.st_dev);
    output.file_index = static_cast<std::uint64_t>(file.st_ino);
    return fd;
}

}  // namespace

// The output is opened without truncation, so that its identity can be compared with the
// input's, on the descriptor, before a single byte of it is lost. O_CREAT as > has it, so that
// the system judges the open as it judges the shell's (fs.protected_regular), and creates the
// target of a dangling link.
bool open_host_output(const OutputPlace& place, const OutputLook* looked, std::FILE* input,
                      const FileStatus* input_status, bool binary, bool whole,
                      HostOutput& output) {
    output = HostOutput{};
    if (place.path.empty()) {
        errno = ENOENT;
        return false;
    }
    OutputLook look;
    if (looked != nullptr) {
        look = *looked;
    } else if (!look_at_output(place, look)) {
        return false;
    }
    if (!look.named && whole) return open_new_name(place, output);
    const bool dangling = look.dangling;
    const int fd = ::openat(folder_of(place), name_of(place).c_str(),
                            O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const auto refuse = [&](int error) {
        ::close(fd);
        close_folder(output);
        errno = error;
        return false;
    };
    struct stat output_status {};
    if (fstat(fd, &output_status) != 0) return refuse(errno);
    if (input != nullptr) {
        FileStatus own_look;
        if (input_status == nullptr || !input_status->identified) {
            if (!file_status(input, own_look)) return refuse(errno);
            input_status = &own_look;
        }
        if (same_identity(output_status, *input_status)) return refuse(EEXIST);
    }
    // Devices and pipes (/dev/null, a FIFO) cannot be truncated and need not be.
    if (!S_ISREG(output_status.st_mode)) {
        output.stream = stream_over(fd, binary);
        return output.stream != nullptr;
    }
    if (whole) {
        const int temporary = open_replacement(place, look, output_status, output);
        if (temporary >= 0) {
            ::close(fd);
            output.created = dangling;
            output.replaces = !dangling;
            output.stream = stream_over(temporary, binary);
            if (output.stream != nullptr) return true;
            const int error = errno;
            discard_host_output(output);
            errno = error;
            return false;
        }
        if (errno != 0) return refuse(errno);
    }
    if (ftruncate(fd, 0) != 0) return refuse(errno);
    output.stream = stream_over(fd, binary);
    return output.stream != nullptr;
}

bool commit_host_output(HostOutput& output) {
    if (output.temporary.empty()) return true;
    const int folder = output.folder_handle;
    const char* const temporary = output.temporary.c_str();
    const char* const name = output.name.c_str();
    int renamed = -1;
    if (output.replaces || output.created) {
        struct stat status {};
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            errno = ENOENT;
        } else if (static_cast<std::uint64_t>(status.st_dev) != output.volume ||
                   static_cast<std::uint64_t>(status.st_ino) != output.file_index) {
            errno = EEXIST;
        } else {
            renamed = renameat(folder, temporary, folder, name);
        }
    } else {
#ifdef RENAME_NOREPLACE
        // A name that held nothing is given its file only while it still holds nothing.
        renamed = renameat2(folder, temporary, folder, name, RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat status {};
            renamed = fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0
                          ? (errno = EEXIST, -1)
                          : renameat(folder, temporary, folder, name);
        }
#else
        renamed = renameat(folder, temporary, folder, name);
#endif
    }
    if (renamed != 0) return false;
    release_temporary(output.guard);
    output.guard = -1;
    output.temporary.clear();
    close_folder(output);
    return true;
}

void discard_host_output(HostOutput& output) {
    const int error = errno;
    if (output.folder_handle >= 0) {
        remove_temporary(output);
        // The dangling link's target that the open made, while it is still that empty file.
        struct stat status {};
        if (output.created &&
            fstatat(output.folder_handle, output.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            static_cast<std::uint64_t>(status.st_ino) == output.file_index &&
            static_cast<std::uint64_t>(status.st_dev) == output.volume && status.st_size == 0) {
            ::unlinkat(output.folder_handle, output.name.c_str(), 0);
        }
        output.created = false;
    }
    close_folder(output);
    errno = error;
}

bool names_device(const std::string&) { return false; }

bool is_special_file(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool flush_to_disk(std::FILE* stream) {
    if (std::fflush(stream) != 0) return false;
    while (fsync(fileno(stream)) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

#ifdef __linux__
int hold_file_system(std::FILE* stream) { return fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0); }

bool flush_file_system(int handle) {
    while (syncfs(handle) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}
#else
int hold_file_system(std::FILE*) { return -1; }

bool flush_file_system(int) {
    errno = ENOSYS;
    return false;
}
#endif

void release_file_system(int handle) {
    if (handle >= 0) ::close(handle);
}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void set_binary(std::FILE*) {}

bool same_file(std::FILE* a, std::FILE* b) {
    const int fd_a = fileno(a);
    const int fd_b = fileno(b);
    struct stat status_a {};
    struct stat status_b {};
    return fd_a >= 0 && fd_b >= 0 && fd_a != fd_b && fstat(fd_a, &status_a) == 0 &&
           fstat(fd_b, &status_b) == 0 && same_identity(status_a, status_b);
}

bool same_descriptor(std::FILE* a, std::FILE* b) {
    return fileno(a) >= 0 && fileno(a) == fileno(b);
}

bool same_file(std::FILE* stream, const std::string& path) {
    const int fd = fileno(stream);
    struct stat stream_status {};
    struct stat path_status {};
    return fd >= 0 && !path.empty() && stat(path.c_str(), &path_status) == 0 &&
           S_ISREG(path_status.st_mode) && fstat(fd, &stream_status) == 0 &&
           same_identity(stream_status, path_status);
}

bool regular_file_size(std::FILE* stream, std::uint64_t& size) {
    const int fd = fileno(stream);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool regular_file_size(const std::string& path, std::uint64_t& size) {
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

// A stream open for writing only (standard output after >>) cannot be read; the file is then
// opened anew, for reading, through its entry in /proc.
bool read_file_start(std::FILE* stream, std::size_t length, std::string& bytes) {
    const int fd = fileno(stream);
    if (fd < 0) return false;
    if (read_start_of(fd, length, bytes)) return true;
    if (errno != EBADF) return false;
    const int reading = open_for_reading("/proc/self/fd/" + std::to_string(fd));
    if (reading < 0) return false;
    const bool read = read_start_of(reading, length, bytes);
    ::close(reading);
    return read;
}

bool read_file_start(const std::string& path, std::size_t length, std::string& bytes) {
    return read_file_start(OutputPlace{path, -1, ""}, length, bytes);
}

bool read_file_start(const OutputPlace& place, std::size_t length, std::string& bytes) {
    const int reading = open_for_reading(name_of(place), folder_of(place));
    if (reading < 0) return false;
    const bool read = read_start_of(reading, length, bytes);
    const int error = errno;
    ::close(reading);
    errno = error;
    return read;
}

bool write_message(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace kvo
