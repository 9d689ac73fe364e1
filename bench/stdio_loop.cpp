// The baseline listing: stdio_loop FILE prints the samples of an event file as "%d\n" lines,
// reading each with its own fread and writing each with its own fprintf.
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: stdio_loop FILE\n", stderr);
        return 2;
    }
    std::FILE* input = std::fopen(argv[1], "rb");
    if (input == nullptr || std::fseek(input, 207, SEEK_SET) != 0) {
        std::fprintf(stderr, "stdio_loop: cannot read %s\n", argv[1]);
        return 1;
    }
    unsigned char bytes[2];
    while (std::fread(bytes, 1, 2, input) == 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
        std::fprintf(stdout, "%d\n", sample);
    }
    std::fclose(input);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
