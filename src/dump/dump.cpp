#include "dump.h"

#include <string>

#include "header_report.h"
#include "sample_list.h"

namespace kvo {

DumpResult write_dump(std::FILE* output, EventFile& event, DumpMode mode) {
    if (mode != DumpMode::data_only) {
        // The report and the line that introduces the listing go out in one write.
        std::string report;
        write_header_report(report, decode_header(event.prefix, event.header, event.sample_count));
        if (mode == DumpMode::both) report += "Data:\n";
        if (std::fwrite(report.data(), 1, report.size(), output) != report.size()) {
            return {DumpStatus::write_failed, 0};
        }
    }
    if (mode == DumpMode::header_only) return {DumpStatus::complete, 0};
    return write_sample_list(output, event);
}

}  // namespace kvo
