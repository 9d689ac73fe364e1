// Decides whether a prefix and header make a valid event file, and works out the sample count.
#include <kvo/reader.h>

namespace kvo {
namespace {

std::int32_t stored_sample_count(const FilePrefix& prefix, const EventHeader& header) {
    const std::uint16_t short_count = field_value(header, header_field::short_sample_count);
    // This value is a signal, not a count, so it is tested before the bias is taken off; the count
    // then comes from the prefix.
    if (short_count == long_count_follows) {
        return field_value(prefix, prefix_field::long_sample_count);
    }
    return static_cast<std::int32_t>(short_count) - short_count_bias;
}

}  // namespace

// The first failed check decides the status, and every failure carries a count of 0.
HeaderCheck check_event_header(const FilePrefix& prefix, const EventHeader& header) {
    if (field_value(prefix, prefix_field::marker) != prefix_marker) {
        return {Status::wrong_marker, 0};
    }
    const std::int16_t version = field_value(header, header_field::header_version);
    if (version != 2 && version != 3) return {Status::unknown_version, 0};
    // Both bounds are inclusive. When several fields are out of range, the order of the table
    // decides which failure is reported.
    for (const FieldBounds& bounds : header_field_bounds) {
        const std::int16_t value = field_value(header, bounds.field);
        if (value < bounds.low || value > bounds.high) return {bounds.failure, 0};
    }
    const std::int32_t count = stored_sample_count(prefix, header);
    // The long count is a raw 32-bit value, so it can be negative or huge until this test.
    if (count < minimum_sample_count || count > maximum_sample_count) {
        return {Status::sample_count_out_of_range, 0};
    }
    return {Status::ok, count};
}

}  // namespace kvo
