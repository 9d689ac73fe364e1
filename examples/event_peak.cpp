// event_peak FILE: the sensor location, the sample count, the rate and the largest magnitude of
// a sample of one KVO event file, read with the library kvo (see CMakeLists.txt beside it).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <kvo/kvo.h>

int main(int argc, char** argv) {
    std::FILE* input = argc == 2 ? std::fopen(argv[1], "rb") : nullptr;
    if (input == nullptr) return EXIT_FAILURE;
    kvo::EventFile event;
    const kvo::Status status = kvo::open_event_file(input, event);
    if (status == kvo::Status::ok) {
        const kvo::Header header =
            kvo::decode_header(event.prefix, event.header, event.sample_count);
        int peak = 0;
        std::int16_t sample = 0;
        while (kvo::read_sample(event, sample)) peak = std::max(peak, std::abs(sample));
        std::printf("%s: %d samples at %g per second, peak %d\n", header.sensor_location.c_str(),
                    header.sample_count, header.sampling_rate.value_or(0.0), peak);
    } else {
        std::printf("%s\n", kvo::status_text(status));
    }
    std::fclose(input);
    return status == kvo::Status::ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
