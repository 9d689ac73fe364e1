#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo {

// The file is opened without truncation first, so that its identity can be compared with the
// input's before a single byte of it is lost.
std::FILE* open_output_file(const std::string& path, std::FILE* input) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat output_status {};
    struct stat input_status {};
    const bool known = fstat(fd, &output_status) == 0 && fstat(fileno(input), &input_status) == 0;
    const bool same_file = known && output_status.st_dev == input_status.st_dev &&
                           output_status.st_ino == input_status.st_ino;
    if (!known || same_file) {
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

}  // namespace kvo
