#include "export/export_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <getopt.h>
#include <memory>
#include <optional>

#include <kvo/reader.h>
#include <kvo/version.h>

#include "export_steps.h"
#include "frame/message_streams.h"
#include "frame/program_input.h"
#include "host/host_files.h"
#include "host/output_file.h"

namespace kvo {

void tell(ExportRun& run, const std::string& text) {
    if (run.streams.errors == nullptr) return;
    // A batch's progress line on the terminal is blanked first; the batch draws it again.
    const std::string blank =
        run.progress_width == 0 ? "" : "\r" + std::string(run.progress_width, ' ') + "\r";
    run.progress_width = 0;
    tell(run.streams, blank + run.program.name + ": " + text);
}

void note(ExportRun& run, const std::string& text) {
    if (!run.quiet) tell(run, "note: " + text);
}

std::string cause(int error) { return std::strerror(error != 0 ? error : EIO); }

namespace {

enum class ParseOutcome { run, usage, version, refused };

// Whether the program's format writes records, and so takes -r and -e.
bool takes_records(const ExportProgram& program) { return program.format.check != nullptr; }

// The letters getopt takes. "+": options come before the paths, as POSIX has it; "--" ends
// them.
const char* option_letters(const ExportProgram& program) {
    return takes_records(program) ? "+n:t:l:c:i:r:e:o:qVh" : "+n:t:l:c:i:o:qVh";
}

std::string usage_text(const ExportProgram& program) {
    const std::string name = program.name;
    const bool records = takes_records(program);
    const std::string indent(name.size() + 8, ' ');
    std::string text = "Usage: " + name + " [-n NET] [-t STA] [-l LOC] [-c CHA] [-i N|H]" +
                       (records ? " [-r BYTES]\n" + indent + "[-e ENCODING] " : "\n" + indent) +
                       "[--stations FILE] [--rate RATE]" + (records ? "\n" + indent : " ") +
                       "INPUT.kvo " + program.output_name + "\n       " + name +
                       " [options] -o DIR INPUT.kvo...\n       " + name + " -V | -h\n" +
                       program.summary + "\n" +
                       "  -n NET       network code, up to 2 of A-Z 0-9 (default XX)\n"
                       "  -t STA       station code, up to 5 (default: the first five letters and\n"
                       "               digits of the sensor location)\n"
                       "  -l LOC       location code, up to 2 (default empty)\n"
                       "  -c CHA       channel code, 3 (default: band letter of the rate, the\n"
                       "               instrument letter, the orientation Z, N or E)\n"
                       "  -i N|H       instrument letter: N accelerometer (default),\n"
                       "               H seismometer\n"
                       "  --stations FILE\n"
                       "               the codes, nominal rate and elevation of each sensor\n"
                       "               location, from the CSV table FILE (see the manual page);\n"
                       "               -n -t -l -c win over it\n"
                       "  --rate RATE  nominal samples per second, such as 100 (default: the\n"
                       "               table's, else the samples over the span from start to end)\n";
    if (records) {
        text += "  -r BYTES     record length, a power of 2 from 256 to 8192 (default 4096)\n"
                "  -e ENCODING  1 16-bit integers, 10 Steim-1, 11 Steim-2 (default)\n";
    }
    text += "  -o DIR       write each input into the folder DIR, named\n"
            "               NET.STA.LOC.CHA.D.YYYY.DDD.HHMMSS." + batch_extension(program) + "\n"
            "               from its codes and start, as mseed2sac names its files\n"
            "  -q           no notes (nor a batch's progress count); errors are still said\n"
            "  -V           print the version (also --version)\n"
            "  -h           print this text (also --help)\n"
            "An output of - is standard output (never a terminal). An existing output is\n"
            "replaced whole, or kept as it was on a failure; an event file is never\n"
            "overwritten. With -o, a file that fails is named with its reason and the\n"
            "others are written; the status is 1 when any was refused, 255 when a read or\n"
            "write failed.\n";
    return text;
}

// The long options with a value, --stations FILE and --rate RATE (or --stations=FILE), as
// given; taken out of the arguments before getopt sees them.
struct LongValues {
    std::optional<std::string> stations;
    std::optional<std::string> rate;
};

// The long options that the field's other programs understand, as their short letters, and
// those of LongValues; an option's value that looks like one (-t --help) is a value, not an
// option. Answers the refusal of the first other long option, which is unknown, or of one
// without its value; empty when there is none.
std::string take_long_options(std::vector<std::string>& storage, const char* letters,
                              LongValues& values) {
    for (std::size_t i = 1; i < storage.size(); ++i) {
        std::string& argument = storage[i];
        if (argument == "--" || argument.size() < 2 || argument[0] != '-') break;
        const std::string name = argument.substr(0, argument.find('='));
        if (name == "--stations" || name == "--rate") {
            const bool joined = name.size() < argument.size();
            if (!joined && i + 1 == storage.size()) return "option " + name + " needs a value";
            std::string value = joined ? argument.substr(name.size() + 1) : storage[i + 1];
            (name == "--stations" ? values.stations : values.rate) = std::move(value);
            storage.erase(storage.begin() + static_cast<std::ptrdiff_t>(i),
                          storage.begin() + static_cast<std::ptrdiff_t>(joined ? i + 1 : i + 2));
            --i;
        } else if (argument == "--help") {
            argument = "-h";
        } else if (argument == "--version") {
            argument = "-V";
        } else if (argument[1] == '-') {
            return "unknown option " + quoted_as_typed(argument);
        } else {
            // A cluster (-nXX, -i N): its first letter that takes a value takes the rest of
            // the cluster, or the next argument when nothing follows it.
            for (std::size_t at = 1; at < argument.size(); ++at) {
                const char* const letter = std::strchr(letters + 1, argument[at]);
                if (argument[at] == ':' || letter == nullptr || letter[1] != ':') continue;
                if (at + 1 == argument.size()) ++i;
                break;
            }
        }
    }
    return {};
}

// The command line as getopt takes it: the program's name, then the arguments.
std::vector<std::string> command_line(const ExportProgram& program,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program.name);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    return storage;
}

// A command line of the wrong form: its refusal, then where to read the right one.
ParseOutcome refuse_with_usage_hint(ExportRun& run, const std::string& refusal) {
    tell(run, refusal);
    tell(run, "see " + std::string(run.program.name) + " -h");
    return ParseOutcome::refused;
}

// getopt's answer for a letter it does not know, or one without its value (optopt).
ParseOutcome refuse_letter(ExportRun& run, const char* letters) {
    const char typed[] = {'-', static_cast<char>(optopt), '\0'};
    const bool known =
        optopt != 0 && optopt != ':' && std::strchr(letters + 1, optopt) != nullptr;
    return refuse_with_usage_hint(run, known ? std::string("option ") + typed + " needs a value"
                                             : std::string("unknown option ") +
                                                   quoted_as_typed(typed));
}

// -r or -e into the request's records; false after its refusal. One outside int32 is refused
// here with the text as typed; the format's check names the others (export.h).
bool take_record_number(ExportRun& run, int letter, const std::string& value,
                        MseedFormat& records) {
    const std::string what = letter == 'r' ? "record length" : "encoding";
    std::int32_t number = 0;
    const WholeNumber parsed = parse_whole_number(value, number);
    if (parsed != WholeNumber::number) {
        const std::string hint = parsed == WholeNumber::not_a_number
                                     ? ""
                                     : " (see " + std::string(run.program.name) + " -h)";
        tell(run, what + " " + quoted_as_typed(value) + " " + whole_number_refusal(parsed) + hint);
        return false;
    }
    (letter == 'r' ? records.record_length : records.encoding) = number;
    return true;
}

// The options of one letter, through getopt, into `options`; `batch` when -o is given and
// `first_path` the argument after the options. Answers run, or what ends the parse there.
ParseOutcome take_letter_options(ExportRun& run, std::vector<std::string>& storage,
                                 ExportOptions& options, bool& batch, std::size_t& first_path) {
    const char* const letters = option_letters(run.program);
    std::vector<char*> argv;
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    opterr = 0;
    optind = 1;
    ExportRequest& request = options.request;
    int letter = 0;
    while ((letter = getopt(static_cast<int>(storage.size()), argv.data(), letters)) != -1) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (letter) {
        case 'n': request.network = value; break;
        case 't': request.station = value; break;
        case 'l': request.location = value; break;
        case 'c': request.channel = value; break;
        case 'i': request.instrument = value; break;
        case 'o':
            options.output_folder = value;
            batch = true;
            break;
        case 'q': options.quiet = true; break;
        case 'r':
        case 'e':
            if (!take_record_number(run, letter, value, request.mseed)) {
                return ParseOutcome::refused;
            }
            break;
        case 'V': return ParseOutcome::version;
        case 'h': return ParseOutcome::usage;
        default: return refuse_letter(run, letters);
        }
    }
    first_path = static_cast<std::size_t>(optind);
    return ParseOutcome::run;
}

