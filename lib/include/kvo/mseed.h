// miniSEED 2 through libmseed: one channel's data records, big-endian, each beginning with its
// exact start time and the event's exact sampling rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <kvo/export.h>

namespace kvo {

// Why this writer makes no records of the format (record_length_invalid, encoding_unknown, with
// their sentences from refusal_text), or none.
ExportRefusal check_mseed_format(const MseedFormat& format);

// miniSEED as an export format (export.h): check_mseed_format, then mseed_records of the plan's
// format. A program that links this library names it.
extern const ExportFormat mseed_format;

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
