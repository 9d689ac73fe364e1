// Reads and validates an event file's prefix and header, and hands out its samples.
#include <kvo/layout.h>

namespace kvo {
namespace {

// Reads the next block of sample data, never past the sample count. Requests are whole samples
// until the input ends, so a byte left over from the last block (a trailing odd byte) only
// remains once nothing more will come, and is dropped with it.
void refill_block(EventFile& event) {
    event.block_pos = 0;
    event.block_end = 0;
    if (event.input_ended) return;
    const std::size_t wanted = event.data_bytes_unrequested < sample_block_size
                                   ? event.data_bytes_unrequested : sample_block_size;
    const std::size_t got = std::fread(event.block.get(), 1, wanted, event.stream);
    event.data_bytes_unrequested -= got;
    event.block_end = got;
    if (got < wanted || event.data_bytes_unrequested == 0) {
        event.input_ended = true;
        event.read_failed = std::ferror(event.stream) != 0;
    }
}

}  // namespace

bool open_event_file(std::FILE* input, EventFile& event) {
    event.stream = input;
    // The reader buffers the sample data itself; a stream buffer as well would only copy it
    // once more and split each block read in two.
    std::setvbuf(input, nullptr, _IONBF, 0);
    const bool complete =
        std::fread(event.prefix.bytes.data(), 1, prefix_size, input) == prefix_size &&
        std::fread(event.header.bytes.data(), 1, header_size, input) == header_size;
    const HeaderCheck check =
        complete ? check_event_header(event.prefix, event.header) : HeaderCheck{false, 0};
    if (!check.valid) {
        close_event_file(event);
        return false;
    }
    event.sample_count = check.sample_count;
    event.block.reset(new unsigned char[sample_block_size]);
    event.block_pos = 0;
    event.block_end = 0;
    event.data_bytes_unrequested = static_cast<std::size_t>(check.sample_count) * sample_size;
    event.input_ended = false;
    event.read_failed = false;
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
    const SampleRun run{event.block.get() + event.block_pos, count};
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
