// Little-endian field access over the raw prefix and header bytes.
#include "event_file.h"

namespace kvo {
namespace {

// Assembles the value by shifts, so neither the host's byte order nor the alignment of the offset
// matters: bytes 01 02 00 00 give 1 + 512 = 513. The caller keeps offset + 3 inside the array.
std::uint32_t uint32_at(const unsigned char* bytes, std::size_t offset) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // overflow at << 24.
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

}  // namespace

std::uint8_t field_value(const FilePrefix& prefix, ByteField field) {
    return prefix.bytes[field.offset];
}

std::int32_t field_value(const FilePrefix& prefix, Int32Field field) {
    return static_cast<std::int32_t>(uint32_at(prefix.bytes.data(), field.offset));
}

std::uint8_t field_value(const EventHeader& header, ByteField field) {
    return header.bytes[field.offset];
}

std::int8_t field_value(const EventHeader& header, SignedByteField field) {
    // The top bit becomes the sign: 0xFF reads as -1.
    return static_cast<std::int8_t>(header.bytes[field.offset]);
}

std::int16_t field_value(const EventHeader& header, Int16Field field) {
    return int16_from_le(header.bytes.data() + field.offset);
}

std::uint16_t field_value(const EventHeader& header, Uint16Field field) {
    return static_cast<std::uint16_t>(header.bytes[field.offset] |
                                      (header.bytes[field.offset + 1] << 8));
}

// Takes four consecutive bytes, the second value starting two bytes after the first.
CoordinatePair field_value(const EventHeader& header, CoordinatePairField field) {
    return {field_value(header, Int16Field{field.offset}),
            field_value(header, Int16Field{field.offset + 2})};
}

bool is_version3(const EventHeader& header) {
    // Versions above 3 pass too.
    return field_value(header, header_field::header_version) > 2;
}

}  // namespace kvo
