// miniSEED 2 through libmseed: one channel's data records, big-endian, each beginning with its
// exact start time and the event's exact sampling rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/export.h>

namespace kvo {

struct MseedFormat {
    std::int32_t record_length = 4096;  // bytes: a power of 2 from 256 to 8192
    std::int32_t encoding = 11;         // 1 = 16-bit integers, 10 = Steim-1, 11 = Steim-2
};

// The refusal message for a record length or an encoding this writer does not make, or empty.
std::string check_mseed_format(const MseedFormat& format);

// True when the rate goes into every record's rate factor and multiplier exactly; otherwise a
// Blockette 100 carries it as well.
bool rate_fits_factor_and_multiplier(ExactRate rate);

// The records of `count` samples (count > 0). Empty on a failure of libmseed (out of memory).
std::vector<unsigned char> mseed_records(const ExportPlan& plan, const MseedFormat& format,
                                         const std::int16_t* samples, std::size_t count);

// Writes mseed_records to `output`; false when packing or the write fails.
bool write_mseed(std::FILE* output, const ExportPlan& plan, const MseedFormat& format,
                 const std::int16_t* samples, std::size_t count);

}  // namespace kvo
