// Writes a synthetic event file: make_event_file [--clipped] OUTPUT [SAMPLES [SEED]]
// The default (4000 samples, seed 1) is the example file shipped in examples/. --clipped writes
// the samples of a clipped strong-motion record instead, for the benchmark. -h or --help prints
// the usage; any other argument that begins with "-" is refused, so that a mistyped option never
// becomes the name of a file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "event_builder.h"
#include "tool_arguments.h"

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

static_assert(kvo::minimum_sample_count == 100 && kvo::maximum_sample_count == 250000,
              "the usage text and the messages name the sample count's range");
constexpr const char* usage_line = "usage: make_event_file [--clipped] OUTPUT [SAMPLES [SEED]]\n";
constexpr const char* help_text =
    "Writes a synthetic event file to OUTPUT: SAMPLES samples (100 to 250000, default 4000)\n"
    "made from the random seed SEED (0 to 4294967295, default 1). The defaults make\n"
    "examples/synthetic_event.kvo byte for byte.\n"
    "  --clipped   the samples of a clipped strong-motion record instead of a seismogram\n"
    "  -h, --help  print this text and write nothing\n";

// A whole decimal number from 0 to `maximum`, or -1.
long long whole_number(const char* text, long long maximum) {
    if (*text < '0' || *text > '9') return -1;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value > static_cast<unsigned long long>(maximum)) return -1;
    return static_cast<long long>(value);
}

int refuse(const char* problem, const char* argument) {
    std::fprintf(stderr, "make_event_file: %s %s\n%s", problem, argument, usage_line);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const kvo::eventgen::ToolArguments arguments =
        kvo::eventgen::sort_arguments(argc, argv, "make_event_file", usage_line, help_text,
                                      "--clipped");
    if (arguments.exit_status >= 0) return arguments.exit_status;
    const bool clipped = arguments.flag;
    const std::vector<const char*>& operands = arguments.operands;
    if (operands.empty() || operands.size() > 3) {
        std::fputs(usage_line, stderr);
        return 2;
    }
    const char* output = operands[0];
    const long long samples =
        operands.size() > 1 ? whole_number(operands[1], kvo::maximum_sample_count) : 4000;
    if (samples < kvo::minimum_sample_count) {
        return refuse("SAMPLES must be 100 to 250000, not", operands[1]);
    }
    const long long seed = operands.size() > 2 ? whole_number(operands[2], UINT32_MAX) : 1;
    if (seed < 0) return refuse("SEED must be 0 to 4294967295, not", operands[2]);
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
    if (!kvo::eventgen::write_file(output, kvo::eventgen::file_bytes(image))) {
        std::fprintf(stderr, "make_event_file: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
