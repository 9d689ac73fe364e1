#include "dump/dump.h"

#include <string>

#include "dump/header_report.h"
#include "dump/sample_list.h"

namespace kvo {

DumpResult write_dump(std::FILE* output, EventFile& event, DumpMode mode) {
    std::string report;
    if (mode != DumpMode::data_only) {
        write_header_report(report, decode_header(event.prefix, event.header, event.sample_count));
        if (mode == DumpMode::header_only) {
            const std::size_t written = std::fwrite(report.data(), 1, report.size(), output);
            return {written == report.size() ? DumpStatus::complete : DumpStatus::write_failed, 0};
        }
        report += "Data:\n";
    }
    // The report and the line that introduces the listing go out in the listing's first block,
    // so that every write but the last ends at a page's end.
    return write_sample_list(output, event, report);
}

}  // namespace kvo