// The paths after the options: one input and one output, or with -o the inputs; false after
// the refusal of any other count.
bool take_paths(ExportRun& run, const std::vector<std::string>& storage, std::size_t first_path,
                bool batch, ExportOptions& options) {
    const std::string name = run.program.name;
    const std::size_t paths = storage.size() - first_path;
    if (batch && paths == 0) {
        tell(run, "give the input files to write into " + quoted_as_typed(options.output_folder) +
                      "; see " + name + " -h");
        return false;
    }
    if (batch) {
        options.input_paths.assign(storage.begin() + static_cast<std::ptrdiff_t>(first_path),
                                   storage.end());
        return true;
    }
    if (paths != 2) {
        tell(run, "give one input file and one output file (" + std::to_string(paths) +
                      (paths == 1 ? " path" : " paths") + " given), or -o DIR and the input "
                      "files; see " + name + " -h");
        return false;
    }
    options.input_path = storage[first_path];
    options.output_path = storage[first_path + 1];
    return true;
}

// --rate into the request and --stations into the options; empty, or the refusal (that of
// --stations where both are refused).
std::string take_long_values(const LongValues& values, ExportOptions& options) {
    std::string refusal;
    if (values.rate) {
        ExactRate rate{};
        refusal = parse_nominal_rate(*values.rate, rate);
        if (refusal.empty()) {
            options.request.nominal_rate = rate;
        } else {
            refusal = "rate " + refusal;
        }
    }
    if (values.stations) {
        options.stations_path = *values.stations;
        if (options.stations_path.empty()) refusal = "option --stations needs a file";
    }
    return refusal;
}

