// SAC files: header version 6, little-endian binary, the samples as float32 (exact for int16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <kvo/export.h>
#include <kvo/header.h>

namespace kvo {

constexpr std::size_t sac_header_size = 632;

// The whole file: the header (times, codes, coordinates, event data, the samples' extremes and
// mean; every other field SAC's undefined value) and then the samples.
std::vector<unsigned char> sac_file_bytes(const Header& header, const ExportPlan& plan,
                                          const std::int16_t* samples, std::size_t count);

// Writes sac_file_bytes to `output`; false when the write fails.
bool write_sac(std::FILE* output, const Header& header, const ExportPlan& plan,
               const std::int16_t* samples, std::size_t count);

}  // namespace kvo
