// Writes a synthetic event file: make_event_file OUTPUT [SAMPLES [SEED]]
// The default (4000 samples, seed 1) is the example file shipped in examples/.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "event_builder.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fputs("usage: make_event_file OUTPUT [SAMPLES [SEED]]\n", stderr);
        return 2;
    }
    const long samples = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 4000;
    const unsigned long seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
    if (samples < kvo::minimum_sample_count || samples > kvo::maximum_sample_count) {
        std::fprintf(stderr, "make_event_file: SAMPLES must be %d to %d\n",
                     kvo::minimum_sample_count, kvo::maximum_sample_count);
        return 2;
    }
    const kvo::eventgen::EventImage image = kvo::eventgen::example_event(
        static_cast<std::int32_t>(samples), static_cast<std::uint32_t>(seed));
    if (!kvo::eventgen::write_file(argv[1], kvo::eventgen::file_bytes(image))) {
        std::fprintf(stderr, "make_event_file: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
