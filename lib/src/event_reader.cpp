// Reads and checks an event's prefix and header, from a byte source or from memory, and hands
// out its samples.
#include <kvo/reader.h>

#include <cstring>

namespace kvo {
namespace {

// Starts the record afresh: nothing of an earlier event carries over.
void reset(EventFile& event) {
    event.sample_count = 0;
    event.stored_samples = 0;
    event.read_failed = false;
    event.reader.source = ByteSource{};
    event.reader.window = nullptr;
    event.reader.window_pos = 0;
    event.reader.window_end = 0;
    event.reader.data_bytes_unrequested = 0;
    event.reader.input_ended = true;
}

// Asks the source until `size` bytes are in `buffer`, the input ends or a read fails; answers
// the bytes read. Sources may answer any part of a request, so this is the one place that
// puts the parts together. At the end or a failure the input is done with (a failure also
// marks the record).
std::size_t read_fully(EventFile& event, unsigned char* buffer, std::size_t size) {
    EventFile::ReaderState& reader = event.reader;
    std::size_t got = 0;
    while (got < size && !reader.input_ended) {
        const std::ptrdiff_t more =
            reader.source.read(reader.source.context, buffer + got, size - got);
        if (more > 0 && static_cast<std::size_t>(more) <= size - got) {
            got += static_cast<std::size_t>(more);
            continue;
        }
        reader.input_ended = true;
        event.read_failed = more != 0;
    }
    return got;
}

// Takes `got` bytes of sample data as asked for: the input is done with once the whole data
// block has been asked for.
void count_data_bytes(EventFile::ReaderState& reader, std::size_t got) {
    reader.data_bytes_unrequested -= got;
    if (reader.data_bytes_unrequested == 0) reader.input_ended = true;
}

// Reads the next block of sample data from the source, never past the sample count. Requests
// are whole samples until the input ends, so a byte left over from the last block (a trailing
// odd byte) only remains once nothing more will come, and is dropped with it.
void refill_block(EventFile& event) {
    EventFile::ReaderState& reader = event.reader;
    reader.window_pos = 0;
    reader.window_end = 0;
    if (reader.input_ended) return;
    const std::size_t wanted = reader.data_bytes_unrequested < sample_block_size
                                   ? reader.data_bytes_unrequested : sample_block_size;
    reader.window_end = read_fully(event, reader.block.get(), wanted);
    count_data_bytes(reader, reader.window_end);
}

std::size_t data_block_bytes(std::int32_t sample_count) {
    return static_cast<std::size_t>(sample_count) * sample_size;
}

// Up to `max_count` whole samples of those at hand, without asking the source, copied to `out`.
std::size_t take_at_hand(EventFile::ReaderState& reader, std::int16_t* out, std::size_t max_count) {
    const std::size_t whole = (reader.window_end - reader.window_pos) / sample_size;
    const std::size_t count = whole < max_count ? whole : max_count;
    const unsigned char* const bytes = reader.window + reader.window_pos;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The stored bytes are already host int16 here: one block copy instead of a loop over
    // samples, which the compiler cannot vectorise (the bytes may alias `out`).
    if (count != 0) std::memcpy(out, bytes, count * sample_size);
#else
    for (std::size_t i = 0; i < count; ++i) out[i] = int16_from_le(bytes + i * sample_size);
#endif
    reader.window_pos += count * sample_size;
    return count;
}

// Up to `max_count` samples read from the source straight into `out`, in one request.
std::size_t read_straight(EventFile& event, std::int16_t* out, std::size_t max_count) {
    EventFile::ReaderState& reader = event.reader;
    if (reader.input_ended || max_count == 0) return 0;
    const std::size_t wanted = max_count * sample_size < reader.data_bytes_unrequested
                                   ? max_count * sample_size : reader.data_bytes_unrequested;
    auto* const bytes = reinterpret_cast<unsigned char*>(out);
    const std::size_t got = read_fully(event, bytes, wanted);
    count_data_bytes(reader, got);
    const std::size_t count = got / sample_size;
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    // In place: each sample's two bytes are read before its value is stored over them.
    for (std::size_t i = 0; i < count; ++i) out[i] = int16_from_le(bytes + i * sample_size);
#endif
    return count;
}

}  // namespace

std::int32_t stored_sample_count(std::uint64_t size, std::int32_t sample_count) {
    if (sample_count <= 0 || size < first_sample_offset) return 0;
    const std::uint64_t stored = (size - first_sample_offset) / sample_size;
    return stored < static_cast<std::uint64_t>(sample_count) ? static_cast<std::int32_t>(stored)
                                                             : sample_count;
}

Status open_event_source(const ByteSource& source, EventFile& event) {
    reset(event);
    EventFile::ReaderState& reader = event.reader;
    reader.source = source;
    reader.input_ended = false;
    const std::int64_t size = source.size != nullptr ? source.size(source.context) : -1;
    const bool complete =
        read_fully(event, event.prefix.bytes.data(), prefix_size) == prefix_size &&
        read_fully(event, event.header.bytes.data(), header_size) == header_size;
    if (!complete) {
        const Status status = event.read_failed ? Status::read_error : Status::too_short;
        reset(event);
        return status;
    }
    const HeaderCheck check = check_event_header(event.prefix, event.header);
    if (check.status != Status::ok) {
        reset(event);
        return check.status;
    }

    event.sample_count = check.sample_count;
    event.stored_samples =
        size >= 0 ? stored_sample_count(static_cast<std::uint64_t>(size), check.sample_count)
                  : check.sample_count;
    if (!reader.block) reader.block.reset(new unsigned char[sample_block_size]);
    reader.window = reader.block.get();
    reader.data_bytes_unrequested = data_block_bytes(check.sample_count);
    return Status::ok;
}

Status open_event_file(std::FILE* input, EventFile& event) {
    return open_event_source(stream_byte_source(input), event);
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
    event.stored_samples = static_cast<std::int32_t>(event.reader.window_end / sample_size);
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
    const std::size_t at_hand = take_at_hand(event.reader, out, max_count);
    return at_hand + read_straight(event, out + at_hand, max_count - at_hand);
}

}  // namespace kvo
