// The reader prints its messages to standard output; during fuzzing they are noise.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kvo::fuzz {

inline void silence_standard_output() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

}  // namespace kvo::fuzz
