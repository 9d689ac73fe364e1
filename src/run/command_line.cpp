/*
 * Turns the argument list into options in one pass, then checks the combination and derives the
 * dump mode. The status starts as invalid and becomes valid only at the end, so an early return
 * can leave the options partly filled: check the status before using them.
 */
#include "run/command_line.h"

namespace kvo {

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine result{ParseStatus::invalid, RunOptions{}};
    if (arguments.empty() || arguments.size() > 3) return result;

    RunOptions& options = result.options;
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] == '/') {
            const char letter = argument.size() > 1 ? argument[1] : '\0';
            if (letter == 'd' || letter == 'D') {
                options.data_flag = true;
            } else if (letter == 'h' || letter == 'H') {
                options.header_flag = true;
            } else {
                // The first unknown option ends the parse, so `/x /?` is invalid while `/? /x`
                // asks for the usage text.
                if (letter == '?') result.status = ParseStatus::usage_requested;
                return result;
            }
        } else if (options.input_path.empty()) {
            options.input_path = argument;
        } else {
            options.output_path = argument;  // the last one wins
        }
    }
    if (options.input_path.empty() || (options.data_flag && options.header_flag)) return result;

    options.mode = options.data_flag     ? DumpMode::data_only
                   : options.header_flag ? DumpMode::header_only
                                         : DumpMode::both;
    result.status = ParseStatus::valid;
    return result;
}

}  // namespace kvo
