// Windows speaks UTF-16; the program carries text as UTF-8. These convert at the edge, in both
// directions, without loss: a Windows name may hold a lone surrogate, which is carried as its
// three-byte form (as in WTF-8) so that it comes back as the same name, never as U+FFFD, which
// would name another file.
//
// Written over char16_t, not wchar_t (16 bits on Windows only), so that they build and are
// tested on every host; utf8_win32.h hands Windows' wide strings to them.
#pragma once

#include <string>
#include <string_view>

namespace kvo {

// UTF-16 as Windows gives it (argument, path) to UTF-8.
std::string utf8_from_utf16(std::u16string_view text);

// UTF-8 back to UTF-16. A byte that starts no valid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

}  // namespace kvo
