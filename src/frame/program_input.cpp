#include "frame/program_input.h"

#include <cerrno>

#include "host/host_files.h"

namespace kvo {

InputOutcome open_program_input(const std::string& path, MessageStreams& streams,
                                ProgramInput& input) {
    input = ProgramInput{};
    FileStatus status;
    input.stream = open_input_file(path, &status);
    if (input.stream == nullptr) {
        input.error = errno;
        return InputOutcome::cannot_open;
    }
    // The reader buffers the sample data itself; a stream buffer as well would only copy it
    // once more and split each block read in two.
    std::setvbuf(input.stream, nullptr, _IONBF, 0);
    input.look = look_at_input(input.stream, status);
    if (!streams.stderr_barred && reaches_input(stderr, streams.error_bar.status, input.look)) {
        bar_standard_error(streams);
    }
    input.status = open_event_file(input.stream, input.event);
    input.error = errno;
    if (input.status == Status::read_error) return InputOutcome::read_error;
    return input.status == Status::ok ? InputOutcome::opened : InputOutcome::invalid;
}

bool standard_output_reaches(const MessageStreams& streams, ProgramInput& input) {
    return input.stream != nullptr &&
           reaches_input(stdout, streams.output_bar.status, input.look);
}

bool close_program_input(ProgramInput& input) {
    std::FILE* const stream = input.stream;
    input.stream = nullptr;
    return stream == nullptr || std::fclose(stream) == 0;
}

}  // namespace kvo
