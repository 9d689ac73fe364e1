// Windows speaks UTF-16; the program carries text as UTF-8. These convert at the edge, in both
// directions, without loss: a Windows name may hold a lone surrogate, which is carried as its
// three-byte form (as in WTF-8) so that it comes back as the same name, never as U+FFFD, which
// would name another file.
#pragma once

#include <string>

namespace kvo {

// UTF-16 as Windows gives it (argument, path) to UTF-8.
std::string utf8_from_wide(const std::wstring& text);

// UTF-8 back to UTF-16. A byte that starts no valid sequence becomes U+FFFD.
std::wstring wide_from_utf8(const std::string& text);

}  // namespace kvo
