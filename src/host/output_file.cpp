/*
 * Decides whether an existing file may be overwritten, then opens, writes and closes it so that a
 * failed replacement leaves the old file alone. The refusal checks belong before open_output,
 * which repeats only the comparison with the input. One OutputFile then passes through
 * open_output, write_output and finish_output, or abandon_output to give up, carrying the stream,
 * the temporary name and the errno of a failure. A non-empty temporary name marks an output still
 * to be renamed or removed.
 */
#include "host/output_file.h"

#include <cerrno>
#include <cstdint>

#include <kvo/reader.h>

#include "host/host_files.h"

namespace kvo {
namespace {

// The bytes begin with a prefix and a header that the reader accepts.
bool is_event_start(const std::string& bytes) {
    EventFile event;
    return open_event_buffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             event) == Status::ok;
}

template <typename File>
bool holds_event_file(const File& file) {
    std::uint64_t size = 0;
    std::string start;
    // The size test comes first, so a file shorter than a prefix and a header is not read and
    // cannot count as an event file.
    return regular_file_size(file, size) && size >= first_sample_offset &&
           read_file_start(file, first_sample_offset, start) && is_event_start(start);
}

void close_stream(OutputFile& output) {
    if (output.stream != nullptr) std::fclose(output.stream);
    output.stream = nullptr;
}

}  // namespace

const char* output_refusal_text(OutputRefusal refusal) {
    switch (refusal) {
    case OutputRefusal::none: return "can be written";
    case OutputRefusal::is_input: return "is the input file";
    case OutputRefusal::looks_like_input:
        return "looks like the input file (a copy of it, or the input reached through another "
               "file system)";
    case OutputRefusal::event_file:
        return "is an event file, which is never overwritten";
    }
    return "cannot be written";
}

OutputRefusal check_output_path(const std::string& path, std::FILE* input, InputLook* look) {
    // The input could also pass as its own look-alike or as an event file, so testing identity
    // first yields the most exact reason.
    if (input != nullptr && same_file(input, path)) return OutputRefusal::is_input;
    if (look != nullptr && looks_like_input(path, *look)) return OutputRefusal::looks_like_input;
    if (path_holds_event_file(path)) return OutputRefusal::event_file;
    return OutputRefusal::none;
}

bool stream_holds_event_file(std::FILE* stream) { return holds_event_file(stream); }

bool stream_barred(std::FILE* stream, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (same_file(stream, argument)) return true;
    }
    return stream_holds_event_file(stream);
}

bool path_holds_event_file(const std::string& path) {
    return !path.empty() && holds_event_file(path);
}

bool open_output(const std::string& path, std::FILE* input, OutputForm form,
                 Replacement replacement, OutputFile& output) {
    output = OutputFile{};
    errno = 0;
    output.path = path;
    output.target = path;
    const bool binary = form == OutputForm::binary;
    if (replacement == Replacement::in_place || path.empty() || is_special_file(path)) {
        output.stream = open_output_file(path, input, binary);
    } else {
        // A new file cannot be the input; the target is compared with it once more (the name
        // may have been pointed at the input since the checks).
        output.target = replacement_target(path);
        if (input != nullptr && same_file(input, output.target)) {
            output.error = EEXIST;
            return false;
        }
        if (is_folder(output.target)) {
            output.error = EISDIR;
            return false;
        }
        if (!may_replace(output.target)) {
            output.error = errno;
            return false;
        }
        std::uint64_t size = 0;
        // With whole_syncing_replacements the flush is asked for only if the target already exists
        // as a regular file.
        output.sync = replacement == Replacement::whole || regular_file_size(output.target, size);
        output.stream = create_temporary_beside(output.target, output.temporary);
    }
    if (output.stream == nullptr) {
        // EIO stands in when the failed open left errno at 0, so that error is not 0 after a
        // failure here.
        output.error = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool write_output(OutputFile& output, const void* bytes, std::size_t size) {
    if (size == 0) return true;
    errno = 0;
    if (std::fwrite(bytes, 1, size, output.stream) == size) return true;
    output.error = errno != 0 ? errno : EIO;
    return false;
}

bool finish_output(OutputFile& output) {
    std::FILE* const stream = output.stream;
    // Cleared before the close, so that abandon_output below cannot close the same stream twice.
    output.stream = nullptr;
    if (stream == nullptr) return false;
    // Closing flushes; a write error left on the stream counts as well. A replacement is on the
    // disk before it takes the target's name.
    errno = 0;
    if (output.sync && !output.temporary.empty() && !flush_to_disk(stream)) output.error = errno;
    const bool stream_failed = std::ferror(stream) != 0;
    errno = 0;
    // An earlier error, from write_output or the flush, is kept over the one from closing.
    if (std::fclose(stream) != 0 && output.error == 0) output.error = errno;
    // An error recorded by write_output also blocks the rename, even if the close succeeds.
    bool finished = !stream_failed && output.error == 0;
    if (finished && !output.temporary.empty() && !replace_file(output.temporary, output.target)) {
        output.error = errno;
        finished = false;
    }
    if (!finished) {
        abandon_output(output);
    }
    output.temporary.clear();
    return finished;
}

// May follow finish_output or a second call: the stream is then null and the temporary name empty,
// so nothing is closed or removed again. An output written in place keeps whatever bytes reached
// it.
void abandon_output(OutputFile& output) {
    close_stream(output);
    if (!output.temporary.empty()) remove_file(output.temporary);
    output.temporary.clear();
}

}  // namespace kvo
