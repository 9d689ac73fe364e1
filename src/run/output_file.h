// Opening the dump's output file without ever damaging the input.
#pragma once

#include <cstdio>
#include <string>

namespace kvo {

// Creates or truncates the file at `path` and opens it for writing in text mode. Refuses (and
// leaves the file untouched) when `path` names the same file as the open `input` stream, by
// whatever spelling or link. Returns nullptr when the file cannot be opened or is refused.
std::FILE* open_output_file(const std::string& path, std::FILE* input);

}  // namespace kvo
