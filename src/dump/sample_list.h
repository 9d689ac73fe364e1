// The recorded samples, one signed decimal per line.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../eventfile/event_file.h"

namespace kvo {

// Lists up to `sample_count` samples from the reader, which stands at the first sample. A data
// block that ends early ends the listing silently. Write errors are left on the stream.
void write_sample_list(std::FILE* output, EventFile& event, std::int32_t sample_count);

}  // namespace kvo
