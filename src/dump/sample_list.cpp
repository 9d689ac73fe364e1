#include "sample_list.h"

#include "number_format.h"

namespace kvo {
namespace {

// Text is gathered in blocks and handed to the stream in one write each.
constexpr std::size_t text_block_size = 32 * 1024;

bool write_block(std::FILE* output, const char* text, std::size_t size) {
    return std::fwrite(text, 1, size, output) == size;
}

}  // namespace

DumpResult write_sample_list(std::FILE* output, EventFile& event) {
    // Off the stack, so the program runs on the smallest stack; only one listing runs at a time.
    static char text[text_block_size + sample_line_overrun];
    std::size_t used = 0;
    const std::size_t count =
        event.sample_count > 0 ? static_cast<std::size_t>(event.sample_count) : 0;
    std::size_t remaining = count;
    while (remaining > 0) {
        std::size_t room = (text_block_size - used) / max_sample_line;
        if (room == 0) {
            if (!write_block(output, text, used)) {
                return {DumpStatus::write_failed, count - remaining};
            }
            used = 0;
            room = text_block_size / max_sample_line;
        }
        const SampleRun run = read_sample_run(event, room < remaining ? room : remaining);
        if (run.count == 0) break;
        used = static_cast<std::size_t>(append_sample_lines(text + used, run.bytes, run.count) - text);
        remaining -= run.count;
    }
    const std::size_t listed = count - remaining;
    if (used > 0 && !write_block(output, text, used)) return {DumpStatus::write_failed, listed};
    return {event.read_failed ? DumpStatus::read_failed : DumpStatus::complete, listed};
}

}  // namespace kvo
