// Which parts of the event file a run dumps, and how a dump ended.
#pragma once

namespace kvo {

enum class DumpMode { both, header_only, data_only };

enum class DumpStatus {
    complete,      // everything there was to dump was written (a short data block included)
    write_failed,  // a write to the output failed; nothing was written after it
    read_failed,   // the data block could not be read to its end; the listing stops there
};

}  // namespace kvo
