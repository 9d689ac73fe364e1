/*
 * Hands the usage text to write_message as one string and returns its result unchanged, so a
 * failed flush counts as a failed write.
 */
#include "usage.h"

#include "host/host_files.h"

namespace kvo {

bool print_usage(std::FILE* stream) {
    // Lines end in a bare "\n"; on a Windows console write_message puts the CR before each.
    return write_message(stream,
                         "\nUsage:\tkvo2ascii [ /d /h /? ] InputFile [ OutputFile ]\n"
                         "   Dumps KVO event file header and / or data to a file or screen.\n"
                         "     InputFile: Input file name.\n"
                         "     OutputFile: Output file name. If not used, send data to the screen\n"
                         "     Optional: /d = Dump data only  /h = Dump header only  /? = Display Usage\n"
                         "     If /d or /h is not used both header and data will be dumped.\n");
}

}  // namespace kvo
