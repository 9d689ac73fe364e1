#include "export_run.h"

#include <algorithm>
#include <cstdint>
#include <getopt.h>
#include <memory>

#include <kvo/reader.h>
#include <kvo/version.h>

#include "run/host_files.h"
#include "run/input_alias.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kvo {
namespace {

struct ExportOptions {
    ExportRequest request;
    MseedFormat format;
    std::string input_path;
    std::string output_path;
};

enum class ParseOutcome { run, usage, version, refused };

void say(const ExportProgram& program, const std::string& text) {
    write_message(stderr, std::string(program.name) + ": " + text + "\n");
}

std::string usage_text(const ExportProgram& program) {
    const std::string name = program.name;
    const bool records = program.check_format != nullptr;
    const std::string indent(name.size() + 8, ' ');
    std::string text = "Usage: " + name + " [-n NET] [-t STA] [-l LOC] [-c CHA] [-i N|H]" +
                       (records ? " [-r BYTES]\n" + indent + "[-e ENCODING]" : "") +
                       " INPUT.kvo " + program.output_name + "\n       " + name + " -V | -h\n" +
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
    text += "  -V           print the version\n"
            "  -h           print this text\n";
    return text;
}

// A whole decimal number of digits only; a number too large for any check is kept as the
// largest int32, so that the range check names it.
bool parse_number(const char* text, std::int32_t& value) {
    if (*text == '\0') return false;
    std::int64_t parsed = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return false;
        parsed = std::min<std::int64_t>(parsed * 10 + (*digit - '0'), INT32_MAX);
    }
    value = static_cast<std::int32_t>(parsed);
    return true;
}

ParseOutcome parse_options(const ExportProgram& program, const std::vector<std::string>& arguments,
                           ExportOptions& options) {
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program.name);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const bool records = program.check_format != nullptr;
    // "+": options come before the paths, as POSIX has it; "--" ends them.
    const char* const letters = records ? "+n:t:l:c:i:r:e:Vh" : "+n:t:l:c:i:Vh";
    opterr = 0;
    optind = 1;
    int letter = 0;
    const int argc = static_cast<int>(storage.size());
    while ((letter = getopt(argc, argv.data(), letters)) != -1) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (letter) {
        case 'n': options.request.network = value; break;
        case 't': options.request.station = value; break;
        case 'l': options.request.location = value; break;
        case 'c': options.request.channel = value; break;
        case 'i': options.request.instrument = value; break;
        case 'r':
        case 'e': {
            std::int32_t number = 0;
            if (!parse_number(optarg, number)) {
                say(program, std::string(letter == 'r' ? "record length" : "encoding") +
                                 " \"" + value + "\" is not a whole number");
                return ParseOutcome::refused;
            }
            (letter == 'r' ? options.format.record_length : options.format.encoding) = number;
            break;
        }
        case 'V': return ParseOutcome::version;
        case 'h': return ParseOutcome::usage;
        default:
            if (optopt != 0 && std::string(letters).find(static_cast<char>(optopt)) !=
                                   std::string::npos) {
                say(program, std::string("option -") + static_cast<char>(optopt) +
                                 " needs a value");
            } else {
                say(program, std::string("unknown option -") + static_cast<char>(optopt));
            }
            say(program, "see " + std::string(program.name) + " -h");
            return ParseOutcome::refused;
        }
    }
    const std::size_t paths = static_cast<std::size_t>(argc - optind);
    if (paths != 2) {
        say(program, "give one input file and one output file (" + std::to_string(paths) +
                         (paths == 1 ? " path" : " paths") + " given); see " +
                         program.name + " -h");
        return ParseOutcome::refused;
    }
    options.input_path = storage[static_cast<std::size_t>(optind)];
    options.output_path = storage[static_cast<std::size_t>(optind) + 1];

    std::string refusal = refusal_text(check_request(options.request), options.request);
    if (refusal.empty() && records) refusal = program.check_format(options.format);
    if (!refusal.empty()) {
        say(program, refusal);
        return ParseOutcome::refused;
    }
    return ParseOutcome::run;
}

