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

// The text that write_sample_list writes of `event` after `leading`, into a temporary file.
std::string listed_text(EventFile& event, const std::string& leading, DumpResult& result) {
    std::FILE* out = std::tmpfile();
    EXPECT_NE(nullptr, out);
    if (out == nullptr) return {};
    result = write_sample_list(out, event, leading);
    std::string text;
    std::rewind(out);
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

// The widest line, "-32768\n", where the text blocks (32 KiB each, a line cut at a block's end
// going on in the next) fill up: a block less one byte, one line more (across the end by six
// bytes), exactly a block (with five shorter lines, "-1\n"), several blocks and a few lines; a
// run of widest lines that begins one byte past a multiple of 7 (after five "-1\n" among the
// last samples of the first read-ahead block), where a line's 8-byte store reaches furthest
// past the block; and the report's place, a leading text that fills a block but one byte or
// runs past it. From a file and from memory.
TEST(SampleList, WidestLinesAcrossTextBlocks) {
    constexpr std::int32_t lines_per_block = 32 * 1024 / 7;
    constexpr std::int32_t samples_per_read = static_cast<std::int32_t>(sample_block_size / 2);
    struct Case {
        std::int32_t count;
        std::int32_t first_short;  // five samples of -1 from here; -1 for none
        std::size_t leading;       // bytes of text before the listing
    };
    const Case cases[] = {
        {lines_per_block - 1, -1, 0},
        {lines_per_block, -1, 0},
        {lines_per_block + 1, -1, 0},
        {lines_per_block + 3, 0, 0},  // 32768 bytes
        {2 * lines_per_block, -1, 0},
        {3 * lines_per_block + 2, -1, 0},
        {samples_per_read + lines_per_block, samples_per_read - 100, 0},
        {lines_per_block + 1, -1, 32 * 1024 - 1},
        {2 * lines_per_block, -1, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " samples after " + std::to_string(c.leading) +
                     " bytes");
        std::vector<std::int16_t> samples(static_cast<std::size_t>(c.count), std::int16_t{-32768});
        if (c.first_short >= 0) {
            std::fill_n(samples.begin() + c.first_short, 5, std::int16_t{-1});
        }
        eventgen::EventImage image = eventgen::valid_event(3, c.count);
        eventgen::set_samples(image, samples);
        std::string leading;
        while (leading.size() < c.leading) leading += "Line " + std::to_string(leading.size()) + "\n";
        leading.resize(c.leading);
        const std::string expected = leading + testing::sample_lines(samples);
        const std::vector<unsigned char> bytes = eventgen::file_bytes(image);

        testing::ScratchDir dir;
        ASSERT_TRUE(eventgen::write_file(dir.file("ev.kvo"), bytes));
        std::FILE* input = std::fopen(dir.file("ev.kvo").c_str(), "rb");
        ASSERT_NE(nullptr, input);
        EventFile from_file;
        ASSERT_EQ(Status::ok, open_event_file(input, from_file));
        DumpResult result{};
        EXPECT_EQ(expected, listed_text(from_file, leading, result));
        std::fclose(input);
        EXPECT_EQ(DumpStatus::complete, result.status);

        EventFile from_memory;
        ASSERT_EQ(Status::ok, open_event_buffer(bytes.data(), bytes.size(), from_memory));
        EXPECT_EQ(expected, listed_text(from_memory, leading, result));
        EXPECT_EQ(DumpStatus::complete, result.status);
        EXPECT_EQ(static_cast<std::size_t>(c.count), result.samples_listed);
    }
}

}  // namespace
}  // namespace kvo
