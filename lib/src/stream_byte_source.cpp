// A C stream as the reader's byte source.
#include <kvo/reader.h>

namespace kvo {
namespace {

std::ptrdiff_t read_stream(void* context, unsigned char* buffer, std::size_t size) {
    std::FILE* const stream = static_cast<std::FILE*>(context);
    // fread has already tried as hard as it can: once it met the end or an error, asking again
    // would only read past a terminal's end of input or repeat the failed call.
    if (std::ferror(stream) != 0) return -1;
    if (std::feof(stream) != 0) return 0;
    const std::size_t got = std::fread(buffer, 1, size, stream);
    if (got == 0 && std::ferror(stream) != 0) return -1;
    return static_cast<std::ptrdiff_t>(got);
}

std::int64_t unknown_size(void*) { return -1; }

}  // namespace

ByteSource stream_byte_source(std::FILE* stream) {
    return ByteSource{stream, read_stream, unknown_size};
}

}  // namespace kvo
