// Runs stored inputs through a fuzz target's entry function, without libFuzzer:
//   replay_TARGET PATH...
// Each PATH is a file or a folder of files (not searched further down); a folder's README or
// README.md says what the folder is for and is no input. The count of inputs is written to the
// error stream, since the target sends standard output nowhere. Exits nonzero when a path cannot
// be read or gives no input, so that a missing corpus or an empty regression folder cannot pass
// unnoticed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_entry.h"

namespace {

namespace fs = std::filesystem;

bool is_readme(const fs::path& path) {
    const std::string name = path.filename().string();
    return name == "README" || name == "README.md";
}

// The inputs at `path`, each named in full (a target may change the working folder).
bool collect(const fs::path& given, std::vector<fs::path>& inputs) {
    std::error_code error;
    const fs::path path = fs::absolute(given, error);
    if (error) return false;
    if (fs::is_directory(path, error)) {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file(error) && !is_readme(entry.path())) {
                found.push_back(entry.path());
            }
        }
        if (found.empty()) return false;
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
        return !error;
    }
    if (!fs::is_regular_file(path, error)) return false;
    inputs.push_back(path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], inputs)) {
            std::fprintf(stderr, "replay: no input in %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fputs("replay: no inputs\n", stderr);
        return 2;
    }
    for (const fs::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        if (!file.eof() && file.fail()) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.string().c_str());
            return 2;
        }
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        // Named first, so that the input of a failed property is known.
        std::fprintf(stderr, "replay: %s\n", input.filename().string().c_str());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::fprintf(stderr, "replay: %zu inputs, no failure\n", inputs.size());
    return 0;
}
