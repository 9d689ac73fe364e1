// Windows' wide strings, whose wchar_t is a UTF-16 unit, through the UTF-8 conversion of utf8.h.
#pragma once

#include <string>

#include "host/utf8.h"

namespace kvo {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide strings are UTF-16 on Windows");

// UTF-16 as Windows gives it (argument, path) to UTF-8.
inline std::string utf8_from_wide(const std::wstring& text) {
    return utf8_from_utf16(std::u16string(text.begin(), text.end()));
}

// UTF-8 back to UTF-16. A byte that starts no valid sequence becomes U+FFFD.
inline std::wstring wide_from_utf8(const std::string& text) {
    const std::u16string units = utf16_from_utf8(text);
    return std::wstring(units.begin(), units.end());
}

}  // namespace kvo