ParseOutcome parse_options(ExportRun& run, const std::vector<std::string>& arguments,
                           ExportOptions& options) {
    std::vector<std::string> storage = command_line(run.program, arguments);
    LongValues long_values;
    const std::string long_refusal =
        take_long_options(storage, option_letters(run.program), long_values);
    if (!long_refusal.empty()) return refuse_with_usage_hint(run, long_refusal);
    bool batch = false;
    std::size_t first_path = 0;
    const ParseOutcome outcome = take_letter_options(run, storage, options, batch, first_path);
    if (outcome != ParseOutcome::run) return outcome;
    if (!take_paths(run, storage, first_path, batch, options)) return ParseOutcome::refused;
    // The request is checked before any input is opened (each input's plan checks it again,
    // with what its row of the station table adds).
    std::string refusal = take_long_values(long_values, options);
    if (refusal.empty()) {
        refusal = refusal_text(check_export_request(run.program.format, options.request),
                               options.request);
    }
    if (refusal.empty()) return ParseOutcome::run;
    tell(run, refusal);
    return ParseOutcome::refused;
}

// Standard output as the output (the path "-"): the checks the converter makes of it, then the
// stream itself, written directly and closed at the end as a file is.
int open_standard_output(ExportRun& run) {
    const StreamBar& held = run.streams.output_bar;
    std::string refusal;
    if (is_terminal(stdout)) {
        refusal = "standard output is a terminal; name an output file, or redirect it";
    } else if (standard_output_reaches(run.streams, run.input)) {
        refusal = "standard output " + std::string(output_refusal_text(OutputRefusal::is_input));
    } else if (held.refusal != OutputRefusal::none) {
        refusal = output_refusal_said(held.refusal, "standard output", held.error);
    }
    if (!refusal.empty()) {
        tell(run, refusal);
        return export_refused;
    }
    // A message on the stream that carries the records (2>&1) would break them.
    if (run.streams.errors != nullptr &&
        (same_descriptor(stderr, stdout) || same_file(stderr, stdout))) {
        bar_standard_error(run.streams);
    }
    set_binary(stdout);
    run.output.stream = stdout;
    run.output.path = "standard output";
    return export_ok;
}

