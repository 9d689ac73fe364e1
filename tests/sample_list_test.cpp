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

}  // namespace
}  // namespace kvo