// Closes a stream on every way out.
struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

int convert(const ExportProgram& program, const ExportOptions& options) {
    const std::string& input_path = options.input_path;
    const std::string& output_path = options.output_path;
    const Stream input(open_input_file(input_path));
    if (!input) {
        say(program, "cannot open input file " + input_path);
        return export_refused;
    }
    // The reader buffers the sample data itself.
    std::setvbuf(input.get(), nullptr, _IONBF, 0);
    EventFile event;
    const Status opened = open_event_file(input.get(), event);
    if (opened == Status::read_error) {
        say(program, input_path + ": read error in the header; nothing written");
        return export_incomplete;
    }
    if (opened != Status::ok) {
        say(program, input_path + ": Invalid KVO event file. " + status_text(opened));
        return export_refused;
    }
    const Header header = decode_header(event.prefix, event.header, event.sample_count);
    ExportPlan plan{};
    const ExportRefusal refusal = plan_export(header, options.request, plan);
    if (refusal != ExportRefusal::none) {
        say(program, input_path + ": " + refusal_text(refusal, options.request, header));
        return export_refused;
    }

    std::vector<std::int16_t> samples(static_cast<std::size_t>(event.sample_count));
    samples.resize(read_samples(event, samples.data(), samples.size()));
    if (event.read_failed) {
        say(program, input_path + ": read error in the samples; nothing written");
        return export_incomplete;
    }
    if (samples.empty()) {
        say(program, input_path + ": the file holds no samples");
        return export_refused;
    }
    // A data block shorter than the count is exported as far as it goes, as the dump lists it.
    std::string short_note;
    if (samples.size() < static_cast<std::size_t>(event.sample_count)) {
        short_note = "note: the file holds " + std::to_string(samples.size()) + " of its " +
                     std::to_string(event.sample_count) + " samples; those are written";
    }

    // The output is compared with the input before anything can change it: by identity, and
    // by its looks for a mirror that identity cannot see (FUSE, NFS, SMB) or a copy.
    if (same_file(input.get(), output_path)) {
        say(program, "output file " + output_path + " is the input file");
        return export_refused;
    }
    InputLook input_look = look_at_input(input.get());
    if (looks_like_input(output_path, input_look)) {
        say(program, "output file " + output_path + " looks like the input file (a copy of it, "
                     "or the input reached through another file system)");
        return export_refused;
    }
    Stream output(open_output_file(output_path, input.get()));
    if (!output) {
        say(program, "cannot open output file " + output_path);
        return export_refused;
    }
#ifdef _WIN32
    _setmode(_fileno(output.get()), _O_BINARY);
#endif
    if (!plan.note.empty()) say(program, "note: " + plan.note);
    if (!short_note.empty()) say(program, short_note);
    const bool written = program.write(output.get(), header, plan, options.format,
                                       samples.data(), samples.size());
    // Closing flushes; a write error left on the stream counts as well.
    std::FILE* const stream = output.release();
    const bool stream_failed = std::ferror(stream) != 0;
    const bool closed = std::fclose(stream) == 0;
    if (!written || stream_failed || !closed) {
        say(program, output_path + ": write error; the output is incomplete");
        return export_incomplete;
    }
    return export_ok;
}

}  // namespace

int run_export(const ExportProgram& program, const std::vector<std::string>& arguments) {
    ExportOptions options;
    switch (parse_options(program, arguments, options)) {
    case ParseOutcome::usage:
        return write_message(stdout, usage_text(program)) ? export_ok : export_incomplete;
    case ParseOutcome::version:
        return write_message(stdout, std::string(program.name) + " " + KVO_VERSION + "\n")
                   ? export_ok : export_incomplete;
    case ParseOutcome::refused:
        return export_refused;
    case ParseOutcome::run:
        break;
    }
    return convert(program, options);
}

}  // namespace kvo
