#include "sample_list.h"

#include "number_format.h"

namespace kvo {
namespace {

// Text is gathered in blocks and handed to the stream in one write each.
constexpr std::size_t text_block_size = 32 * 1024;

}  // namespace

void write_sample_list(std::FILE* output, EventFile& event, std::int32_t sample_count) {
    char text[text_block_size + sample_line_overrun];
    std::size_t used = 0;
    std::size_t remaining = sample_count > 0 ? static_cast<std::size_t>(sample_count) : 0;
    while (remaining > 0) {
        std::size_t room = (text_block_size - used) / max_sample_line;
        if (room == 0) {
            std::fwrite(text, 1, used, output);
            used = 0;
            room = text_block_size / max_sample_line;
        }
        const SampleRun run = read_sample_run(event, room < remaining ? room : remaining);
        if (run.count == 0) break;
        used = static_cast<std::size_t>(append_sample_lines(text + used, run.bytes, run.count) - text);
        remaining -= run.count;
    }
    if (used > 0) std::fwrite(text, 1, used, output);
}

}  // namespace kvo
