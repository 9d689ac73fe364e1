#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

// A descriptor of the regular file at `path` for reading only. A FIFO put there in the meantime
// must not block the run, hence O_NONBLOCK.
int open_for_reading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open answers the lowest free descriptor, which is `fd`.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
}

std::FILE* open_input_file(const std::string& path) {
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
    return stream;
}

// The run has compared the path with the input already, without opening it. The file is still
// opened without truncation first, so that its identity can be compared once more, on the
// descriptor, before a single byte of it is lost.
std::FILE* open_output_file(const std::string& path, std::FILE* input, bool binary) {
    (void)binary;  // one form of file here
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    const auto refuse = [fd](int error) -> std::FILE* {
        ::close(fd);
        errno = error;
        return nullptr;
    };
    struct stat output_status {};
    struct stat input_status {};
    if (fstat(fd, &output_status) != 0) return refuse(errno);
    if (input != nullptr) {
        if (fstat(fileno(input), &input_status) != 0) return refuse(errno);
        if (same_identity(output_status, input_status)) return refuse(EEXIST);
    }
    // Devices and pipes (/dev/null, a FIFO) cannot be truncated and need not be.
    if (S_ISREG(output_status.st_mode) && ftruncate(fd, 0) != 0) return refuse(errno);
    std::FILE* output = fdopen(fd, "w");
    if (output == nullptr) return refuse(errno);
    return output;
}

bool is_special_file(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool may_replace(const std::string& path) {
    // The effective ids, as open would take them.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

bool flush_to_disk(std::FILE* stream) {
    if (std::fflush(stream) != 0) return false;
    while (fsync(fileno(stream)) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

std::string replacement_target(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    // A dangling link, or one that cannot be followed, is replaced as the name it is.
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// ".NAME.PID-N.tmp" beside NAME: hidden, and never a name that exists (O_EXCL); a few tries
// where one does.
std::FILE* create_temporary_beside(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat target {};
    const bool target_exists = stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                    std::to_string(attempt) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        // The replacement keeps the permissions of the file it replaces.
        if (target_exists) (void)fchmod(fd, target.st_mode & 07777);
        std::FILE* stream = fdopen(fd, "wb");
        if (stream != nullptr) return stream;
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        break;
    }
    temporary.clear();
    return nullptr;
}

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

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
    const int reading = open_for_reading(path);
    if (reading < 0) return false;
    const bool read = read_start_of(reading, length, bytes);
    ::close(reading);
    return read;
}

bool write_message(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace kvo
