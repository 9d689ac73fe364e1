// Reads and checks an event's prefix and header, from a stream or from memory, and hands out
// its samples.
#include <kvo/reader.h>

#include <cstring>

namespace kvo {
namespace {

// Starts the record afresh: nothing of an earlier event carries over.
void reset(EventFile& event) {
    event.sample_count = 0;
    event.read_failed = false;
    event.reader.stream = nullptr;
    event.reader.window = nullptr;
    event.reader.window_pos = 0;
    event.reader.window_end = 0;
    event.reader.data_bytes_unrequested = 0;
    event.reader.input_ended = true;
}

// Reads the next block of sample data from the stream, never past the sample count. Requests
// are whole samples until the input ends, so a byte left over from the last block (a trailing
// odd byte) only remains once nothing more will come, and is dropped with it.
void refill_block(EventFile& event) {
    EventFile::ReaderState& reader = event.reader;
    reader.window_pos = 0;
    reader.window_end = 0;
    if (reader.input_ended) return;
    const std::size_t wanted = reader.data_bytes_unrequested < sample_block_size
                                   ? reader.data_bytes_unrequested : sample_block_size;
    const std::size_t got = std::fread(reader.block.get(), 1, wanted, reader.stream);
    reader.data_bytes_unrequested -= got;
    reader.window_end = got;
    if (got < wanted || reader.data_bytes_unrequested == 0) {
        reader.input_ended = true;
        event.read_failed = std::ferror(reader.stream) != 0;
    }
}

std::size_t data_block_bytes(std::int32_t sample_count) {
    return static_cast<std::size_t>(sample_count) * sample_size;
}

}  // namespace

Status open_event_file(std::FILE* input, EventFile& event) {
    reset(event);
    const bool complete =
        std::fread(event.prefix.bytes.data(), 1, prefix_size, input) == prefix_size &&
        std::fread(event.header.bytes.data(), 1, header_size, input) == header_size;
    if (!complete) return std::ferror(input) != 0 ? Status::read_error : Status::too_short;
    const HeaderCheck check = check_event_header(event.prefix, event.header);
    if (check.status != Status::ok) return check.status;

    event.sample_count = check.sample_count;
    EventFile::ReaderState& reader = event.reader;
    reader.stream = input;
    if (!reader.block) reader.block.reset(new unsigned char[sample_block_size]);
    reader.window = reader.block.get();
    reader.data_bytes_unrequested = data_block_bytes(check.sample_count);
    reader.input_ended = false;
    return Status::ok;
}

Status open_event_buffer(const unsigned char* data, std::size_t size, EventFile& event) {
    reset(event);
    if (size < first_sample_offset) return Status::too_short;
    std::memcpy(event.prefix.bytes.data(), data, prefix_size);
    std::memcpy(event.header.bytes.data(), data + prefix_size, header_size);
    const HeaderCheck check = check_event_header(event.prefix, event.header);
    if (check.status != Status::ok) return check.status;

    event.sample_count = check.sample_count;
    // All the samples there are, up to the count, are at hand from the start.
    const std::size_t stored = size - first_sample_offset;
    const std::size_t wanted = data_block_bytes(check.sample_count);
    event.reader.window = data + first_sample_offset;
    event.reader.window_end = stored < wanted ? stored : wanted;
    return Status::ok;
}

bool read_sample(EventFile& event, std::int16_t& sample) {
    const SampleRun run = read_sample_run(event, 1);
    if (run.count == 0) return false;
    sample = int16_from_le(run.bytes);
    return true;
}

SampleRun read_sample_run(EventFile& event, std::size_t max_count) {
    EventFile::ReaderState& reader = event.reader;
    if (reader.window_end - reader.window_pos < sample_size) refill_block(event);
    const std::size_t whole = (reader.window_end - reader.window_pos) / sample_size;
    const std::size_t count = whole < max_count ? whole : max_count;
    const SampleRun run{reader.window + reader.window_pos, count};
    reader.window_pos += count * sample_size;
    return run;
}

std::size_t read_samples(EventFile& event, std::int16_t* out, std::size_t max_count) {
    std::size_t done = 0;
    while (done < max_count) {
        const SampleRun run = read_sample_run(event, max_count - done);
        if (run.count == 0) break;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The stored bytes are already host int16 here: one block copy instead of a loop over
        // samples, which the compiler cannot vectorise (the bytes may alias `out`).
        std::memcpy(out + done, run.bytes, run.count * sample_size);
#else
        for (std::size_t i = 0; i < run.count; ++i) {
            out[done + i] = int16_from_le(run.bytes + i * sample_size);
        }
#endif
        done += run.count;
    }
    return done;
}

}  // namespace kvo
