// SAC files: header version 6, little-endian binary, the samples as float32 (exact for int16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/export.h>
#include <kvo/header.h>

namespace kvo {

constexpr std::size_t sac_header_size = 632;

// A header field that an export sets: SAC's name for it (delta, stla, kstnm, ...), where it
// lies and its value. Floats are stored as float32, integers as int32 (their value in
// `number`, exactly), texts in 8 characters.
struct SacField {
    enum class Kind { real, integer, text };
    const char* name;
    Kind kind;
    std::size_t offset;  // in bytes from the header's start
    double number;       // a float's or an integer's value
    std::string text;    // a text's value
};

// The fields an export of the event sets, each once; every other field is SAC's undefined
// value. Without `samples` (null: a header read alone) the samples' extremes and mean are left
// undefined, and `count` still gives NPTS and E. The one list of what kvo2sac writes, for the
// writer below and for the module's ObsPy traces.
std::vector<SacField> sac_header_fields(const Header& header, const ExportPlan& plan,
                                        const std::int16_t* samples, std::size_t count);

// The whole file: the header (times, codes, coordinates, event data, the samples' extremes and
// mean; every other field SAC's undefined value) and then the samples.
std::vector<unsigned char> sac_file_bytes(const Header& header, const ExportPlan& plan,
                                          const std::int16_t* samples, std::size_t count);

// SAC as an export format (export.h): no records to check, and sac_file_bytes.
extern const ExportFormat sac_format;

// Writes sac_file_bytes to `output`; false when the write fails.
bool write_sac(std::FILE* output, const Header& header, const ExportPlan& plan,
               const std::int16_t* samples, std::size_t count);

}  // namespace kvo
