// Any byte sequence as an event file in memory, through the whole in-process pipeline: open
// and check, then the dump in each of the three modes, each into a temporary file, and the
// exports to SAC and (where libmseed is built in) miniSEED. The same bytes are read through the
// reader's other entries as well: a C stream over a temporary file, and a byte source that
// answers in pieces, may say its size and may fail, all three as the input's own bytes choose;
// each must give what the event in memory gives, up to a failure.
//
// The input ends in a control block (export_control.h) that chooses the export request (codes,
// instrument letter, record length, encoding) and how the outputs fail: a full disk or an I/O
// error after a chosen count of bytes, or a failing close.
//
// Besides the sanitizers' checks, the three dumps must agree with each other: the combined dump
// is the header-only report, the line "Data:", then the data-only listing; and the listing holds
// one line per whole sample present, up to the sample count. A request is refused exactly when
// a code or the format is malformed, or the file gives no rate, start or default code; an export
// that is made holds every sample present: the SAC file as float32 after its header, the
// miniSEED records, unpacked again by libmseed, in order. Written through the library's writers
// and through the programs' guarded output onto an output that fails, each reports a failure
// exactly when the output failed, and writes the bytes the library makes in memory when it did
// not; a file replaced whole keeps what it held when the disk fills up, and no temporary file
// is left. A file holding the input is refused as an output exactly when it is an event file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <kvo/export.h>
#include <kvo/header.h>
#include <kvo/reader.h>
#include <kvo/sac.h>
#ifdef KVO2ASCII_FUZZ_MSEED
#include <kvo/mseed.h>
#include <libmseed.h>
#endif

#include "dump/dump.h"
#include "export_control.h"
#include "fuzz_entry.h"
#include "host/output_file.h"
#include "scratch_files.h"

namespace {

using kvo::DumpMode;
using kvo::Status;
using kvo::fuzz::ExportControl;
using kvo::fuzz::Failure;
using kvo::fuzz::require;

// A block of its own for each status and each band code, so that the fuzzer keeps an input for
// every check that refuses a file and every band: the header's bounds are a walk over a table,
// and the band a chain of comparisons of computed values, which give it one edge for all of
// them. The empty barrier keeps the compiler from making the cases one table lookup.
#define KVO_FUZZ_EDGE(name) \
    case name: asm volatile("" ::: "memory"); ++reached[__LINE__ % 64]; break

void reach_status(Status status) {
    static volatile unsigned reached[64];
    switch (status) {
        KVO_FUZZ_EDGE(Status::ok);
        KVO_FUZZ_EDGE(Status::too_short);
        KVO_FUZZ_EDGE(Status::wrong_marker);
        KVO_FUZZ_EDGE(Status::unknown_version);
        KVO_FUZZ_EDGE(Status::start_year_out_of_range);
        KVO_FUZZ_EDGE(Status::start_month_out_of_range);
        KVO_FUZZ_EDGE(Status::start_day_out_of_range);
        KVO_FUZZ_EDGE(Status::start_hour_out_of_range);
        KVO_FUZZ_EDGE(Status::start_minute_out_of_range);
        KVO_FUZZ_EDGE(Status::start_second_out_of_range);
        KVO_FUZZ_EDGE(Status::end_hour_out_of_range);
        KVO_FUZZ_EDGE(Status::end_minute_out_of_range);
        KVO_FUZZ_EDGE(Status::end_second_out_of_range);
        KVO_FUZZ_EDGE(Status::sample_count_out_of_range);
        KVO_FUZZ_EDGE(Status::read_error);
    }
}

void reach_band(char band) {
    static volatile unsigned reached[64];
    switch (band) {
        KVO_FUZZ_EDGE('J'); KVO_FUZZ_EDGE('F'); KVO_FUZZ_EDGE('C'); KVO_FUZZ_EDGE('H');
        KVO_FUZZ_EDGE('B'); KVO_FUZZ_EDGE('M'); KVO_FUZZ_EDGE('L'); KVO_FUZZ_EDGE('V');
        KVO_FUZZ_EDGE('U'); KVO_FUZZ_EDGE('W'); KVO_FUZZ_EDGE('R'); KVO_FUZZ_EDGE('P');
        KVO_FUZZ_EDGE('T'); KVO_FUZZ_EDGE('Q');
        default: std::abort();
    }
}
#undef KVO_FUZZ_EDGE

// The band code of a rate, as the field's table has it: the rate's decade (or half decade, below
// 1 per second) in floating point, where the rate lies clear of a band's lower bound.
void check_band(const kvo::ExactRate& rate) {
    const char band = kvo::band_code(rate);
    reach_band(band);
    struct Band {
        double lowest;
        char code;
    };
    static const Band bands[] = {{5000, 'J'}, {1000, 'F'}, {250, 'C'}, {80, 'H'}, {10, 'B'},
                                 {1, 'M'},    {0.31622776601683794, 'L'},
                                 {0.031622776601683794, 'V'}, {0.0031622776601683794, 'U'},
                                 {1e-3, 'W'}, {1e-4, 'R'}, {1e-5, 'P'}, {1e-6, 'T'}, {0, 'Q'}};
    const double value = static_cast<double>(rate.samples) / rate.seconds;
    for (const Band& lower : bands) {
        const double margin = 1e-9 * lower.lowest;
        if (value > lower.lowest + margin) {
            require(band == lower.code);
            return;
        }
        if (value >= lower.lowest - margin) return;  // on a bound: the exact comparison decides
    }
}

struct DumpResult {
    Status status = Status::ok;
    std::int32_t sample_count = 0;
    std::string text;
};


// Everything written to `stream` so far.
std::string contents(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;) {
        text.append(block, got);
    }
    require(std::ferror(stream) == 0);
    return text;
}

