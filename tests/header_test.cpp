#include <gtest/gtest.h>

#include <set>
#include <string>

#include <kvo/header.h>
#include <kvo/reader.h>

#include "test_files.h"

namespace kvo {
namespace {

Header decoded(const eventgen::EventImage& image) {
    const HeaderCheck check = check_event_header(image.prefix, image.header);
    EXPECT_EQ(Status::ok, check.status);
    return decode_header(image.prefix, image.header, check.sample_count);
}

void expect_clock(const ClockTime& time, std::int32_t hour, std::int32_t minute,
                  std::int32_t second, std::int32_t tenths) {
    EXPECT_EQ(hour, time.hour);
    EXPECT_EQ(minute, time.minute);
    EXPECT_EQ(second, time.second);
    EXPECT_EQ(tenths, time.tenths);
}

// The values behind the report lines of testing::full_v3_report.
TEST(DecodeHeader, TypedFieldsOfAFullVersion3Header) {
    const Header header = decoded(testing::full_v3_event());
    EXPECT_EQ(3, header.version);
    EXPECT_EQ(1999, header.start_date.year);
    EXPECT_EQ(12, header.start_date.month);
    EXPECT_EQ(31, header.start_date.day);
    expect_clock(header.start_time, 23, 59, 50, 5);
    expect_clock(header.end_time, 0, 0, 10, 7);  // as stored, not wrapped past midnight
    EXPECT_EQ(100, header.sample_count);
    EXPECT_EQ(20, header.duration_seconds);
    EXPECT_EQ(std::optional<double>(5.0), header.sampling_rate);
    EXPECT_EQ("Aftershock, clear P onset", header.comment);
    EXPECT_EQ(2048, header.ad_base);
    EXPECT_EQ(std::optional<std::int16_t>(12), header.ad_bits);
    EXPECT_EQ(-50, header.data_minimum);
    EXPECT_EQ(49, header.data_maximum);
    EXPECT_EQ("Station 7", header.sensor_location);
    EXPECT_EQ(37.456, header.sensor_latitude);
    EXPECT_EQ(-122.25, header.sensor_longitude);
    EXPECT_EQ('N', header.sensor_orientation);
    EXPECT_EQ(std::optional<double>(-0.5), header.event_latitude);
    EXPECT_EQ(std::optional<double>(36.544), header.event_longitude);
    ASSERT_TRUE(header.event_time.has_value());
    expect_clock(*header.event_time, 23, 59, 55, 2);
    EXPECT_EQ("Mw", header.magnitude_type);
    EXPECT_EQ(std::optional<std::int16_t>(45), header.magnitude_tenths);
    EXPECT_EQ(std::optional<std::int16_t>(120), header.depth_tenths);
}

// A version 2 header has none of the version 3 values, whatever its bytes there hold.
TEST(DecodeHeader, Version2HasNoVersion3Values) {
    eventgen::EventImage image = testing::plain_v2_event();
    const Header header = decoded(image);
    EXPECT_EQ(2, header.version);
    EXPECT_EQ("Old recorder, version 2", header.comment);
    EXPECT_EQ(8, header.duration_seconds);
    EXPECT_FALSE(header.ad_bits.has_value());
    EXPECT_FALSE(header.event_latitude.has_value());
    EXPECT_FALSE(header.event_longitude.has_value());
    EXPECT_FALSE(header.event_time.has_value());
    EXPECT_EQ("", header.magnitude_type);
    EXPECT_FALSE(header.magnitude_tenths.has_value());
    EXPECT_FALSE(header.depth_tenths.has_value());
}

// The event hour is a signed byte; a duration under a second has no rate.
TEST(DecodeHeader, SignedEventHourAndNoRateUnderASecond) {
    eventgen::EventImage image = testing::full_v3_event();
    eventgen::put(image, header_field::event_hour, std::int8_t{-1});
    eventgen::put(image, header_field::end_hour, 23);
    eventgen::put(image, header_field::end_minute, 59);
    eventgen::put(image, header_field::end_second, 51);
    eventgen::put(image, header_field::end_tenths, 4);
    const Header header = decoded(image);
    ASSERT_TRUE(header.event_time.has_value());
    EXPECT_EQ(-1, header.event_time->hour);
    EXPECT_EQ(0, header.duration_seconds);
    EXPECT_FALSE(header.sampling_rate.has_value());
}

TEST(StatusText, EveryStatusHasItsOwnSentence) {
    std::set<std::string> texts;
    const int last = static_cast<int>(Status::read_error);
    for (int value = 0; value <= last; ++value) {
        const std::string text = status_text(static_cast<Status>(value));
        EXPECT_FALSE(text.empty()) << value;
        EXPECT_EQ('.', text.back()) << value;
        EXPECT_TRUE(texts.insert(text).second) << "repeated: " << text;
    }
    EXPECT_NE(nullptr, status_text(static_cast<Status>(last + 1)));
}

}  // namespace
}  // namespace kvo
