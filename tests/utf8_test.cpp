#include <gtest/gtest.h>

#include <string>

#include "host/utf8.h"

namespace kvo {
namespace {

// Names as Windows hands them over, and the UTF-8 the program carries them in; each row also
// comes back to the same UTF-16 units, so that a file is reopened by the name it was given.
TEST(Utf8, CarriesUtf16NamesWithoutLoss) {
    const struct { const char* name; std::u16string utf16; std::string utf8; } cases[] = {
        {"ASCII", u"ev1.kvo", "ev1.kvo"},
        {"two-byte", u"\u0141od\u017A.txt", "\xC5\x81od\xC5\xBA.txt"},            // Łodź
        {"three-byte", u"\u20AC\uFFFD", "\xE2\x82\xAC\xEF\xBF\xBD"},
        {"surrogate pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},                  // U+1F600
        {"last code point", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},                 // U+10FFFF
        {"lone high surrogate", u"a\xD800" "b", "a\xED\xA0\x80" "b"},
        {"lone low surrogate", u"\xDC00", "\xED\xB0\x80"},
        {"high surrogate at the end", u"x\xDBFF", "x\xED\xAF\xBF"},
        {"pair in reverse order", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
        {"empty", u"", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.utf8, utf8_from_utf16(row.utf16)) << row.name;
        EXPECT_EQ(row.utf16, utf16_from_utf8(row.utf8)) << row.name;
    }
}

// Bytes that begin no valid sequence become U+FFFD one byte at a time; what follows them is
// read afresh.
TEST(Utf8, ReplacesEachByteThatStartsNoValidSequence) {
    const struct { const char* name; std::string utf8; std::u16string utf16; } cases[] = {
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"cut two-byte sequence at the end", "a\xC5", u"a\uFFFD"},
        {"lead byte before ASCII", "\xE2\x82z", u"\uFFFD\uFFFDz"},
        {"overlong two-byte", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead byte F5", "\xF5", u"\uFFFD"},
    };
    for (const auto& row : cases) EXPECT_EQ(row.utf16, utf16_from_utf8(row.utf8)) << row.name;
}

}  // namespace
}  // namespace kvo
