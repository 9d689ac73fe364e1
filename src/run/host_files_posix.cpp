#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo {
namespace {

bool same_identity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::FILE* open_input_file(const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return nullptr;
    // A folder can be opened for reading here, but it is not a file to convert.
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

// The file is opened without truncation first, so that its identity can be compared with the
// input's before a single byte of it is lost.
std::FILE* open_output_file(const std::string& path, std::FILE* input) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat output_status {};
    struct stat input_status {};
    const bool known = fstat(fd, &output_status) == 0 && fstat(fileno(input), &input_status) == 0;
    if (!known || same_identity(output_status, input_status)) {
        ::close(fd);
        return nullptr;
    }
    // Devices and pipes (/dev/null, a FIFO) cannot be truncated and need not be.
    if (S_ISREG(output_status.st_mode) && ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* output = fdopen(fd, "w");
    if (output == nullptr) ::close(fd);
    return output;
}

bool same_file(std::FILE* a, std::FILE* b) {
    const int fd_a = fileno(a);
    const int fd_b = fileno(b);
    struct stat status_a {};
    struct stat status_b {};
    return fd_a >= 0 && fd_b >= 0 && fd_a != fd_b && fstat(fd_a, &status_a) == 0 &&
           fstat(fd_b, &status_b) == 0 && same_identity(status_a, status_b);
}

bool names_file_of(const std::string& path, std::FILE* stream) {
    struct stat path_status {};
    struct stat stream_status {};
    return ::stat(path.c_str(), &path_status) == 0 && fstat(fileno(stream), &stream_status) == 0 &&
           same_identity(path_status, stream_status);
}

bool write_message(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace kvo
