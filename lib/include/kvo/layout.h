// The KVO event file's byte layout, its field readers and the bounds of a valid header.
//
// An event file is a 7-byte prefix, a 200-byte header and then the 16-bit samples. Every
// multi-byte number is little-endian. The records below hold the bytes exactly as read; fields
// are taken from them by offset through the layout tables, never by overlaying a struct, so the
// reader gives the same answers on any host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvo/status.h>

namespace kvo {

constexpr std::size_t prefix_size = 7;
constexpr std::size_t header_size = 200;
constexpr std::size_t first_sample_offset = prefix_size + header_size;  // 207
constexpr std::size_t sample_size = 2;

struct FilePrefix {
    std::array<unsigned char, prefix_size> bytes{};
};

struct EventHeader {
    std::array<unsigned char, header_size> bytes{};
};

// Field descriptors: the type says how the bytes at `offset` are encoded.
struct ByteField { std::size_t offset; };          // one byte, taken as stored
struct SignedByteField { std::size_t offset; };    // one two's-complement byte
struct Int16Field { std::size_t offset; };
struct Uint16Field { std::size_t offset; };
struct Int32Field { std::size_t offset; };
struct CoordinatePairField { std::size_t offset; };  // int16 whole degrees, int16 thousandths
struct WordTextField { std::size_t offset; std::size_t chars; };    // one character per 16-bit word
struct SwappedTextField { std::size_t offset; std::size_t bytes; }; // byte pairs stored swapped

// The prefix layout (offsets from the start of the file).
namespace prefix_field {
constexpr ByteField marker{0};
constexpr Int32Field long_sample_count{1};
}  // namespace prefix_field

constexpr unsigned char prefix_marker = 0xFD;

// The header layout (offsets from the start of the header, i.e. file offset minus 7).
// Fields marked "v3" exist only in a version 3 header; in version 2 the bytes from 80 on are
// the comment.
namespace header_field {
constexpr Int16Field header_version{0};
constexpr Int16Field start_year{2};
constexpr Int16Field start_month{4};
constexpr Int16Field start_day{6};
constexpr Int16Field start_hour{8};
constexpr Int16Field start_minute{10};
constexpr Int16Field start_second{12};
constexpr Int16Field start_tenths{14};
constexpr Int16Field end_hour{16};
constexpr Int16Field end_minute{18};
constexpr Int16Field end_second{20};
constexpr Int16Field end_tenths{22};
constexpr Uint16Field short_sample_count{24};
constexpr Int16Field ad_base{26};
constexpr Int16Field data_minimum{28};
constexpr Int16Field data_maximum{30};
constexpr ByteField sensor_orientation{32};
constexpr CoordinatePairField sensor_latitude{34};
constexpr CoordinatePairField sensor_longitude{38};
constexpr Int16Field event_time_flag{42};           // v3
constexpr Int16Field event_minute{44};              // v3
constexpr Int16Field event_second{46};              // v3
constexpr Int16Field event_tenths{48};              // v3
constexpr WordTextField sensor_location{50, 15};
constexpr WordTextField comment_v2{80, 60};         // v2 only
constexpr Int16Field ad_bits{88};                   // v3
constexpr ByteField event_time_kind{94};            // v3
constexpr SignedByteField event_hour{95};           // v3
constexpr SwappedTextField magnitude_type{100, 4};  // v3
constexpr Int16Field magnitude_tenths{104};         // v3
constexpr Int16Field depth_tenths{106};             // v3
constexpr CoordinatePairField event_latitude{108};  // v3
constexpr CoordinatePairField event_longitude{112}; // v3
constexpr SwappedTextField comment_v3{140, 60};     // v3
}  // namespace header_field

static_assert(header_field::sensor_location.offset + 2 * header_field::sensor_location.chars <= 80);
static_assert(header_field::comment_v2.offset + 2 * header_field::comment_v2.chars == header_size);
static_assert(header_field::comment_v3.offset + header_field::comment_v3.bytes == header_size);

constexpr std::int16_t no_event_time = -1;        // event_time_flag value: no event time given
constexpr unsigned char event_time_kind_shown = 'U';
constexpr std::uint16_t long_count_follows = 0xFFFF;  // short_sample_count value
// short_sample_count holds the count plus this bias; stored values below it give a negative count.
constexpr std::int32_t short_count_bias = 100;

struct CoordinatePair {
    std::int16_t whole;
    std::int16_t thousandths;
};

// The two little-endian loaders that every field and sample is read with.
inline std::uint16_t load_le16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t load_le32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(load_le16(bytes)) |
           (static_cast<std::uint32_t>(load_le16(bytes + 2)) << 16);
}

// A stored sample: a little-endian int16.
inline std::int16_t int16_from_le(const unsigned char* bytes) {
    return static_cast<std::int16_t>(load_le16(bytes));
}

// Little-endian field readers over the raw bytes.
std::uint8_t field_value(const FilePrefix& prefix, ByteField field);
std::int32_t field_value(const FilePrefix& prefix, Int32Field field);
std::uint8_t field_value(const EventHeader& header, ByteField field);
std::int8_t field_value(const EventHeader& header, SignedByteField field);
std::int16_t field_value(const EventHeader& header, Int16Field field);
std::uint16_t field_value(const EventHeader& header, Uint16Field field);
CoordinatePair field_value(const EventHeader& header, CoordinatePairField field);

// True for a version 3 header (a validated header holds 2 or 3).
bool is_version3(const EventHeader& header);

// The range checks of a valid header, applied in this order after the marker and the version.
// Bounds are inclusive and compare the fields as int16; the times have upper bounds only, so
// negative values pass, and the tenths are not checked.
struct FieldBounds {
    Int16Field field;
    std::int16_t low;
    std::int16_t high;
    Status failure;
};

constexpr FieldBounds header_field_bounds[] = {
    {header_field::start_year, 1960, 2010, Status::start_year_out_of_range},
    {header_field::start_month, 1, 12, Status::start_month_out_of_range},
    {header_field::start_day, 1, 31, Status::start_day_out_of_range},
    {header_field::start_hour, INT16_MIN, 24, Status::start_hour_out_of_range},
    {header_field::start_minute, INT16_MIN, 60, Status::start_minute_out_of_range},
    {header_field::start_second, INT16_MIN, 60, Status::start_second_out_of_range},
    {header_field::end_hour, INT16_MIN, 24, Status::end_hour_out_of_range},
    {header_field::end_minute, INT16_MIN, 60, Status::end_minute_out_of_range},
    {header_field::end_second, INT16_MIN, 60, Status::end_second_out_of_range},
};

// The last check, on the count worked out from the short or the long field:
// Status::sample_count_out_of_range outside these bounds (inclusive).
constexpr std::int32_t minimum_sample_count = 100;
constexpr std::int32_t maximum_sample_count = 250000;

}  // namespace kvo
