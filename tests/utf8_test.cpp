#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
        // The boundaries between the sequence lengths, and around the surrogates.
        {"last one-byte, first two-byte", u"\x7F\x80", "\x7F\xC2\x80"},
        {"last two-byte, first three-byte", u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {"just below and above the surrogates", u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80"},
        {"last three-byte, first four-byte", u"\uFFFF\xD800\xDC00",
         "\xEF\xBF\xBF\xF0\x90\x80\x80"},
        {"high surrogate before a letter", u"\xD800" "A", "\xED\xA0\x80" "A"},
        {"letter before a low surrogate", u"a\xDC00", "a\xED\xB0\x80"},
        {"high surrogate before a pair", u"\xDBFF\xD800\xDC00",
         "\xED\xAF\xBF\xF0\x90\x80\x80"},
        {"last low surrogate after a high one", u"\xD800\xDFFF", "\xF0\x90\x8F\xBF"},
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
        {"lead byte C1, overlong", "\xC1\xBF", u"\uFFFD\uFFFD"},
        {"overlong four-byte U+FFFF", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut three-byte sequence at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"cut four-byte sequence at the end", "\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
        {"a lead byte where a continuation belongs", "\xC5\xC5\x81", u"\uFFFD\u0141"},
        {"a byte past the continuations ends a sequence", "\xF4\x8F\xBF\xC0z",
         u"\uFFFD\uFFFD\uFFFD\uFFFDz"},
        // Only F0 to F4 begin four bytes: a byte past them, or a continuation byte, before
        // three continuation bytes would make a code point below U+10FFFF.
        {"lead byte F9 before three continuations", "\xF9\x80\x80\x80",
         u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a continuation byte before three more", "\x81\x80\x80\x80",
         u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& row : cases) EXPECT_EQ(row.utf16, utf16_from_utf8(row.utf8)) << row.name;
    // A sequence cut by the end of the text, though its continuation byte follows in memory.
    EXPECT_EQ(u"a\uFFFD", utf16_from_utf8(std::string_view("a\xC5\x81", 2)));
}

}  // namespace
}  // namespace kvo
