// Opens an event file, validates its prefix and header, and hands out its samples.
#include <sys/stat.h>

#include <cstring>

#include "event_file.h"

namespace kvo {
namespace {

void report_invalid_file() {
    std::fputs("Invalid KVO event file.\n", stdout);
}

// A directory can be opened for reading on some hosts, but it is not a file to convert.
bool is_directory(std::FILE* stream) {
    struct stat status {};
    return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
}

// Moves a leftover odd byte to the front and reads more data, never past the sample count.
void refill_block(EventFile& event) {
    const std::size_t leftover = event.block_end - event.block_pos;
    if (leftover > 0) {
        std::memmove(event.block.data(), event.block.data() + event.block_pos, leftover);
    }
    event.block_pos = 0;
    event.block_end = leftover;
    if (event.input_ended) return;
    std::size_t wanted = event.block.size() - leftover;
    if (wanted > event.data_bytes_unrequested) wanted = event.data_bytes_unrequested;
    const std::size_t got = wanted == 0
        ? 0 : std::fread(event.block.data() + leftover, 1, wanted, event.stream);
    event.data_bytes_unrequested -= got;
    event.block_end += got;
    // A short read means end of file or an error; either way no more data will come.
    if (got < wanted || event.data_bytes_unrequested == 0) event.input_ended = true;
}

}  // namespace

bool open_event_file(const char* path, EventFile& event) {
    std::FILE* stream = std::fopen(path, "rb");
    if (stream != nullptr && is_directory(stream)) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (stream == nullptr) {
        std::printf("Input file %s not found.\n", path);
        return false;
    }
    // The reader buffers the sample data itself; a stream buffer as well would only copy it
    // once more and split each block read in two.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return attach_event_stream(stream, event);
}

bool attach_event_stream(std::FILE* stream, EventFile& event) {
    event.stream = stream;
    const bool complete =
        std::fread(event.prefix.bytes.data(), 1, prefix_size, stream) == prefix_size &&
        std::fread(event.header.bytes.data(), 2, header_size / 2, stream) == header_size / 2;
    const HeaderCheck check =
        complete ? check_event_header(event.prefix, event.header) : HeaderCheck{false, 0};
    if (!check.valid) {
        report_invalid_file();
        close_event_file(event);
        return false;
    }
    event.sample_count = check.sample_count;
    event.block_pos = 0;
    event.block_end = 0;
    event.data_bytes_unrequested = static_cast<std::size_t>(check.sample_count) * sample_size;
    event.input_ended = false;
    return true;
}

bool read_sample(EventFile& event, std::int16_t& sample) {
    const SampleRun run = read_sample_run(event, 1);
    if (run.count == 0) return false;
    sample = int16_from_le(run.bytes);
    return true;
}

SampleRun read_sample_run(EventFile& event, std::size_t max_count) {
    if (event.block_end - event.block_pos < sample_size) refill_block(event);
    const std::size_t whole = (event.block_end - event.block_pos) / sample_size;
    const std::size_t count = whole < max_count ? whole : max_count;
    const SampleRun run{event.block.data() + event.block_pos, count};
    event.block_pos += count * sample_size;
    return run;
}

int close_event_file(EventFile& event) {
    if (event.stream == nullptr) return 0;
    const int status = std::fclose(event.stream);
    event.stream = nullptr;
    return status;
}

}  // namespace kvo
