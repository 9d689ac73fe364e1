// A fresh folder per test, removed afterwards. The program takes every argument that begins
// with "/" as an option, so tests run it inside this folder with relative paths.
#pragma once

#include <string>
#include <vector>

namespace kvo::testing {

struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::vector<unsigned char> read_bytes(const std::string& path);
std::string read_text(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace kvo::testing
