// kvo2mseed -o DIR INPUT.kvo... (kvo2sac alike): every input into one folder, each output named
// after its codes and start as mseed2sac names the files it writes. A file that fails is said
// with its reason and the rest go on.
#include <algorithm>
#include <cstdint>
#include <string>

#include "export/batch_names.h"
#include "export_steps.h"
#include "host/host_files.h"

namespace kvo {
namespace {

// More inputs than this show a progress count on a terminal.
constexpr std::size_t few_files = 5;

std::string padded(std::int32_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

// NET.STA.LOC.CHA.D.YYYY.DDD.HHMMSS.<extension>, as mseed2sac names its files (D the quality
// of the records; an empty location leaves its field empty: XX.PARKF..HNZ...). An empty network
// (-n "") is named XX, as mseed2sac names it: a name that began with its dot would be hidden.
std::string output_name(const ExportPlan& plan, const std::string& extension) {
    const UtcTime& start = plan.start;
    const Codes& codes = plan.codes;
    const std::string network = codes.network.empty() ? default_network : codes.network;
    return network + "." + codes.station + "." + codes.location + "." + codes.channel +
           ".D." + padded(start.year, 4) + "." + padded(start.day_of_year, 3) + "." +
           padded(start.hour, 2) + padded(start.minute, 2) + padded(start.second, 2) + "." +
           extension;
}

bool ends_in_separator(const std::string& folder) {
#ifdef _WIN32
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == ':')) return true;
#endif
    return !folder.empty() && folder.back() == '/';
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return ends_in_separator(folder) ? folder + name : folder + "/" + name;
}

void draw_progress(ExportRun& run, std::size_t done, std::size_t total) {
    const std::string line = std::string(run.program.name) + ": " + std::to_string(done) +
                             " of " + std::to_string(total) + " files";
    const std::size_t blanks = run.progress_width > line.size() ? run.progress_width - line.size()
                                                                : 0;
    write_message(stderr, "\r" + line + std::string(blanks, ' '));
    run.progress_width = line.size() + blanks;
}

void clear_progress(ExportRun& run) {
    if (run.progress_width == 0) return;
    write_message(stderr, "\r" + std::string(run.progress_width, ' ') + "\r");
    run.progress_width = 0;
}

// The outputs of the run so far, by name, and the replacements waiting for their flush.
struct BatchState {
    BatchNames names;
    OutputBatch waiting;
};

// The replacements waiting, flushed at once and renamed; each that fails is said with its input.
int settle(ExportRun& run, const ExportOptions& options, BatchState& batch) {
    int status = export_ok;
    for (const WaitingOutput& failed : settle_batch(batch.waiting)) {
        tell(run, options.input_paths[failed.tag] + ": " + failed.output.path + ": write error: " +
                      cause(failed.output.error));
        status = export_incomplete;
    }
    return status;
}

int export_into_folder(ExportRun& run, const ExportOptions& options, std::size_t index,
                       const std::string& extension, BatchState& batch) {
    const std::string& input = options.input_paths[index];
    MadeExport made;
    int status = make_export(run, input, options, made);
    if (status != export_ok) return status;
    // Every output of the batch has the folder and the extension: the rest of its name tells.
    const std::string name = output_name(made.plan, "");
    const std::string path = in_folder(options.output_folder, name + extension);
    const OutputPlace place = batch_place(batch.waiting, path, name + extension);
    const std::string subject = input + ": ";
    // Two inputs of one name (the same codes and start, or one file given twice): the first
    // output stays.
    std::size_t earlier = 0;
    if (find_name(batch.names, name, earlier)) {
        tell(run, subject + "output file " + path + " is written from " +
                      options.input_paths[earlier] + " in this run (the same codes and start); "
                      "nothing written");
        return export_refused;
    }
    // A new name is not made to wait for the disk; a replaced file waits with the others for
    // one flush of them all.
    status = open_named_output(run, place, Replacement::whole_in_batch, subject);
    if (status != export_ok) return status;
    run.batch = &batch.waiting;
    run.batch_tag = index;
    status = write_export(run, input, made, subject);
    run.batch = nullptr;
    if (status == export_ok) add_name(batch.names, name, index);
    if (batch.waiting.waiting.size() >= batch_waiting_limit) {
        status = std::max(status, settle(run, options, batch));
    }
    return status;
}

}  // namespace

std::string batch_extension(const ExportProgram& program) {
    const std::string single_output = program.output_name;
    return single_output.substr(single_output.find('.') + 1);
}

int run_batch(ExportRun& run, const ExportOptions& options) {
    const std::string& folder = options.output_folder;
    if (!is_folder(folder)) {
        std::uint64_t size = 0;
        const bool exists = regular_file_size(folder, size) || is_special_file(folder);
        tell(run, "output folder " + (folder.empty() ? "\"\"" : folder) +
                      (exists ? " is not a folder" : " does not exist"));
        return export_refused;
    }
    const std::string extension = batch_extension(run.program);
    const std::size_t total = options.input_paths.size();
    const bool progress = !run.quiet && total > few_files && is_terminal(stderr);
    BatchState batch;
    expect_names(batch.names, total);
    // Every output's look, checks and open find it in the folder held open.
    hold_batch_folder(batch.waiting, folder);
    int status = export_ok;
    for (std::size_t done = 0; done < total; ++done) {
        const std::string& input = options.input_paths[done];
        const int file_status = with_memory_recovery(run, input, [&] {
            return export_into_folder(run, options, done, extension, batch);
        });
        close_program_input(run.input);
        // 255 (an output left incomplete, a read error) over 1 (a refusal) over 0.
        status = std::max(status, file_status);
        // Standard error that turns out to reach an input gets no progress either.
        if (progress && run.streams.errors == stderr) draw_progress(run, done + 1, total);
    }
    status = std::max(status, settle(run, options, batch));
    release_batch(batch.waiting);
    if (run.streams.errors == stderr) clear_progress(run);
    return status;
}

}  // namespace kvo
