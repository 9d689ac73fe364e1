#include "dump/sample_list.h"

#include <algorithm>
#include <cstring>

#include "dump/number_format.h"

namespace kvo {
namespace {

// Text goes to the stream in blocks of whole pages (eight of 4 KiB, two of 16 KiB), each write
// beginning where the last one ended, so that no page of a file or a pipe is taken up by two
// writes (ext4 and tmpfs pay for every page a write ends inside). A line may be cut between
// two blocks; only the last write ends elsewhere.
constexpr std::size_t text_block_size = 32 * 1024;

// The lines cross the block's end by at most a line less one byte; the last line's 8-byte
// store reaches a little further.
constexpr std::size_t text_room = text_block_size + max_sample_line - 1 + sample_line_overrun;

bool write_block(std::FILE* output, const char* text, std::size_t size) {
    return std::fwrite(text, 1, size, output) == size;
}

}  // namespace

DumpResult write_sample_list(std::FILE* output, EventFile& event, const std::string& leading) {
    // Off the stack, so the program runs on the smallest stack; only one listing runs at a time.
    static char text[text_room];
    std::size_t used = 0;
    for (std::size_t taken = 0; taken < leading.size();) {
        const std::size_t part = std::min(leading.size() - taken, text_block_size - used);
        std::memcpy(text + used, leading.data() + taken, part);
        used += part;
        taken += part;
        if (used == text_block_size && taken < leading.size()) {
            if (!write_block(output, text, used)) return {DumpStatus::write_failed, 0};
            used = 0;
        }
    }
    const std::size_t count =
        event.sample_count > 0 ? static_cast<std::size_t>(event.sample_count) : 0;
    std::size_t remaining = count;
    while (remaining > 0) {
        if (used >= text_block_size) {
            if (!write_block(output, text, text_block_size)) {
                return {DumpStatus::write_failed, count - remaining};
            }
            // The line cut at the block's end begins the next block.
            used -= text_block_size;
            std::memcpy(text, text + text_block_size, used);
        }
        // As many lines as end, at their widest, within the room past the block.
        const std::size_t room = (text_block_size + max_sample_line - 1 - used) / max_sample_line;
        const SampleRun run = read_sample_run(event, room < remaining ? room : remaining);
        if (run.count == 0) break;
        char* const end = append_sample_lines(text + used, run.bytes, run.count);
        used = static_cast<std::size_t>(end - text);
        remaining -= run.count;
    }
    const std::size_t listed = count - remaining;
    if (used > 0 && !write_block(output, text, used)) return {DumpStatus::write_failed, listed};
    return {event.read_failed ? DumpStatus::read_failed : DumpStatus::complete, listed};
}

}  // namespace kvo
