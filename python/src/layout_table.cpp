/*
 * Publishes the library's field descriptors to Python as a dict from a field's name to a tuple of
 * encoding, file offset and size in bytes. The type of a descriptor selects an entry overload,
 * which fixes the encoding's name and the size, while the base passed beside it turns the
 * descriptor's own offset into a file offset. The resulting LayoutEntry goes through the add
 * lambda into the dict, which is set on the module once it is filled.
 */
#include "layout_table.h"

#include <cstddef>

#include <kvo/layout.h>

namespace py = pybind11;

namespace kvo::python {
namespace {

// A field as the tests' builder writes it: its encoding, where it starts in the file (a header
// field's offset is counted from the header, which follows the prefix) and its bytes.
struct LayoutEntry {
    // Points at a string literal of the entry overloads, so it needs no owner.
    const char* kind;
    std::size_t offset;
    std::size_t size;
};

// Added to a header field's own offset: one at header offset 4 is listed at prefix_size + 4.
constexpr std::size_t in_header = prefix_size;

LayoutEntry entry(ByteField field, std::size_t base) { return {"byte", base + field.offset, 1}; }
LayoutEntry entry(SignedByteField field, std::size_t base) {
    return {"int8", base + field.offset, 1};
}
LayoutEntry entry(Int16Field field, std::size_t base) { return {"int16", base + field.offset, 2}; }
LayoutEntry entry(Uint16Field field, std::size_t base) {
    return {"uint16", base + field.offset, 2};
}
LayoutEntry entry(Int32Field field, std::size_t base) { return {"int32", base + field.offset, 4}; }
LayoutEntry entry(CoordinatePairField field, std::size_t base) {
    return {"coordinates", base + field.offset, 4};
}
// Sized in characters, with two bytes of the file to each: a field of 10 chars is listed with size
// 20. The swapped text below already counts bytes and is listed as it stands.
LayoutEntry entry(WordTextField field, std::size_t base) {
    return {"word_text", base + field.offset, 2 * field.chars};
}
LayoutEntry entry(SwappedTextField field, std::size_t base) {
    return {"swapped_text", base + field.offset, field.bytes};
}

}  // namespace

void bind_layout_table(py::module_& module) {
    py::dict layout;
    // Captures layout by reference, so each call fills the one dict; a name given twice would
    // replace its first entry without an error.
    const auto add = [&layout](const char* name, const LayoutEntry& field) {
        layout[name] = py::make_tuple(field.kind, field.offset, field.size);
    };
    add("marker", entry(prefix_field::marker, 0));
    add("long_sample_count", entry(prefix_field::long_sample_count, 0));
    using namespace header_field;
    // The unqualified names from here on are header_field's descriptors, and each needs in_header
    // as its base; with 0 the offset would fall short by prefix_size.
    add("header_version", entry(header_version, in_header));
    add("start_year", entry(start_year, in_header));
    add("start_month", entry(start_month, in_header));
    add("start_day", entry(start_day, in_header));
    add("start_hour", entry(start_hour, in_header));
    add("start_minute", entry(start_minute, in_header));
    add("start_second", entry(start_second, in_header));
    add("start_tenths", entry(start_tenths, in_header));
    add("end_hour", entry(end_hour, in_header));
    add("end_minute", entry(end_minute, in_header));
    add("end_second", entry(end_second, in_header));
    add("end_tenths", entry(end_tenths, in_header));
    add("short_sample_count", entry(short_sample_count, in_header));
    add("ad_base", entry(ad_base, in_header));
    add("data_minimum", entry(data_minimum, in_header));
    add("data_maximum", entry(data_maximum, in_header));
    add("sensor_orientation", entry(sensor_orientation, in_header));
    add("sensor_latitude", entry(sensor_latitude, in_header));
    add("sensor_longitude", entry(sensor_longitude, in_header));
    add("event_time_flag", entry(event_time_flag, in_header));
    add("event_minute", entry(event_minute, in_header));
    add("event_second", entry(event_second, in_header));
    add("event_tenths", entry(event_tenths, in_header));
    add("sensor_location", entry(sensor_location, in_header));
    add("comment_v2", entry(comment_v2, in_header));
    add("ad_bits", entry(ad_bits, in_header));
    add("event_time_kind", entry(event_time_kind, in_header));
    add("event_hour", entry(event_hour, in_header));
    add("magnitude_type", entry(magnitude_type, in_header));
    add("magnitude_tenths", entry(magnitude_tenths, in_header));
    add("depth_tenths", entry(depth_tenths, in_header));
    add("event_latitude", entry(event_latitude, in_header));
    add("event_longitude", entry(event_longitude, in_header));
    add("comment_v3", entry(comment_v3, in_header));
    module.attr("layout") = layout;
}

}  // namespace kvo::python
