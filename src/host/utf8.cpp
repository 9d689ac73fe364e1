/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, each direction pairing a
 * decoding step with an appending helper. Neither direction reports failure: malformed UTF-8
 * becomes U+FFFD, while a surrogate without its partner passes through both ways, as three bytes
 * on the UTF-8 side. No state is kept between calls.
 */
#include "host/utf8.h"

#include <cstddef>

namespace kvo {
namespace {

bool high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The lead byte's high bits give the sequence length and each later byte carries six bits: U+00E9
// becomes C3 A9. Expects `code` to be at most 0x10FFFF.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        // Twenty bits remain, ten for each half: 0x1F600 leaves 0xF600, which gives D83D and DE00.
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

// The code point of the sequence at `text[i]`, which takes `length` bytes; 0xFFFFFFFF when no
// valid sequence starts there (a stray continuation byte, a cut or overlong sequence, a value
// past U+10FFFF).
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    constexpr char32_t invalid = 0xFFFFFFFF;
    char32_t code = 0;
    // The smallest value that needs this many bytes: E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    char32_t least = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        return invalid;
    }
    // Callers pass `i` below the size, so the subtraction cannot wrap, and the loop then stays
    // within the text.
    if (text.size() - i < length) return invalid;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return invalid;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    return code < least || code > 0x10FFFF ? invalid : code;
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = static_cast<char32_t>(text[i]);
        // Zero is no low surrogate, so a high one at the very end stays single.
        const char32_t next = i + 1 < text.size() ? static_cast<char32_t>(text[i + 1]) : 0;
        if (high_surrogate(code) && low_surrogate(next)) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        append_utf8(out, code);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t code = decode_at(text, i, length);
        if (code == 0xFFFFFFFF) {
            out += u'\xFFFD';
            // Step one byte, not `length`, which may already hold the failed sequence's size: E2
            // 82 41 yields two U+FFFD and then `A`.
            ++i;
        } else {
            append_utf16(out, code);
            i += length;
        }
    }
    return out;
}

}  // namespace kvo