// The input's read failed (`error`, its errno): nothing is written.
int read_error(ExportRun& run, const std::string& input_path, int error) {
    tell(run, input_path + ": read error: " + cause(error) + "; nothing written");
    return export_incomplete;
}

// Opens the input as run.input and its event; export_ok, or the status after its message.
int open_input(ExportRun& run, const std::string& input_path) {
    const InputOutcome opened = open_program_input(input_path, run.streams, run.input);
    switch (opened) {
    case InputOutcome::opened: return export_ok;
    case InputOutcome::cannot_open:
        tell(run, "cannot open input file " + input_path + ": " + cause(run.input.error));
        return export_refused;
    case InputOutcome::read_error: return read_error(run, input_path, run.input.error);
    case InputOutcome::invalid: break;
    }
    tell(run, input_path + ": Invalid KVO event file. " + status_text(run.input.status));
    return export_refused;
}

// The samples the input holds, up to the header's count; export_ok, or the status after its
// message (a read error, no samples at all).
// The samples the file holds, read straight into memory that nothing fills first.
struct HeldSamples {
    std::unique_ptr<std::int16_t[]> data;
    std::size_t count = 0;
};

int read_event_samples(ExportRun& run, const std::string& input_path, EventFile& event,
                       HeldSamples& samples) {
    const auto stored = static_cast<std::size_t>(event.stored_samples);
    samples.data.reset(new std::int16_t[stored]);
    samples.count = read_samples(event, samples.data.get(), stored);
    if (event.read_failed) return read_error(run, input_path, errno);
    if (samples.count == 0) {
        tell(run, input_path + ": the file holds no samples");
        return export_refused;
    }
    return export_ok;
}

}  // namespace

int open_named_output(ExportRun& run, const OutputPlace& place, Replacement replacement,
                      const std::string& subject) {
    const std::string& path = place.path;
    if (run.stations_file != nullptr && same_file(run.stations_file, path)) {
        tell(run, subject + "output file " + path + " is the station table; nothing written");
        return export_refused;
    }
    // The output is compared with the input before anything can change it: by identity, by its
    // looks for a mirror that identity cannot see (FUSE, NFS, SMB) or a copy, and no event file
    // is overwritten.
    if (!open_checked_output(place, &run.input.look, OutputForm::binary, replacement,
                             run.output)) {
        tell(run, subject + output_failure_said(run.output, "output file " + path));
        return export_refused;
    }
    return export_ok;
}

