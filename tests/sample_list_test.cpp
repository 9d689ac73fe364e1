#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dump/sample_list.h"
#include "event_builder.h"
#include "support/param_names.h"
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

// The samples the reader delivers (event_reader_test.cpp's SampleDelivery), one signed decimal a
// line: the int16 extremes, a short block with an odd byte, samples past the count, and every
// int16 value through several text and read blocks.
struct ListingCase {
    const char* name;
    std::int32_t count;
    std::vector<std::int16_t> stored;
    bool odd_byte;
    std::string listed;
};

void PrintTo(const ListingCase& row, std::ostream* os) { *os << row.name; }

class SampleList : public ::testing::TestWithParam<ListingCase> {};

TEST_P(SampleList, ListsEachDeliveredSampleAsASignedDecimal) {
    const ListingCase& row = GetParam();
    eventgen::EventImage image = eventgen::valid_event(3, row.count);
    eventgen::set_samples(image, row.stored);
    if (row.odd_byte) image.data.push_back(0x01);
    EXPECT_EQ(row.listed, listing_of(image));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleList,
    ::testing::Values(
        ListingCase{"extremes", 100, {32767, -32768, -1, 0}, false, "32767\n-32768\n-1\n0\n"},
        ListingCase{"a short block with an odd byte", 100, eventgen::ramp(40, -20), true,
                    testing::sample_lines(eventgen::ramp(40, -20))},
        ListingCase{"samples past the count are left out", 100, eventgen::ramp(130, 0), false,
                    testing::sample_lines(eventgen::ramp(100, 0))},
        ListingCase{"every value across blocks", 65536, eventgen::ramp(65536, -32768), false,
                    testing::sample_lines(eventgen::ramp(65536, -32768))}),
    testing::row_name<ListingCase>);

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
