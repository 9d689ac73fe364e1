#include "event_source.h"

#include <cerrno>
#include <cstdint>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::python {
namespace {

// Whole samples in a source of `size` bytes, 0 when it ends inside the header.
std::size_t samples_in(std::size_t size) {
    return size < first_sample_offset ? 0 : (size - first_sample_offset) / sample_size;
}

}  // namespace

void open_path(const char* path, EventSource& source) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        source.error = errno;
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        source.error = errno;
        ::close(descriptor);
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        source.error = EISDIR;
        ::close(descriptor);
        return;
    }
    std::FILE* const stream = ::fdopen(descriptor, "rb");
    if (stream == nullptr) {
        source.error = errno;
        ::close(descriptor);
        return;
    }
    // The reader reads in blocks of its own, so the stream keeps no buffer besides.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    // A regular file's size bounds the samples it holds; a pipe or a device may hold any number.
    open_stream(stream,
                S_ISREG(status.st_mode) ? samples_in(static_cast<std::size_t>(status.st_size))
                                        : std::numeric_limits<std::size_t>::max(),
                source);
}

void open_stream(std::FILE* stream, std::size_t stored_samples, EventSource& source) {
    source.stream = stream;
    source.opened = true;
    source.stored_samples = stored_samples;
    errno = 0;
    source.status = open_event_file(source.stream, source.event);
    if (source.status == Status::read_error) source.error = errno != 0 ? errno : EIO;
}

void open_bytes(const unsigned char* data, std::size_t size, EventSource& source) {
    source.opened = true;
    source.stored_samples = samples_in(size);
    source.status = open_event_buffer(data, size, source.event);
}

std::size_t read_samples_into(EventSource& source, std::int16_t* out, std::size_t max_count) {
    errno = 0;
    const std::size_t count = read_samples(source.event, out, max_count);
    if (source.event.read_failed) source.error = errno != 0 ? errno : EIO;
    return count;
}

void close_source(EventSource& source) {
    if (source.stream != nullptr) std::fclose(source.stream);
    source.stream = nullptr;
}

}  // namespace kvo::python
