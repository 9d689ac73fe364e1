// Decodes the header's packed texts, coordinates and times.
#include "header_decoders.h"

#include "header_times.h"

namespace kvo {
namespace {

// Cuts before it trims: blanks that stood ahead of the zero become trailing only once the rest is
// gone, so "AB  ", a zero and leftover bytes give "AB". Without a zero the whole field is the
// text.
std::string terminated_text(std::string text) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    trim_trailing_blanks(text);
    return text;
}

}  // namespace

void trim_trailing_blanks(std::string& text) {
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
}

std::string decode_word_text(const unsigned char* field, std::size_t char_count) {
    std::string text(char_count, '\0');
    for (std::size_t i = 0; i < char_count; ++i) {
        // The odd bytes are dropped unread, so the field must span 2 * char_count bytes.
        text[i] = static_cast<char>(field[2 * i]);
    }
    return terminated_text(std::move(text));
}

std::string decode_swapped_text(const unsigned char* field, std::size_t byte_count) {
    std::string text(byte_count, '\0');
    // The test on k + 1 keeps both reads inside the field. Stored "BADC" becomes "ABCD".
    for (std::size_t k = 0; k + 1 < byte_count; k += 2) {
        text[k] = static_cast<char>(field[k + 1]);
        text[k + 1] = static_cast<char>(field[k]);
    }
    return terminated_text(std::move(text));
}

std::string decode_text(const EventHeader& header, WordTextField field) {
    return decode_word_text(header.bytes.data() + field.offset, field.chars);
}

std::string decode_text(const EventHeader& header, SwappedTextField field) {
    return decode_swapped_text(header.bytes.data() + field.offset, field.bytes);
}

double coordinate_to_degrees(std::int16_t whole, std::int16_t thousandths) {
    std::int32_t fraction = thousandths;
    // The thousandths take the sign of a negative whole part: -12 and 500 give -12.5, not -11.5.
    // Thousandths already negative stay as they are, so -12 and -500 give -12.5 too.
    if (whole < 0 && fraction > 0) fraction = -fraction;
    // A multiplication by the double nearest 0.001, then an addition, each rounded on its own.
    const double scaled = static_cast<double>(fraction) * 0.001;
    return scaled + static_cast<double>(whole);
}

double coordinate_to_degrees(CoordinatePair pair) {
    return coordinate_to_degrees(pair.whole, pair.thousandths);
}

std::int32_t duration_tenths(const EventHeader& header) {
    using namespace header_field;
    const ClockTime start{field_value(header, start_hour), field_value(header, start_minute),
                          field_value(header, start_second), field_value(header, start_tenths)};
    ClockTime end{field_value(header, end_hour), field_value(header, end_minute),
                  field_value(header, end_second), field_value(header, end_tenths)};
    // From 23:59:50.0 to 00:00:10.0 the end hour becomes 24, and 864100 - 863900 gives 200 tenths.
    // An earlier minute within the same hour adds no day, so that span stays negative.
    if (ends_next_day(start, end)) end.hour += 24;
    return tenths_of_day(end) - tenths_of_day(start);
}

std::int32_t duration_seconds(const EventHeader& header) {
    return duration_tenths(header) / 10;  // whole seconds, toward zero
}

std::optional<double> sample_rate(const EventHeader& header, std::int32_t sample_count) {
    const std::int32_t seconds = duration_seconds(header);
    // Guards the division. Spans under one second land here as well, since 9 tenths divided by 10
    // truncate to 0.
    if (seconds == 0) return std::nullopt;
    return static_cast<double>(sample_count) / static_cast<double>(seconds);
}

}  // namespace kvo
