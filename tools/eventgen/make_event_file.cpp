// Writes a synthetic event file: make_event_file [--clipped] OUTPUT [SAMPLES [SEED]]
// The default (4000 samples, seed 1) is the example file shipped in examples/. --clipped writes
// the samples of a clipped strong-motion record instead, for the benchmark.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "event_builder.h"

namespace {

// A strong-motion record that overdrives the recorder: a large wave that swells and fades,
// clipped at the int16 limits, with noise on top, so that most samples have five digits and
// the values spread over the whole int16 range. Integer arithmetic only, so every host writes
// the same samples. The wave is a sine drawn as parabolic half-cycles.
std::vector<std::int16_t> clipped_accelerogram(std::int32_t sample_count, std::uint32_t seed) {
    std::uint32_t state = seed == 0 ? 0x9E3779B9u : seed;
    const auto next_random = [&state] {  // xorshift32, as the builder's noise
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const std::uint32_t phase_step = 98304917u;  // a period of about 43.7 samples
    std::uint32_t phase = 0;
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(std::max(sample_count, 0)));
    for (std::int32_t n = 0; n < sample_count; ++n) {
        // Height of the half-cycle at this phase, 0 to 2^30.
        const std::uint64_t t = phase & 0x7FFFFFFFu;
        const auto height = static_cast<std::int64_t>(t * ((1ull << 31) - t) >> 30);
        // An amplitude from 24000 to 56000 and back every 10000 samples.
        const std::int64_t swell = std::abs(n % 10000 - 5000);
        const std::int64_t amplitude = 24000 + swell * 32000 / 5000;
        const std::int64_t wave = amplitude * height >> 30;
        const std::int64_t noise = static_cast<std::int64_t>(next_random() >> 21) - 1024;
        const std::int64_t value = ((phase & 0x80000000u) != 0 ? -wave : wave) + noise;
        samples.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767)));
        phase += phase_step;
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    const bool clipped = argc > 1 && std::strcmp(argv[1], "--clipped") == 0;
    if (clipped) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 4) {
        std::fputs("usage: make_event_file [--clipped] OUTPUT [SAMPLES [SEED]]\n", stderr);
        return 2;
    }
    const long samples = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 4000;
    const unsigned long seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
    if (samples < kvo::minimum_sample_count || samples > kvo::maximum_sample_count) {
        std::fprintf(stderr, "make_event_file: SAMPLES must be %d to %d\n",
                     kvo::minimum_sample_count, kvo::maximum_sample_count);
        return 2;
    }
    kvo::eventgen::EventImage image = kvo::eventgen::example_event(
        static_cast<std::int32_t>(samples), static_cast<std::uint32_t>(seed));
    if (clipped) {
        const std::vector<std::int16_t> record = clipped_accelerogram(
            static_cast<std::int32_t>(samples), static_cast<std::uint32_t>(seed));
        kvo::eventgen::set_samples(image, record);
        kvo::eventgen::put(image, kvo::header_field::data_minimum,
                           *std::min_element(record.begin(), record.end()));
        kvo::eventgen::put(image, kvo::header_field::data_maximum,
                           *std::max_element(record.begin(), record.end()));
    }
    if (!kvo::eventgen::write_file(argv[1], kvo::eventgen::file_bytes(image))) {
        std::fprintf(stderr, "make_event_file: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
