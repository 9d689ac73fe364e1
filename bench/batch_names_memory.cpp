// What the batch's duplicate detection holds for a million inputs: a million distinct names as
// kvo2mseed -o DIR makes them (codes and a start a second apart), added to the batch's own
// table (export/batch_names.h, src/export/include) as the batch adds them, each looked up
// first. Prints the heap that the table takes, as the C library counts it (mallinfo2), and the
// peak resident memory.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "export/batch_names.h"

int main() {
    constexpr std::size_t inputs = 1000000;
    // Small blocks from the heap's arena, large ones mapped of their own: both are held.
    const auto heap = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    const std::size_t before = heap();
    kvo::BatchNames names;
    kvo::expect_names(names, inputs);
    std::size_t duplicates = 0;
    char name[64];
    for (std::size_t i = 0; i < inputs; ++i) {
        const std::size_t seconds = 36000 + i;  // from 10:00:00, one second apart
        std::snprintf(name, sizeof name, "XX.BENCH..HNZ.D.%04zu.%03zu.%02zu%02zu%02zu.",
                      2004 + seconds / 86400 / 365, 1 + seconds / 86400 % 365,
                      seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
        std::size_t earlier = 0;
        if (kvo::find_name(names, name, earlier)) {
            ++duplicates;
            continue;
        }
        kvo::add_name(names, name, i);
    }
    const std::size_t held = heap() - before;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  a million inputs' names for duplicate detection: %.1f MiB of heap "
                "(%.1f bytes a name, %zu duplicates), peak resident %.1f MiB\n",
                static_cast<double>(held) / 1048576.0, static_cast<double>(held) / inputs,
                duplicates, static_cast<double>(usage.ru_maxrss) / 1024.0);
    return duplicates == 0 ? 0 : 1;
}
