#include "run.h"

#include <cstdio>

#include "command_line.h"
#include "output_file.h"
#include "usage.h"
#include "../dump/header_report.h"
#include "../dump/sample_list.h"
#include "../eventfile/event_file.h"

namespace kvo {
namespace {

void write_dump(std::FILE* output, EventFile& event, DumpMode mode) {
    if (mode != DumpMode::data_only) {
        write_header_report(output, event.header, event.sample_count, mode);
    }
    if (mode != DumpMode::header_only) {
        write_sample_list(output, event, event.sample_count);
    }
}

// Flushing the output is where a full disk or a closed stream shows; so does any earlier
// write error left on the stream.
bool finish_output_file(std::FILE* output) {
    const bool write_failed = std::ferror(output) != 0;
    return std::fclose(output) == 0 && !write_failed;
}

bool finish_standard_output() {
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    const CommandLine command_line = parse_command_line(arguments);
    if (command_line.status != ParseStatus::valid) {
        print_usage();
        std::fflush(stdout);
        return command_line.status == ParseStatus::usage_requested ? exit_ok : exit_failure;
    }
    const RunOptions& options = command_line.options;

    EventFile event;
    if (!open_event_file(options.input_path.c_str(), event)) {
        std::fflush(stdout);
        return exit_failure;
    }

    std::FILE* output = stdout;
    if (!options.output_path.empty()) {
        output = open_output_file(options.output_path, event.stream);
        if (output == nullptr) {
            std::printf("Can't open output file %s.\n", options.output_path.c_str());
            close_event_file(event);
            std::fflush(stdout);
            return exit_failure;
        }
    }

    // The writers hand over their text in whole blocks; a stream buffer would only copy each
    // block once more and split its write in two.
    std::setvbuf(output, nullptr, _IONBF, 0);
    write_dump(output, event, options.mode);

    const bool input_closed = close_event_file(event) == 0;
    const bool output_complete =
        output == stdout ? finish_standard_output() && input_closed : finish_output_file(output);
    return output_complete ? exit_ok : exit_write_error;
}

}  // namespace kvo