DumpResult dump(const std::uint8_t* data, std::size_t size, DumpMode mode) {
    DumpResult result;
    kvo::EventFile event;
    result.status = kvo::open_event_buffer(data, size, event);
    require(kvo::status_text(result.status) != nullptr);
    if (result.status != Status::ok) return result;
    result.sample_count = event.sample_count;

    std::FILE* output = std::tmpfile();
    require(output != nullptr);
    require(kvo::write_dump(output, event, mode).status == kvo::DumpStatus::complete);
    result.text = contents(output);
    require(std::fclose(output) == 0);
    return result;
}

std::size_t line_count(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

void check_sac(const std::vector<unsigned char>& sac, const std::vector<std::int16_t>& samples) {
    require(sac.size() == kvo::sac_header_size + 4 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint32_t bits = kvo::load_le32(sac.data() + kvo::sac_header_size + 4 * i);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        require(value == static_cast<float>(samples[i]));
    }
}

#ifdef KVO2ASCII_FUZZ_MSEED
// The records, each unpacked by libmseed, give back the samples in order.
void check_mseed(const std::vector<unsigned char>& records, const kvo::MseedFormat& format,
                 const std::vector<std::int16_t>& samples) {
    const std::size_t length = static_cast<std::size_t>(format.record_length);
    require(!records.empty() && records.size() % length == 0);
    std::size_t next = 0;
    for (std::size_t at = 0; at < records.size(); at += length) {
        MSRecord* record = nullptr;
        require(msr_unpack(const_cast<char*>(reinterpret_cast<const char*>(records.data() + at)),
                           format.record_length, &record, 1, 0) == MS_NOERROR);
        const auto* values = static_cast<const std::int32_t*>(record->datasamples);
        for (std::int64_t i = 0; i < record->numsamples; ++i, ++next) {
            require(next < samples.size() && values[i] == samples[next]);
        }
        msr_free(&record);
    }
    require(next == samples.size());
}
#endif

// From `shortest` to `longest` of A-Z and 0-9.
bool well_formed(const std::string& code, std::size_t shortest, std::size_t longest) {
    return code.size() >= shortest && code.size() <= longest &&
           std::all_of(code.begin(), code.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

bool absent_or_well_formed(const std::optional<std::string>& code, std::size_t shortest,
                           std::size_t longest) {
    return !code.has_value() || well_formed(*code, shortest, longest);
}

// A request is refused exactly when a code given or the instrument letter is malformed, with a
// reason that names one of those, and the plan refuses it first; a plan that is made holds
// well-formed codes, the given ones as given.
void check_request_refusal(const kvo::ExportRequest& request, kvo::ExportRefusal planned,
                           const kvo::ExportPlan& plan) {
    using kvo::ExportRefusal;
    const ExportRefusal asked = kvo::check_request(request);
    const bool instrument_known = request.instrument == "N" || request.instrument == "H";
    const bool request_ok = absent_or_well_formed(request.network, 0, 2) &&
                            absent_or_well_formed(request.station, 1, 5) &&
                            absent_or_well_formed(request.location, 0, 2) &&
                            absent_or_well_formed(request.channel, 3, 3) && instrument_known;
    require((asked == ExportRefusal::none) == request_ok);
    require(!kvo::refusal_text(asked, request).empty() || asked == ExportRefusal::none);
    switch (asked) {
    case ExportRefusal::network_character:
    case ExportRefusal::network_too_long: require(request.network.has_value()); break;
    case ExportRefusal::station_character:
    case ExportRefusal::station_too_long:
    case ExportRefusal::station_empty: require(request.station.has_value()); break;
    case ExportRefusal::location_character:
    case ExportRefusal::location_too_long: require(request.location.has_value()); break;
    case ExportRefusal::channel_character:
    case ExportRefusal::channel_too_long:
    case ExportRefusal::channel_too_short: require(request.channel.has_value()); break;
    case ExportRefusal::instrument_unknown: require(!instrument_known); break;
    default: require(asked == ExportRefusal::none); break;
    }
    if (asked != ExportRefusal::none) require(planned == asked);
    if (planned != ExportRefusal::none) return;
    const kvo::Codes& codes = plan.codes;
    require(well_formed(codes.network, 0, 2) && well_formed(codes.station, 1, 5) &&
            well_formed(codes.location, 0, 2) && well_formed(codes.channel, 3, 3));
    require(codes.network == request.network.value_or("XX"));
    require(codes.location == request.location.value_or(""));
    require(!request.station.has_value() || codes.station == *request.station);
    require(request.channel.has_value() ? codes.channel == *request.channel
                                        : codes.channel[1] == request.instrument[0]);
}

// An output that takes bytes until the point the control block chose, then fails as it chose:
// a C stream over it (fopencookie), whose writes answer what the sink took.
struct FailingSink {
    bool fails;
    Failure failure;
    std::size_t takes;  // bytes taken before a full or io failure
    std::string taken;
    bool failed = false;

    static ssize_t write(void* cookie, const char* bytes, std::size_t size) {
        auto& sink = *static_cast<FailingSink*>(cookie);
        std::size_t count = size;
        if (sink.fails && sink.failure != Failure::close) {
            // A failed output stays failed: nothing later is taken.
            const std::size_t room = sink.failed ? 0 : sink.takes - sink.taken.size();
            if (count > room) {
                count = sink.failure == Failure::full ? room : 0;
                sink.failed = true;
                errno = sink.failure == Failure::full ? ENOSPC : EIO;
            }
        }
        sink.taken.append(bytes, count);
        // A count short of `size` (0 for none: never negative) is the stream's write error.
        return static_cast<ssize_t>(count);
    }

    static int close(void* cookie) {
        const auto& sink = *static_cast<FailingSink*>(cookie);
        if (!sink.fails || sink.failure != Failure::close) return 0;
        errno = EIO;
        return EOF;
    }

    // Whether an output of `size` bytes fails on this sink.
    bool must_fail(std::size_t size) const {
        return fails && (failure == Failure::close || takes < size);
    }

    int error() const { return failure == Failure::full ? ENOSPC : EIO; }
};

// `write` puts `expected` onto a stream over a sink that fails as `control` says and closes it:
// it says a failure exactly when the sink failed, and the sink took all of `expected`, or after
// a failure a beginning of it no longer than the failure point.
template <typename Write>
void write_to_sink(const std::vector<unsigned char>& expected, bool fails,
                   const ExportControl& control, Write write) {
    FailingSink sink{fails, control.failure, control.fail_at, {}};
    const cookie_io_functions_t calls{nullptr, FailingSink::write, nullptr, FailingSink::close};
    std::FILE* const stream = fopencookie(&sink, "wb", calls);
    require(stream != nullptr);
    const bool written = write(stream, sink);
    const bool failed = sink.must_fail(expected.size());
    require(written == !failed);
    const std::string whole(expected.begin(), expected.end());
    if (!failed || control.failure == Failure::close) {
        require(sink.taken == whole);
    } else {
        require(sink.taken.size() <= control.fail_at &&
                whole.compare(0, sink.taken.size(), sink.taken) == 0);
    }
}

// An output written through the library's writer (`write_file`, one of write_sac and
// write_mseed) and then through the guarded output path of the programs, each onto a failing
// sink; `expected` is what the library makes in memory.
template <typename WriteFile>
void write_output_failing(const std::vector<unsigned char>& expected, bool fails,
                          const ExportControl& control, WriteFile write_file) {
    write_to_sink(expected, fails, control, [&](std::FILE* stream, const FailingSink&) {
        const bool written = write_file(stream);
        return std::fclose(stream) == 0 && written;
    });
    write_to_sink(expected, fails, control, [&](std::FILE* stream, const FailingSink& sink) {
        kvo::OutputFile output;
        output.stream = stream;
        output.path = "the failing output";
        const bool finished = kvo::write_output(output, expected.data(), expected.size()) &&
                              kvo::finish_output(output);
        if (!finished) {
            kvo::abandon_output(output);
            // The cause, where the stream kept one, is the sink's.
            require(output.error == 0 || output.error == sink.error());
        }
        return finished;
    });
}

std::string file_contents(const std::string& path) {
    std::string bytes;
    require(kvo::fuzz::read_whole(path, bytes));
    return bytes;
}

// An existing file replaced whole by `bytes` through the guarded output, the disk filling up
// at the failure point where the output fails (the temporary file's descriptor becomes
// /dev/full's): the replacement succeeds exactly when no byte is lost, and otherwise the file
// keeps what it held and no temporary file is left.
void replace_file(const std::vector<unsigned char>& bytes, bool fails, std::uint32_t fail_at) {
    const std::string target = kvo::fuzz::scratch_path("replaced");
    const std::string before = "what the output held before\n";
    kvo::fuzz::put_file(target, before);
    require(kvo::check_output_path(target, nullptr, nullptr) == kvo::OutputRefusal::none);
    kvo::OutputFile output;
    require(kvo::open_output(target, nullptr, kvo::OutputForm::binary,
                             kvo::Replacement::whole, output));
    const bool fill_up = fails && fail_at < bytes.size();
    const std::size_t first = fill_up ? fail_at : bytes.size();
    bool written = kvo::write_output(output, bytes.data(), first);
    if (fill_up) {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        require(full >= 0 && ::dup2(full, fileno(output.stream)) >= 0 && ::close(full) == 0);
        written = kvo::write_output(output, bytes.data() + first, bytes.size() - first) &&
                  written;
    }
    const bool finished = written && kvo::finish_output(output);
    if (!finished) {
        kvo::abandon_output(output);
        require(output.error == ENOSPC);
    }
    require(finished == !fill_up);
    require(file_contents(target) == (finished ? std::string(bytes.begin(), bytes.end()) : before));
    require(kvo::fuzz::folder_state().size() == 1);
    require(::unlink(target.c_str()) == 0);
}

// A file that holds the input is refused as an output exactly when the input is an event file.
void check_input_as_output(const std::uint8_t* data, std::size_t size, Status status) {
    const std::string held = kvo::fuzz::scratch_path("held.kvo");
    kvo::fuzz::put_file(held, std::string(data, data + size));
    const kvo::OutputRefusal refusal = kvo::check_output_path(held, nullptr, nullptr);
    require(refusal == (status == Status::ok ? kvo::OutputRefusal::event_file
                                             : kvo::OutputRefusal::none));
    require(file_contents(held) == std::string(data, data + size));
    require(::unlink(held.c_str()) == 0);
}

// Both exports of an opened event with the request that the control block makes, each through
// the export's steps in its format (the request, the plan, the samples, the format's make):
// refused with a reason that makes sense, or written in memory, through the library's writers
// and through the guarded output onto outputs that fail as the block says, and into a replaced
// file.
void export_event(const std::uint8_t* data, std::size_t size, const ExportControl& control) {
    kvo::EventFile event;
    require(kvo::open_event_buffer(data, size, event) == Status::ok);
    const kvo::Header header = kvo::decode_header(event.prefix, event.header, event.sample_count);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(event.sample_count));
    samples.resize(kvo::read_samples(event, samples.data(), samples.size()));
    kvo::ExportRequest request = control.request;
    request.mseed = control.format;

    // The band of the file's rate, whatever the request: a plan of codes that are all given
    // has the rate whenever the file gives one.
    kvo::ExportPlan rate_plan{};
    (void)kvo::plan_export(header, {"XX", "FUZZ", "00", "HNZ", "N"}, rate_plan);
    if (rate_plan.rate.samples > 0) check_band(rate_plan.rate);

    kvo::ExportPlan plan{};
    const kvo::ExportRefusal refusal = kvo::plan_export(kvo::sac_format, header, request, plan);
    require(!kvo::refusal_text(refusal, request, header).empty() ||
            refusal == kvo::ExportRefusal::none);
    check_request_refusal(request, refusal, plan);
    if (refusal != kvo::ExportRefusal::none || samples.empty()) return;
    require(plan.rate.samples > 0 && plan.rate.seconds > 0);

    const std::vector<unsigned char> sac =
        kvo::sac_format.make(header, plan, samples.data(), samples.size());
    check_sac(sac, samples);
    write_output_failing(sac, control.sac_fails, control, [&](std::FILE* stream) {
        return kvo::write_sac(stream, header, plan, samples.data(), samples.size());
    });
    std::vector<unsigned char> replacement = sac;
    bool replacement_fails = control.sac_fails;
#ifdef KVO2ASCII_FUZZ_MSEED
    // The request passed, so miniSEED refuses only the records it asks for.
    const kvo::MseedFormat& format = control.format;
    const std::int32_t length = format.record_length;
    const bool length_ok = length >= 256 && length <= 8192 && (length & (length - 1)) == 0;
    const bool encoding_ok = format.encoding == 1 || format.encoding == 10 ||
                             format.encoding == 11;
    kvo::ExportPlan mseed_plan{};
    const kvo::ExportRefusal mseed_refusal =
        kvo::plan_export(kvo::mseed_format, header, request, mseed_plan);
    require(mseed_refusal == (!length_ok     ? kvo::ExportRefusal::record_length_invalid
                              : !encoding_ok ? kvo::ExportRefusal::encoding_unknown
                                             : kvo::ExportRefusal::none));
    require(!kvo::refusal_text(mseed_refusal, request).empty() ||
            mseed_refusal == kvo::ExportRefusal::none);
    if (mseed_refusal == kvo::ExportRefusal::none) {
        const std::vector<unsigned char> records =
            kvo::mseed_format.make(header, mseed_plan, samples.data(), samples.size());
        check_mseed(records, format, samples);
        write_output_failing(records, control.mseed_fails, control, [&](std::FILE* stream) {
            return kvo::write_mseed(stream, mseed_plan, format, samples.data(), samples.size());
        });
        if (control.replace_with_mseed) {
            replacement = records;
            replacement_fails = control.mseed_fails;
        }
    }
#endif
    replace_file(replacement, replacement_fails, control.fail_at);
}

// The input's bytes as a byte source whose piece sizes, size and failure point come from the
// bytes themselves, so that the fuzzer explores them with the event.
struct PiecewiseSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::size_t fail_at;    // reads from here on fail (size or beyond: none fails)
    bool size_known;
    std::size_t reads = 0;

    bool fails() const { return fail_at < size; }

    static std::ptrdiff_t read(void* context, unsigned char* buffer, std::size_t asked) {
        auto& source = *static_cast<PiecewiseSource*>(context);
        require(asked > 0);
        // At the end of the bytes the input has ended, unless the failure point lies before.
        if (source.at >= source.fail_at) return source.fails() ? -1 : 0;
        // 1 to 4096 bytes a piece, from a byte of the input.
        const std::size_t piece =
            1 + (source.data[(source.reads++ * 131) % source.size] * 17u) % 4096;
        std::size_t count = source.size - source.at;
        if (count > asked) count = asked;
        if (count > piece) count = piece;
        if (count > source.fail_at - source.at) count = source.fail_at - source.at;
        std::memcpy(buffer, source.data + source.at, count);
        source.at += count;
        return static_cast<std::ptrdiff_t>(count);
    }

    static std::int64_t bytes_held(void* context) {
        const auto& source = *static_cast<PiecewiseSource*>(context);
        return source.size_known ? static_cast<std::int64_t>(source.size) : -1;
    }
};

// The samples that `event` delivers, through runs and whole reads in turns of sizes taken
// from the input.
std::vector<std::int16_t> all_samples(kvo::EventFile& event, const std::uint8_t* data,
                                      std::size_t size) {
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> chunk(kvo::maximum_sample_count);
    for (std::size_t turn = 0;; ++turn) {
        const std::size_t limit = 1 + data[(turn * 7) % size] * 97u;
        std::size_t got = 0;
        if (turn % 2 == 0) {
            const kvo::SampleRun run = kvo::read_sample_run(event, limit);
            require(run.count <= limit);
            for (std::size_t i = 0; i < run.count; ++i) {
                chunk[i] = kvo::int16_from_le(run.bytes + i * kvo::sample_size);
            }
            got = run.count;
        } else {
            got = kvo::read_samples(event, chunk.data(), limit);
        }
        if (got == 0 && (turn % 2 == 1 || event.read_failed)) break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        require(samples.size() <= static_cast<std::size_t>(event.sample_count));
    }
    return samples;
}

// The read of an event from `pieces` gives what the event in memory gives, up to a failure: a
// read error in the header, or the samples before the failure point.
void check_pieces(const PiecewiseSource& pieces, Status opened, kvo::EventFile& event,
                  Status status, const kvo::EventFile& in_memory,
                  const std::vector<std::int16_t>& expected, const std::uint8_t* data,
                  std::size_t size) {
    reach_status(opened);
    require(kvo::status_text(opened)[0] != '\0');
    if (pieces.fails() && pieces.fail_at < kvo::first_sample_offset) {
        require(opened == Status::read_error);
        return;
    }
    require(opened == status);
    if (status != Status::ok) return;
    require(event.stored_samples ==
            (pieces.size_known ? in_memory.stored_samples : in_memory.sample_count));
    const std::vector<std::int16_t> samples = all_samples(event, data, size);
    require(samples.size() <= expected.size() &&
            std::equal(samples.begin(), samples.end(), expected.begin()));
    // All of them, or, where the source failed (a trailing odd byte's read may be the one),
    // those before the failure.
    const std::size_t before_failure =
        (pieces.fail_at - kvo::first_sample_offset) / kvo::sample_size;
    require(!event.read_failed || pieces.fails());
    require(samples.size() == (event.read_failed ? std::min(before_failure, expected.size())
                                                 : expected.size()));
}

ssize_t read_cookie(void* cookie, char* buffer, std::size_t size) {
    const std::ptrdiff_t got =
        PiecewiseSource::read(cookie, reinterpret_cast<unsigned char*>(buffer), size);
    if (got < 0) errno = EIO;
    return got;
}

// The stream entry and a byte source give what the event in memory gives: the same status
// and samples, or, after a failure, a read error in the header or the samples before it.
void read_through_sources(const std::uint8_t* data, std::size_t size) {
    kvo::EventFile in_memory;
    const Status status = kvo::open_event_buffer(data, size, in_memory);
    const std::vector<std::int16_t> expected =
        status == Status::ok ? all_samples(in_memory, data, size) : std::vector<std::int16_t>{};

    std::FILE* file = std::tmpfile();
    require(file != nullptr);
    require(std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0);
    std::rewind(file);
    kvo::EventFile from_stream;
    require(kvo::open_event_file(file, from_stream) == status);
    if (status == Status::ok) {
        require(from_stream.stored_samples == from_stream.sample_count);
        require(all_samples(from_stream, data, size) == expected);
        require(!from_stream.read_failed);
    }
    require(std::fclose(file) == 0);

    if (size == 0) return;
    const std::uint8_t last = data[size - 1];
    const std::size_t fail_at = last % 3 == 0 ? (size * last) / 256 : size;
    PiecewiseSource pieces{data, size, 0, fail_at, last % 2 == 0};
    const kvo::ByteSource source{&pieces, PiecewiseSource::read, PiecewiseSource::bytes_held};
    kvo::EventFile from_source;
    const Status opened = kvo::open_event_source(source, from_source);
    check_pieces(pieces, opened, from_source, status, in_memory, expected, data, size);

    // The same pieces through a C stream, read by the stream entry: fread meets the failure
    // after the bytes before it in one request (the stream's error is then found by the next),
    // or at the start of one. Its size is not known.
    PiecewiseSource stream_pieces{data, size, 0, fail_at, false};
    const cookie_io_functions_t calls{read_cookie, nullptr, nullptr, nullptr};
    std::FILE* const stream = fopencookie(&stream_pieces, "rb", calls);
    require(stream != nullptr);
    if (last % 5 == 0) std::setvbuf(stream, nullptr, _IONBF, 0);
    kvo::EventFile from_cookie;
    const Status cookie_opened = kvo::open_event_file(stream, from_cookie);
    check_pieces(stream_pieces, cookie_opened, from_cookie, status, in_memory, expected, data,
                 size);
    require(std::fclose(stream) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size) {
    ExportControl control;
    const std::size_t size = kvo::fuzz::read_control(input, input_size, control);
    const std::uint8_t* const data = input;
    const DumpResult both = dump(data, size, DumpMode::both);
    const DumpResult header = dump(data, size, DumpMode::header_only);
    const DumpResult samples = dump(data, size, DumpMode::data_only);

    require(both.status == header.status && both.status == samples.status);
    reach_status(both.status);
    if (size < kvo::first_sample_offset) require(both.status == Status::too_short);
    if (control.replace_the_input) check_input_as_output(data, size, both.status);
    // The stream and the byte source meet the short and invalid inputs too.
    read_through_sources(data, size);
    if (both.status != Status::ok) return 0;

    require(kvo::minimum_sample_count <= both.sample_count &&
            both.sample_count <= kvo::maximum_sample_count);
    require(both.text == header.text + "Data:\n" + samples.text);
    const std::size_t stored = (size - kvo::first_sample_offset) / kvo::sample_size;
    const std::size_t expected_lines =
        stored < static_cast<std::size_t>(both.sample_count)
            ? stored : static_cast<std::size_t>(both.sample_count);
    require(line_count(samples.text) == expected_lines);
    export_event(data, size, control);
    return 0;
}
