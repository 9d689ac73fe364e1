// Which parts of the event file a run dumps.
#pragma once

namespace kvo {

enum class DumpMode { both, header_only, data_only };

}  // namespace kvo
