/*
 * Keeps two barred flags and the two stream pointers derived from them in step, so that the
 * writers need only test a pointer for null.
 */
#include "frame/message_streams.h"

#include "host/host_files.h"

namespace kvo {
namespace {

void route(MessageStreams& streams) {
    // Set first, since answers fall back on it: with both streams barred, both pointers end up
    // null.
    streams.errors = streams.stderr_barred ? nullptr : stderr;
    streams.answers = streams.stdout_barred ? streams.errors : stdout;
}

}  // namespace

MessageStreams take_standard_streams(const std::vector<std::string>& arguments) {
    hold_standard_descriptors();
    MessageStreams streams;
    check_standard_streams(arguments, streams.output_bar, streams.error_bar);
    streams.stdout_barred = streams.output_bar.barred;
    streams.stderr_barred = streams.error_bar.barred;
    route(streams);
    return streams;
}

void bar_standard_output(MessageStreams& streams) {
    // Only the flag changes; output_bar keeps what the check at the start found.
    streams.stdout_barred = true;
    route(streams);
}

void bar_standard_error(MessageStreams& streams) {
    streams.stderr_barred = true;
    route(streams);
}

bool answer(const MessageStreams& streams, const std::string& text) {
    return streams.answers != nullptr && write_message(streams.answers, text);
}

bool tell(const MessageStreams& streams, const std::string& line) {
    // Joined first, so that one call writes and flushes both.
    return streams.errors != nullptr && write_message(streams.errors, line + "\n");
}

}  // namespace kvo
