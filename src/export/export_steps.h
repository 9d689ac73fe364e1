// The steps of an export that the one-file form and a batch share: the run's streams and
// messages, the input read and its output's bytes made, the output opened and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <kvo/export.h>
#include <kvo/header.h>
#include <kvo/stations.h>

#include "export/export_run.h"
#include "frame/message_streams.h"
#include "frame/program_input.h"
#include "host/output_file.h"

namespace kvo {

struct ExportOptions {
    ExportRequest request;  // miniSEED's -r and -e in request.mseed
    std::string input_path;
    std::string output_path;  // "-" is standard output
    // A batch (-o DIR): every input into the folder, each named after its codes and start.
    std::string output_folder;
    std::vector<std::string> input_paths;
    bool quiet = false;  // -q: no notes
    // --stations FILE: the path, and the table read from it (read_station_option).
    std::string stations_path;
    std::optional<StationTable> stations;
};

// What a run has open, and where its messages may go (frame/message_streams.h): no message lands
// in a file that the command line names, that reaches the input or that is an event file;
// standard error is then barred, and the status alone tells. The usage text and the version
// are answers.
struct ExportRun {
    const ExportProgram& program;
    MessageStreams streams;
    ProgramInput input;  // the input being exported
    OutputFile output;
    bool quiet = false;
    // The characters of a batch's progress line on the terminal, blanked before a message.
    std::size_t progress_width = 0;
    std::FILE* stations_file = nullptr;  // the station table, which no output may replace
    // In a batch: where a replaced output waits for one flush of many (finish_into_batch),
    // under the tag of its input's place in the batch.
    OutputBatch* batch = nullptr;
    std::size_t batch_tag = 0;
};

// A line on standard error, after the program's name; a note only when the run is not quiet.
void tell(ExportRun& run, const std::string& text);
void note(ExportRun& run, const std::string& text);

// The cause of a failed call, as the converter says it.
std::string cause(int error);

// An input read and checked, and its whole output made, before any output is opened.
struct MadeExport {
    ExportPlan plan{};
    std::vector<unsigned char> bytes;
    std::size_t samples = 0;          // read and written
    std::int32_t sample_count = 0;    // as the header gives it
};

// Opens the input as run.input (left open for the caller to close, close_program_input), reads
// it and makes the output's bytes; export_ok, or the status after its message.
int make_export(ExportRun& run, const std::string& input_path, const ExportOptions& options,
                MadeExport& made);

// Memory ran out for an input (its samples, its output's bytes): the output is abandoned, so
// nothing is replaced, and the input named with the cause; export_incomplete.
int out_of_memory(ExportRun& run, const std::string& input_path);

// `step()`, a status; out_of_memory for `input_path` when it runs out of memory on the way
// (std::bad_alloc).
template <typename Step>
int with_memory_recovery(ExportRun& run, const std::string& input_path, Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return out_of_memory(run, input_path);
    }
}

// The checks of an existing file at `place`, then the guarded open as run.output
// (open_checked_output); a message begins with `subject` (a batch names the input there).
int open_named_output(ExportRun& run, const OutputPlace& place, Replacement replacement,
                      const std::string& subject);

// The notes on the input, then every byte into run.output and the output finished.
int write_export(ExportRun& run, const std::string& input_path, const MadeExport& made,
                 const std::string& subject);

// Reads the station table of --stations into options.stations, before any input is opened;
// export_ok, or the status after its message (the file, line and field of a refused row).
int read_station_option(ExportRun& run, ExportOptions& options);

// The request for one input: the options' own, with the table's row for the header's sensor
// location laid under it (what the command line gives wins); a note where the table has none.
ExportRequest request_for(ExportRun& run, const ExportOptions& options,
                          const std::string& input_path, const Header& header);

// The extension of a batch's outputs: that of the one-file form's OUTPUT.mseed, OUTPUT.sac.
std::string batch_extension(const ExportProgram& program);

// The batch form: every input of options.input_paths into options.output_folder.
int run_batch(ExportRun& run, const ExportOptions& options);

}  // namespace kvo
