// Little-endian field access over the raw prefix and header bytes.
#include <kvo/layout.h>

namespace kvo {

// The field's type selects the overload, and with it the width and sign. The offset is used
// unchecked, so it must lie within the bytes.
std::uint8_t field_value(const FilePrefix& prefix, ByteField field) {
    return prefix.bytes[field.offset];
}

std::int32_t field_value(const FilePrefix& prefix, Int32Field field) {
    return static_cast<std::int32_t>(load_le32(prefix.bytes.data() + field.offset));
}

std::uint8_t field_value(const EventHeader& header, ByteField field) {
    return header.bytes[field.offset];
}

std::int8_t field_value(const EventHeader& header, SignedByteField field) {
    // The cast gives the stored byte its sign: 0xFF reads as -1.
    return static_cast<std::int8_t>(header.bytes[field.offset]);
}

std::int16_t field_value(const EventHeader& header, Int16Field field) {
    return static_cast<std::int16_t>(load_le16(header.bytes.data() + field.offset));
}

std::uint16_t field_value(const EventHeader& header, Uint16Field field) {
    return load_le16(header.bytes.data() + field.offset);
}

CoordinatePair field_value(const EventHeader& header, CoordinatePairField field) {
    // The whole degrees come first and the thousandths in the two bytes after them, each signed on
    // its own.
    return {field_value(header, Int16Field{field.offset}),
            field_value(header, Int16Field{field.offset + 2})};
}

bool is_version3(const EventHeader& header) {
    // Any version above 2 passes here; check_event_header admits only 2 and 3.
    return field_value(header, header_field::header_version) > 2;
}

}  // namespace kvo
