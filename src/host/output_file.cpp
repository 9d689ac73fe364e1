#include "host/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <kvo/reader.h>

#include "host/host_files.h"

namespace kvo {
namespace {

// The bytes begin with a prefix and a header that the reader accepts (only those are looked at).
bool is_event_start(const std::string& bytes) {
    EventFile event;
    const std::size_t size = bytes.size() < first_sample_offset ? bytes.size()
                                                                 : first_sample_offset;
    return open_event_buffer(reinterpret_cast<const unsigned char*>(bytes.data()), size,
                             event) == Status::ok;
}

// The checks of check_output_path on one look at the place (`reached`: the file its path
// reaches), each start read at most once: a start of the input's size read for the comparison
// serves the event-file check too.
OutputRefusal check_output(const OutputPlace& place, const FileStatus& reached, InputLook* look,
                           int& error) {
    if (names_device(place.path)) return OutputRefusal::device;
    if (look != nullptr && look->input != nullptr &&
        same_file(look->input, look->status, place.path, reached)) {
        return OutputRefusal::is_input;
    }
    std::string start;
    bool taken = false;  // a start of the input's size was read, or could not be
    bool read = false;
    int read_error = 0;
    const auto take_start = [&](std::size_t length) {
        taken = true;
        errno = 0;
        read = read_file_start(place, length, start);
        read_error = errno != 0 ? errno : EIO;
    };
    if (look != nullptr && has_input_size(reached, *look)) {
        take_start(compared_bytes);
        if (has_input_start(read, start, *look)) return OutputRefusal::looks_like_input;
    }
    if (place.path.empty() || !reached.regular || reached.size < first_sample_offset) {
        return OutputRefusal::none;
    }
    if (!taken || !read) take_start(first_sample_offset);
    if (!read) {
        error = read_error;
        return OutputRefusal::start_unreadable;
    }
    return is_event_start(start) ? OutputRefusal::event_file : OutputRefusal::none;
}

bool open_place(const OutputPlace& place, const OutputLook* look, std::FILE* input,
                const FileStatus* input_status, OutputForm form, Replacement replacement,
                OutputFile& output) {
    errno = 0;
    output.path = place.path;
    if (!open_host_output(place, look, input, input_status, form == OutputForm::binary,
                          replacement != Replacement::in_place, output.host)) {
        output.error = errno != 0 ? errno : EIO;
        return false;
    }
    output.stream = output.host.stream;
    // A batch's new name loses nothing when the system stops before the disk has its file.
    output.sync = replacement == Replacement::whole || output.host.replaces;
    return true;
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
    case OutputRefusal::device:
        return "names a device (AUX, PRN, COM1 to COM9, LPT1 to LPT9), which no file would hold";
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
    const OutputPlace place = place_at(path);
    OutputLook found;
    look_at_output(place, found);
    // Without a look of the input, it is compared by identity alone.
    InputLook identity_only;
    if (look == nullptr && input != nullptr) {
        identity_only = look_at_input(input);
        identity_only.comparable = false;
        look = &identity_only;
    }
    int start_error = 0;
    const OutputRefusal refusal = check_output(place, found.reached, look, start_error);
    if (error != nullptr) *error = start_error;
    return refusal;
}

// An event file's start, or none, or a start that cannot be read to tell (its errno in `error`).
// Only a regular file of a prefix and a header or more can hold one.
OutputRefusal check_output_stream(std::FILE* stream, int& error) {
    std::uint64_t size = 0;
    std::string start;
    if (!regular_file_size(stream, size) || size < first_sample_offset) {
        return OutputRefusal::none;
    }
    errno = 0;
    if (!read_file_start(stream, first_sample_offset, start)) {
        error = errno != 0 ? errno : EIO;
        return OutputRefusal::start_unreadable;
    }
    return is_event_start(start) ? OutputRefusal::event_file : OutputRefusal::none;
}

namespace {

void check_streams(const std::vector<std::string>& arguments, StreamBar* const* bars,
                   std::size_t count) {
    bool any_regular = false;
    for (std::size_t i = 0; i < count; ++i) {
        StreamBar& bar = *bars[i];
        file_status(bar.stream, bar.status);
        any_regular = any_regular || bar.status.regular;
    }
    // Only a stream that is a regular file can be a file that an argument names; each argument
    // is looked at once, for every stream.
    for (std::size_t at = 0; any_regular && at < arguments.size(); ++at) {
        OutputLook found;
        if (!look_at_output(place_at(arguments[at]), found) || !found.reached.regular) continue;
        for (std::size_t i = 0; i < count; ++i) {
            StreamBar& bar = *bars[i];
            if (!bar.named_by && bar.status.regular &&
                same_file(bar.stream, bar.status, arguments[at], found.reached)) {
                bar.named_by = true;
                bar.named = at;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        StreamBar& bar = *bars[i];
        bar.refusal = check_output_stream(bar.stream, bar.error);
        bar.barred = bar.named_by || bar.refusal != OutputRefusal::none;
    }
}

}  // namespace

StreamBar check_standard_stream(std::FILE* stream, const std::vector<std::string>& arguments) {
    StreamBar bar;
    bar.stream = stream;
    StreamBar* const bars[] = {&bar};
    check_streams(arguments, bars, 1);
    return bar;
}

void check_standard_streams(const std::vector<std::string>& arguments, StreamBar& output,
                            StreamBar& error) {
    output = StreamBar{};
    error = StreamBar{};
    output.stream = stdout;
    error.stream = stderr;
    StreamBar* const bars[] = {&output, &error};
    check_streams(arguments, bars, 2);
}

bool open_checked_output(const OutputPlace& place, InputLook* look, OutputForm form,
                         Replacement replacement, OutputFile& output) {
    output = OutputFile{};
    output.path = place.path;
    OutputLook found;
    errno = 0;
    if (!look_at_output(place, found)) {
        output.error = errno != 0 ? errno : EIO;
        return false;
    }
    output.refusal = check_output(place, found.reached, look, output.error);
    if (output.refusal != OutputRefusal::none) return false;
    output.error = 0;
    return open_place(place, &found, look != nullptr ? look->input : nullptr,
                      look != nullptr ? &look->status : nullptr, form, replacement, output);
}

std::string output_failure_said(const OutputFile& output, const std::string& name) {
    if (output.refusal != OutputRefusal::none) {
        return output_refusal_said(output.refusal, name, output.error);
    }
    return "cannot open " + name + ": " +
           (output.error == EEXIST ? output_refusal_text(OutputRefusal::is_input)
                                   : std::strerror(output.error != 0 ? output.error : EIO));
}

bool open_output(const std::string& path, std::FILE* input, OutputForm form,
                 Replacement replacement, OutputFile& output) {
    output = OutputFile{};
    return open_place(place_at(path), nullptr, input, nullptr, form, replacement, output);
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

// The batch's handle of its file system, once no file waits.
void forget_file_system(OutputBatch& batch) {
    release_file_system(batch.file_system);
    batch.file_system = -1;
}

}  // namespace

void hold_batch_folder(OutputBatch& batch, const std::string& folder) {
    batch.folder = open_output_folder(folder);
}

OutputPlace batch_place(const OutputBatch& batch, const std::string& path,
                        const std::string& name) {
    return batch.folder < 0 ? place_at(path) : OutputPlace{path, batch.folder, name};
}

void release_batch(OutputBatch& batch) {
    close_output_folder(batch.folder);
    batch.folder = -1;
}

bool finish_into_batch(OutputFile& output, OutputBatch& batch, std::size_t tag) {
    if (output.stream == nullptr) return false;
    // Only a replacement in the batch's own folder waits: the folder outlives it, held by the
    // batch, so that a signal can still remove its temporary file there.
    const bool waits = output.host.replaces && !output.host.temporary.empty() &&
                       batch.folder >= 0 && output.host.folder_handle == batch.folder &&
                       (batch.waiting.empty() || output.host.volume == batch.volume);
    if (waits && batch.waiting.empty()) {
        // Taken before this file's bytes reach the system, so that the flush reports them.
        batch.file_system = hold_file_system(output.stream);
        batch.volume = output.host.volume;
    }
    if (!waits || batch.file_system < 0) {
        if (batch.waiting.empty()) forget_file_system(batch);
        return finish_output(output);
    }
    output.sync = false;
    if (!close_output(output)) {
        abandon_output(output);
        if (batch.waiting.empty()) forget_file_system(batch);
        return false;
    }
    batch.waiting.push_back({std::move(output), tag});
    output = OutputFile{};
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
    forget_file_system(batch);
    return failed;
}

}  // namespace kvo
