#include "export_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <getopt.h>
#include <memory>
#include <new>
#include <optional>

#include <kvo/reader.h>
#include <kvo/version.h>

#include "host/host_files.h"
#include "host/input_alias.h"
#include "host/output_file.h"
#include "export/export_steps.h"

namespace kvo {

void say(ExportRun& run, const std::string& text) {
    if (run.notes == nullptr) return;
    // A batch's progress line on the terminal is blanked first; the batch draws it again.
    const std::string blank =
        run.progress_width == 0 ? "" : "\r" + std::string(run.progress_width, ' ') + "\r";
    run.progress_width = 0;
    write_message(run.notes, blank + run.program.name + ": " + text + "\n");
}

void note(ExportRun& run, const std::string& text) {
    if (!run.quiet) say(run, "note: " + text);
}

std::string cause(int error) { return std::strerror(error != 0 ? error : EIO); }

namespace {

enum class ParseOutcome { run, usage, version, refused };

// Standard output and standard error compared with every argument, as the converter does, and
// with what an event file holds (>> or 1<> onto a recording).
void choose_message_streams(const std::vector<std::string>& arguments, ExportRun& run) {
    run.notes = stream_barred(stderr, arguments) ? nullptr : stderr;
    run.answers = stream_barred(stdout, arguments) ? run.notes : stdout;
}

std::string usage_text(const ExportProgram& program) {
    const std::string name = program.name;
    const bool records = program.check_format != nullptr;
    const std::string indent(name.size() + 8, ' ');
    std::string text = "Usage: " + name + " [-n NET] [-t STA] [-l LOC] [-c CHA] [-i N|H]" +
                       (records ? " [-r BYTES]\n" + indent + "[-e ENCODING]" : "") +
                       " INPUT.kvo " + program.output_name + "\n       " + name +
                       " [options] -o DIR INPUT.kvo...\n       " + name + " -V | -h\n" +
                       program.summary + "\n" +
                       "  -n NET       network code, up to 2 of A-Z 0-9 (default XX)\n"
                       "  -t STA       station code, up to 5 (default: the first five letters and\n"
                       "               digits of the sensor location)\n"
                       "  -l LOC       location code, up to 2 (default empty)\n"
                       "  -c CHA       channel code, 3 (default: band letter of the rate, the\n"
                       "               instrument letter, the orientation Z, N or E)\n"
                       "  -i N|H       instrument letter: N accelerometer (default),\n"
                       "               H seismometer\n";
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

// A whole decimal number, with an optional minus sign. One outside int32 is refused here with
// the text as typed; the range check of the writer's format names the others.
enum class NumberParse { number, not_a_number, too_large, too_small };

NumberParse parse_number(const std::string& text, std::int32_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    if (text.size() == first) return NumberParse::not_a_number;
    std::int64_t parsed = 0;
    bool large = false;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return NumberParse::not_a_number;
        parsed = parsed * 10 + (text[i] - '0');
        if (parsed > INT32_MAX) {
            large = true;
            parsed = INT32_MAX;
        }
    }
    if (large) return negative ? NumberParse::too_small : NumberParse::too_large;
    value = static_cast<std::int32_t>(negative ? -parsed : parsed);
    return NumberParse::number;
}

// The long options that the field's other programs understand, as their short letters; an
// option's value that looks like one (-t --help) is a value, not an option. Answers the first
// other long option, which is unknown, or empty.
std::string take_long_options(std::vector<std::string>& storage, const char* letters) {
    for (std::size_t i = 1; i < storage.size(); ++i) {
        std::string& argument = storage[i];
        if (argument == "--" || argument.size() < 2 || argument[0] != '-') break;
        if (argument == "--help") {
            argument = "-h";
        } else if (argument == "--version") {
            argument = "-V";
        } else if (argument[1] == '-') {
            return argument;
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

ParseOutcome parse_options(ExportRun& run, const std::vector<std::string>& arguments,
                           ExportOptions& options) {
    const ExportProgram& program = run.program;
    const bool records = program.check_format != nullptr;
    // "+": options come before the paths, as POSIX has it; "--" ends them.
    const char* const letters = records ? "+n:t:l:c:i:r:e:o:qVh" : "+n:t:l:c:i:o:qVh";
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program.name);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    const std::string unknown = take_long_options(storage, letters);
    if (!unknown.empty()) {
        say(run, "unknown option " + quoted_as_typed(unknown));
        say(run, "see " + std::string(program.name) + " -h");
        return ParseOutcome::refused;
    }
    std::vector<char*> argv;
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    opterr = 0;
    optind = 1;
    int letter = 0;
    bool batch = false;
    const int argc = static_cast<int>(storage.size());
    while ((letter = getopt(argc, argv.data(), letters)) != -1) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (letter) {
        case 'n': options.request.network = value; break;
        case 't': options.request.station = value; break;
        case 'l': options.request.location = value; break;
        case 'c': options.request.channel = value; break;
        case 'o':
            options.output_folder = value;
            batch = true;
            break;
        case 'q': options.quiet = true; break;
        case 'i': options.request.instrument = value; break;
        case 'r':
        case 'e': {
            const std::string what = letter == 'r' ? "record length" : "encoding";
            std::int32_t number = 0;
            const NumberParse parsed = parse_number(value, number);
            switch (parsed) {
            case NumberParse::not_a_number:
                say(run, what + " " + quoted_as_typed(value) + " is not a whole number");
                return ParseOutcome::refused;
            case NumberParse::too_large:
            case NumberParse::too_small:
                say(run, what + " " + quoted_as_typed(value) + " is far too " +
                             (parsed == NumberParse::too_large ? "large" : "small") + " (see " +
                             program.name + " -h)");
                return ParseOutcome::refused;
            case NumberParse::number: break;
            }
            (letter == 'r' ? options.format.record_length : options.format.encoding) = number;
            break;
        }
        case 'V': return ParseOutcome::version;
        case 'h': return ParseOutcome::usage;
        default: {
            const char typed[] = {'-', static_cast<char>(optopt), '\0'};
            const bool known = optopt != 0 && optopt != ':' &&
                               std::strchr(letters + 1, optopt) != nullptr;
            say(run, known ? std::string("option ") + typed + " needs a value"
                           : std::string("unknown option ") + quoted_as_typed(typed));
            say(run, "see " + std::string(program.name) + " -h");
            return ParseOutcome::refused;
        }
        }
    }
    const std::size_t paths = static_cast<std::size_t>(argc - optind);
    if (batch && paths == 0) {
        say(run, "give the input files to write into " + quoted_as_typed(options.output_folder) +
                     "; see " + program.name + " -h");
        return ParseOutcome::refused;
    }
    if (batch) {
        options.input_paths.assign(storage.begin() + optind, storage.end());
    } else if (paths != 2) {
        say(run, "give one input file and one output file (" + std::to_string(paths) +
                     (paths == 1 ? " path" : " paths") + " given), or -o DIR and the input "
                     "files; see " + program.name + " -h");
        return ParseOutcome::refused;
    } else {
        options.input_path = storage[static_cast<std::size_t>(optind)];
        options.output_path = storage[static_cast<std::size_t>(optind) + 1];
    }

    std::string refusal = refusal_text(check_request(options.request), options.request);
    if (refusal.empty() && records) refusal = program.check_format(options.format);
    if (!refusal.empty()) {
        say(run, refusal);
        return ParseOutcome::refused;
    }
    return ParseOutcome::run;
}

// Standard output as the output (the path "-"): the checks the converter makes of it, then the
// stream itself, written directly and closed at the end as a file is.
int open_standard_output(ExportRun& run, std::FILE* input, InputLook& look) {
    std::string refusal;
    if (is_terminal(stdout)) {
        refusal = "standard output is a terminal; name an output file, or redirect it";
    } else if (reaches_input(stdout, input, look)) {
        refusal = "standard output " + std::string(output_refusal_text(OutputRefusal::is_input));
    } else if (stream_holds_event_file(stdout)) {
        refusal =
            "standard output " + std::string(output_refusal_text(OutputRefusal::event_file));
    }
    if (!refusal.empty()) {
        say(run, refusal);
        return export_refused;
    }
    // A message on the stream that carries the records (2>&1) would break them.
    if (run.notes != nullptr && (same_descriptor(stderr, stdout) || same_file(stderr, stdout))) {
        run.notes = nullptr;
    }
    set_binary(stdout);
    run.output.stream = stdout;
    run.output.path = "standard output";
    return export_ok;
}

}  // namespace

int open_named_output(ExportRun& run, const std::string& path, InputLook& look,
                      Replacement replacement, const std::string& subject) {
    // The output is compared with the input before anything can change it: by identity, by its
    // looks for a mirror that identity cannot see (FUSE, NFS, SMB) or a copy, and no event file
    // is overwritten.
    const OutputRefusal refusal = check_output_path(path, run.input, &look);
    if (refusal != OutputRefusal::none) {
        say(run, subject + "output file " + path + " " + output_refusal_text(refusal));
        return export_refused;
    }
    if (!open_output(path, run.input, OutputForm::binary, replacement, run.output)) {
        say(run, subject + "cannot open output file " + path + ": " +
                     (run.output.error == EEXIST ? output_refusal_text(OutputRefusal::is_input)
                                                 : cause(run.output.error)));
        return export_refused;
    }
    return export_ok;
}

int make_export(ExportRun& run, const std::string& input_path, const ExportOptions& options,
                MadeExport& made) {
    const ExportProgram& program = run.program;
    run.input = open_input_file(input_path);
    if (run.input == nullptr) {
        say(run, "cannot open input file " + input_path + ": " + cause(errno));
        return export_refused;
    }
    // The reader buffers the sample data itself.
    std::setvbuf(run.input, nullptr, _IONBF, 0);
    // Standard error that reaches the input (2>> on a copy, or through a mirror) gets nothing.
    InputLook& input_look = made.input_look;
    input_look = look_at_input(run.input);
    if (run.notes != nullptr && reaches_input(stderr, run.input, input_look)) run.notes = nullptr;
    EventFile event;
    const Status opened = open_event_file(run.input, event);
    if (opened == Status::read_error) {
        say(run, input_path + ": read error: " + cause(errno) + "; nothing written");
        return export_incomplete;
    }
    if (opened != Status::ok) {
        say(run, input_path + ": Invalid KVO event file. " + status_text(opened));
        return export_refused;
    }
    const Header header = decode_header(event.prefix, event.header, event.sample_count);
    ExportPlan plan{};
    const ExportRefusal refusal = plan_export(header, options.request, plan);
    if (refusal != ExportRefusal::none) {
        say(run, input_path + ": " + refusal_text(refusal, options.request, header));
        return export_refused;
    }

    // Read straight into memory that nothing fills first.
    const std::unique_ptr<std::int16_t[]> samples(new std::int16_t[event.stored_samples]);
    const std::size_t read =
        read_samples(event, samples.get(), static_cast<std::size_t>(event.stored_samples));
    if (event.read_failed) {
        say(run, input_path + ": read error: " + cause(errno) + "; nothing written");
        return export_incomplete;
    }
    if (read == 0) {
        say(run, input_path + ": the file holds no samples");
        return export_refused;
    }
    // The whole output is made before the output is opened: nothing is created or emptied when
    // it cannot be.
    made.bytes = program.make(header, plan, options.format, samples.get(), read);
    if (made.bytes.empty()) {
        say(run, input_path + ": " + cause(ENOMEM) + "; nothing written");
        return export_incomplete;
    }
    made.plan = plan;
    made.samples = read;
    made.sample_count = event.sample_count;
    return export_ok;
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
    if (!write_output(run.output, bytes.data(), bytes.size()) || !finish_output(run.output)) {
        const int error = run.output.error;
        abandon_output(run.output);
        say(run, subject + run.output.path + ": write error: " + cause(error));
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
            ? open_standard_output(run, run.input, made.input_look)
            : open_named_output(run, options.output_path, made.input_look, Replacement::whole,
                                "");
    if (opened_output != export_ok) return opened_output;
    return write_export(run, options.input_path, made, "");
}

// The usage text or the version, where the run's answers go.
int answer(const ExportRun& run, const std::string& text) {
    return run.answers != nullptr && write_message(run.answers, text) ? export_ok
                                                                       : export_incomplete;
}

}  // namespace

int run_export(const ExportProgram& program, const std::vector<std::string>& arguments) {
    // A standard descriptor closed at the start would be taken by the output file, and a note
    // would land in it.
    hold_standard_descriptors();
    ExportRun run{program, stderr, stdout, nullptr, {}, false, 0};
    choose_message_streams(arguments, run);
    ExportOptions options;
    switch (parse_options(run, arguments, options)) {
    case ParseOutcome::usage: return answer(run, usage_text(program));
    case ParseOutcome::version:
        return answer(run, std::string(program.name) + " " + KVO_VERSION + "\n");
    case ParseOutcome::refused: return export_refused;
    case ParseOutcome::run: break;
    }
    run.quiet = options.quiet;
    if (!options.input_paths.empty()) return run_batch(run, options);
    int status = export_incomplete;
    try {
        status = convert(run, options);
    } catch (const std::bad_alloc&) {
        // The samples or the output's bytes did not fit in memory: nothing is replaced.
        abandon_output(run.output);
        say(run, options.input_path + ": " + cause(ENOMEM) + "; nothing written");
        status = export_incomplete;
    }
    if (run.input != nullptr) std::fclose(run.input);
    return status;
}

}  // namespace kvo