int make_export(ExportRun& run, const std::string& input_path, const ExportOptions& options,
                MadeExport& made) {
    int status = open_input(run, input_path);
    if (status != export_ok) return status;
    EventFile& event = run.input.event;
    const Header header = decode_header(event.prefix, event.header, event.sample_count);
    const ExportRequest request = request_for(run, options, input_path, header);
    const ExportFormat& format = run.program.format;
    const ExportRefusal refusal = plan_export(format, header, request, made.plan);
    if (refusal != ExportRefusal::none) {
        tell(run, input_path + ": " + refusal_text(refusal, request, header));
        return export_refused;
    }
    HeldSamples samples;
    status = read_event_samples(run, input_path, event, samples);
    if (status != export_ok) return status;
    // The whole output is made before the output is opened: nothing is created or emptied when
    // it cannot be.
    made.bytes = format.make(header, made.plan, samples.data.get(), samples.count);
    if (made.bytes.empty()) return out_of_memory(run, input_path);
    made.samples = samples.count;
    made.sample_count = event.sample_count;
    return export_ok;
}

int out_of_memory(ExportRun& run, const std::string& input_path) {
    // A batch's output given up here no longer waits for the batch's flush.
    run.batch = nullptr;
    abandon_output(run.output);
    tell(run, input_path + ": " + cause(ENOMEM) + "; nothing written");
    return export_incomplete;
}

int write_export(ExportRun& run, const std::string& input_path, const MadeExport& made,
                 const std::string& subject) {
    // A data block shorter than the count is exported as far as it goes, as the dump lists it.
    if (!made.plan.note.empty()) note(run, input_path + ": " + made.plan.note);
    if (made.samples < static_cast<std::size_t>(made.sample_count)) {
        note(run, input_path + " holds " + std::to_string(made.samples) + " of its " +
                      std::to_string(made.sample_count) + " samples; those are written");
    }
    // A regular file is replaced only when every byte is written and closed; the old one is
    // kept otherwise.
    const std::vector<unsigned char>& bytes = made.bytes;
    const bool written = write_output(run.output, bytes.data(), bytes.size());
    if (!written || !(run.batch != nullptr ? finish_into_batch(run.output, *run.batch, run.batch_tag)
                                           : finish_output(run.output))) {
        const int error = run.output.error;
        abandon_output(run.output);
        tell(run, subject + run.output.path + ": write error: " + cause(error));
        return export_incomplete;
    }
    return export_ok;
}

namespace {

int convert(ExportRun& run, const ExportOptions& options) {
    MadeExport made;
    const int status = make_export(run, options.input_path, options, made);
    if (status != export_ok) return status;
    const int opened_output =
        options.output_path == "-"
            ? open_standard_output(run)
            : open_named_output(run, place_at(options.output_path), Replacement::whole, "");
    if (opened_output != export_ok) return opened_output;
    return write_export(run, options.input_path, made, "");
}

// The usage text or the version, where the run's answers go.
int answer(const ExportRun& run, const std::string& text) {
    return answer(run.streams, text) ? export_ok : export_incomplete;
}

}  // namespace

int run_export(const ExportProgram& program, const std::vector<std::string>& arguments) {
    ExportRun run{program, take_standard_streams(arguments), {}, {}, false, 0, nullptr, nullptr,
                  0};
    ExportOptions options;
    switch (parse_options(run, arguments, options)) {
    case ParseOutcome::usage: return answer(run, usage_text(program));
    case ParseOutcome::version:
        return answer(run, std::string(program.name) + " " + KVO_VERSION + "\n");
    case ParseOutcome::refused: return export_refused;
    case ParseOutcome::run: break;
    }
    run.quiet = options.quiet;
    const int status = with_memory_recovery(run, options.input_path, [&] {
        const int read = options.stations_path.empty() ? export_ok
                                                       : read_station_option(run, options);
        if (read != export_ok) return read;
        return options.input_paths.empty() ? convert(run, options) : run_batch(run, options);
    });
    close_program_input(run.input);
    if (run.stations_file != nullptr) std::fclose(run.stations_file);
    return status;
}

}  // namespace kvo
