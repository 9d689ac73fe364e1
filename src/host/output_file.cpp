#include "host/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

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

// An event file's start, or none, or a start that cannot be read to tell (its errno in `error`).
// Only a regular file of a prefix and a header or more can hold one.
template <typename File>
OutputRefusal event_file_check(const File& file, int& error) {
    std::uint64_t size = 0;
    std::string start;
    if (!regular_file_size(file, size) || size < first_sample_offset) return OutputRefusal::none;
    errno = 0;
    if (!read_file_start(file, first_sample_offset, start)) {
        error = errno != 0 ? errno : EIO;
        return OutputRefusal::start_unreadable;
    }
    return is_event_start(start) ? OutputRefusal::event_file : OutputRefusal::none;
}

void close_stream(OutputFile& output) {
    if (output.stream != nullptr) std::fclose(output.stream);
    output.stream = nullptr;
    output.host.stream = nullptr;
}

// Closes the stream, first putting a replacement on the disk where output.sync asks it; false
// with output.error (0 when only the stream's error flag tells).
bool close_output(OutputFile& output) {
    std::FILE* const stream = output.stream;
    output.stream = nullptr;
    output.host.stream = nullptr;
    if (stream == nullptr) return false;
    errno = 0;
    if (output.sync && !output.host.temporary.empty() && !flush_to_disk(stream)) {
        output.error = errno;
    }
    const bool stream_failed = std::ferror(stream) != 0;
    errno = 0;
    if (std::fclose(stream) != 0 && output.error == 0) output.error = errno;
    return !stream_failed && output.error == 0;
}

bool commit(OutputFile& output) {
    if (commit_host_output(output.host)) return true;
    output.error = errno;
    abandon_output(output);
    return false;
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
    case OutputRefusal::start_unreadable:
        return "cannot be read to tell whether it is an event file";
    }
    return "cannot be written";
}

std::string output_refusal_said(OutputRefusal refusal, const std::string& name, int error) {
    if (refusal == OutputRefusal::start_unreadable) {
        return "cannot tell whether " + name + " is an event file: " +
               std::strerror(error != 0 ? error : EIO);
    }
    return name + " " + output_refusal_text(refusal);
}

OutputRefusal check_output_path(const std::string& path, std::FILE* input, InputLook* look,
                                int* error) {
    if (input != nullptr && same_file(input, path)) return OutputRefusal::is_input;
    if (look != nullptr && looks_like_input(path, *look)) return OutputRefusal::looks_like_input;
    if (path.empty()) return OutputRefusal::none;
    int start_error = 0;
    const OutputRefusal refusal = event_file_check(path, start_error);
    if (error != nullptr) *error = start_error;
    return refusal;
}

OutputRefusal check_output_stream(std::FILE* stream, int& error) {
    return event_file_check(stream, error);
}

bool stream_barred(std::FILE* stream, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (same_file(stream, argument)) return true;
    }
    int error = 0;
    return check_output_stream(stream, error) != OutputRefusal::none;
}

bool open_output(const std::string& path, std::FILE* input, OutputForm form,
                 Replacement replacement, OutputFile& output) {
    output = OutputFile{};
    errno = 0;
    output.path = path;
    if (!open_host_output(path, input, form == OutputForm::binary,
                          replacement != Replacement::in_place, output.host)) {
        output.error = errno != 0 ? errno : EIO;
        return false;
    }
    output.stream = output.host.stream;
    // A batch's new name loses nothing when the system stops before the disk has its file.
    output.sync = replacement == Replacement::whole || output.host.replaces;
    return true;
}

bool write_output(OutputFile& output, const void* bytes, std::size_t size) {
    if (size == 0) return true;
    errno = 0;
    if (std::fwrite(bytes, 1, size, output.stream) == size) return true;
    output.error = errno != 0 ? errno : EIO;
    return false;
}

bool finish_output(OutputFile& output, bool (*proceed)()) {
    if (output.stream == nullptr) return false;
    if (!close_output(output)) {
        abandon_output(output);
        return false;
    }
    if (proceed != nullptr && !output.host.temporary.empty() && !proceed()) {
        output.error = EINTR;
        abandon_output(output);
        return false;
    }
    return commit(output);
}

void abandon_output(OutputFile& output) {
    close_stream(output);
    discard_host_output(output.host);
}

namespace {

// The batch's handles of its file system and folder, once no file waits.
void forget_holds(OutputBatch& batch) {
    release_file_system(batch.file_system);
    release_file_system(batch.folder);
    batch.file_system = -1;
    batch.folder = -1;
}

}  // namespace

bool finish_into_batch(OutputFile& output, OutputBatch& batch, std::size_t tag) {
    if (output.stream == nullptr) return false;
    const bool waits = output.host.replaces && !output.host.temporary.empty() &&
                       (batch.waiting.empty() || output.host.volume == batch.volume);
    if (waits && batch.waiting.empty()) {
        // Taken before this file's bytes reach the system, so that the flush reports them.
        batch.file_system = hold_file_system(output.stream);
        batch.volume = output.host.volume;
    }
    if (!waits || batch.file_system < 0 || !share_folder(output.host, batch.folder)) {
        if (batch.waiting.empty()) forget_holds(batch);
        return finish_output(output);
    }
    output.sync = false;
    if (!close_output(output)) {
        abandon_output(output);
        if (batch.waiting.empty()) forget_holds(batch);
        return false;
    }
    batch.waiting.push_back({std::move(output), tag});
    output = OutputFile{};  // the folder's handle is the waiting one's now
    return true;
}

std::vector<WaitingOutput> settle_batch(OutputBatch& batch) {
    std::vector<WaitingOutput> failed;
    errno = 0;
    const bool flushed = batch.waiting.empty() || flush_file_system(batch.file_system);
    const int error = errno != 0 ? errno : EIO;
    for (WaitingOutput& waiting : batch.waiting) {
        if (!flushed) {
            waiting.output.error = error;
            abandon_output(waiting.output);
        }
        if (!flushed || !commit(waiting.output)) failed.push_back(std::move(waiting));
    }
    batch.waiting.clear();
    forget_holds(batch);
    return failed;
}

}  // namespace kvo
