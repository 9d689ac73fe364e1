// A fresh folder per test, removed afterwards. The program takes every argument that begins
// with "/" as an option, so tests run it inside this folder with relative paths.
#pragma once

#include <cstdint>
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

// Every path below `dir`, relative to it and sorted, to show what a run created.
std::vector<std::string> tree_of(const std::string& dir);

// Sets the file's modification time to a fixed moment long past (2001-01-01, `long_ago_ns`), so
// that any write to it, or a truncation, shows as a changed time.
constexpr std::int64_t long_ago_ns = 978307200LL * 1000000000;
bool make_old(const std::string& path);

// The modification time in nanoseconds since the epoch, or -1 when the file cannot be seen.
std::int64_t modification_time(const std::string& path);

}  // namespace kvo::testing
