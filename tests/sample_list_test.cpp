#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dump/sample_list.h"
#include "event_builder.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo {
namespace {

std::string listing_of(const eventgen::EventImage& image) {
    testing::ScratchDir dir;
    const std::string path = dir.file("ev.kvo");
    EXPECT_TRUE(eventgen::write_file(path, eventgen::file_bytes(image)));
    std::FILE* input = std::fopen(path.c_str(), "rb");
    EventFile event;
    EXPECT_EQ(Status::ok, open_event_file(input, event));
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(DumpStatus::complete, write_sample_list(out, event).status);
    std::fclose(input);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

TEST(SampleList, ExtremesAsSignedDecimals) {
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    image.data.assign({0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ("32767\n-32768\n-1\n0\n", listing_of(image));
}

TEST(SampleList, ShortBlockWithOddByteListsWhatIsThere) {
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    eventgen::set_samples(image, eventgen::ramp(40, -20));
    image.data.push_back(0x01);
    EXPECT_EQ(testing::sample_lines(eventgen::ramp(40, -20)), listing_of(image));
}

TEST(SampleList, SurplusIsIgnored) {
    eventgen::EventImage image = eventgen::valid_event(3, 100);
    eventgen::set_samples(image, eventgen::ramp(130, 0));
    EXPECT_EQ(testing::sample_lines(eventgen::ramp(100, 0)), listing_of(image));
}

// Every int16 value, through several text and read blocks.
TEST(SampleList, EveryValueAcrossBlocks) {
    eventgen::EventImage image = eventgen::valid_event(3, 65536);
    eventgen::set_samples(image, eventgen::ramp(65536, -32768));
    EXPECT_EQ(testing::sample_lines(eventgen::ramp(65536, -32768)), listing_of(image));
}

// The widest line, "-32768\n", where the text blocks (32 KiB of whole lines) fill up: a block
// exactly full, one line more, several blocks and a few lines; and a run of widest lines that
// begins one byte past a multiple of 7 (after five shorter lines, "-1\n", among the last samples
// of the first read-ahead block) and so ends one byte before the text block's end, where the
// last line's 8-byte store reaches past the block. From a file and from memory.
TEST(SampleList, WidestLinesAcrossTextBlocks) {
    constexpr std::int32_t lines_per_block = 32 * 1024 / 7;
    constexpr std::int32_t samples_per_read = static_cast<std::int32_t>(sample_block_size / 2);
    struct Case {
        std::int32_t count;
        std::int32_t first_short;  // five samples of -1 from here; -1 for none
    };
    const Case cases[] = {
        {lines_per_block - 1, -1},
        {lines_per_block, -1},
        {lines_per_block + 1, -1},
        {2 * lines_per_block, -1},
        {3 * lines_per_block + 2, -1},
        {samples_per_read + lines_per_block, samples_per_read - 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(c.count), std::int16_t{-32768});
        if (c.first_short >= 0) {
            std::fill_n(samples.begin() + c.first_short, 5, std::int16_t{-1});
        }
        eventgen::EventImage image = eventgen::valid_event(3, c.count);
        eventgen::set_samples(image, samples);
        const std::string expected = testing::sample_lines(samples);
        EXPECT_EQ(expected, listing_of(image));

        const std::vector<unsigned char> bytes = eventgen::file_bytes(image);
        EventFile event;
        ASSERT_EQ(Status::ok, open_event_buffer(bytes.data(), bytes.size(), event));
        std::FILE* out = std::tmpfile();
        ASSERT_NE(nullptr, out);
        const DumpResult result = write_sample_list(out, event);
        EXPECT_EQ(DumpStatus::complete, result.status);
        EXPECT_EQ(static_cast<std::size_t>(c.count), result.samples_listed);
        std::string text(expected.size() + 1, '\0');
        std::rewind(out);
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        EXPECT_EQ(expected, text);
    }
}

}  // namespace
}  // namespace kvo
