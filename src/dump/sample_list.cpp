#include "sample_list.h"

#include "number_format.h"

namespace kvo {
namespace {

// Text is gathered in blocks and handed to the stream in one write each.
constexpr std::size_t text_block_size = 32 * 1024;
constexpr std::size_t max_sample_line = 7;  // "-32768\n"

}  // namespace

void write_sample_list(std::FILE* output, EventFile& event, std::int32_t sample_count) {
    char text[text_block_size];
    char* end = text;
    std::int16_t sample = 0;
    for (std::int32_t i = 0; i < sample_count && read_sample(event, sample); ++i) {
        if (static_cast<std::size_t>(end - text) > text_block_size - max_sample_line) {
            std::fwrite(text, 1, static_cast<std::size_t>(end - text), output);
            end = text;
        }
        end = append_decimal(end, sample);
        *end++ = '\n';
    }
    std::fwrite(text, 1, static_cast<std::size_t>(end - text), output);
}

}  // namespace kvo
