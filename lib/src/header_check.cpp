// Decides whether a prefix and header make a valid event file, and works out the sample count.
#include <kvo/layout.h>

namespace kvo {
namespace {

bool in_range(std::int32_t value, std::int32_t low, std::int32_t high) {
    return low <= value && value <= high;
}

std::int32_t stored_sample_count(const FilePrefix& prefix, const EventHeader& header) {
    const std::uint16_t short_count = field_value(header, header_field::short_sample_count);
    if (short_count == long_count_follows) {
        return field_value(prefix, prefix_field::long_sample_count);
    }
    // The short count is stored 100 too high; values below 100 give a negative count.
    return static_cast<std::int32_t>(short_count) - 100;
}

}  // namespace

HeaderCheck check_event_header(const FilePrefix& prefix, const EventHeader& header) {
    using namespace header_field;
    const HeaderCheck invalid{false, 0};
    if (field_value(prefix, prefix_field::marker) != prefix_marker) return invalid;
    const std::int16_t version = field_value(header, header_version);
    if (version != 2 && version != 3) return invalid;
    if (!in_range(field_value(header, start_year), 1960, 2010)) return invalid;
    if (!in_range(field_value(header, start_month), 1, 12)) return invalid;
    if (!in_range(field_value(header, start_day), 1, 31)) return invalid;
    // Times have upper bounds only (24 and 60 inclusive); negative values pass.
    if (field_value(header, start_hour) > 24) return invalid;
    if (field_value(header, start_minute) > 60) return invalid;
    if (field_value(header, start_second) > 60) return invalid;
    if (field_value(header, end_hour) > 24) return invalid;
    if (field_value(header, end_minute) > 60) return invalid;
    if (field_value(header, end_second) > 60) return invalid;
    const std::int32_t count = stored_sample_count(prefix, header);
    if (!in_range(count, minimum_sample_count, maximum_sample_count)) return invalid;
    return {true, count};
}

}  // namespace kvo
