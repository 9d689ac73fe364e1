// Writes event files made with the event-file builder into a folder:
//   make_event_set FOLDER               the set for comparing the dumps of builds on different
//                                       hosts (its names are printed)
//   make_event_set --fuzz-seeds FOLDER  the seed corpora of the fuzz targets: FOLDER/event_file/
//                                       (the set above, the tests' files, short, odd and cut files,
//                                       long counts, each ending in an export request, and
//                                       requests that are refused or whose outputs fail) and
//                                       FOLDER/command_line/ (argument lists, split at zero
//                                       bytes); the valgrind runs use them too
//   make_event_set --help               the usage; any other argument that begins with "-" is
//                                       refused
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "event_set.h"
#include "export_control.h"
#include "tool_arguments.h"

namespace {

namespace fs = std::filesystem;
using namespace kvo;
using namespace kvo::eventgen;
using namespace kvo::header_field;
using Bytes = std::vector<unsigned char>;

EventImage changed(EventImage image, const std::function<void(EventImage&)>& change) {
    change(image);
    return image;
}

Bytes cut(const EventImage& image, std::size_t size) {
    Bytes bytes = file_bytes(image);
    bytes.resize(size);
    return bytes;
}

void append_control(Bytes& bytes, const fuzz::ExportControl& control) {
    const std::vector<std::uint8_t> block = fuzz::control_block(control);
    bytes.insert(bytes.end(), block.begin(), block.end());
}

// One event with requests that are refused, and with outputs that fail at their edges: the
// first byte, the end of the SAC header, inside a record, past the end, at the close.
void append_export_seeds(std::vector<std::pair<std::string, Bytes>>& seeds) {
    using fuzz::ExportControl;
    using fuzz::Failure;
    const ExportRequest all_given{"XX", "FUZZ", "00", "HNZ", "N"};
    const auto with = [&](const std::function<void(ExportControl&)>& change) {
        ExportControl control;
        control.request = all_given;
        change(control);
        return control;
    };
    const auto failing = [&](bool sac, bool mseed, Failure failure, std::uint32_t at) {
        return with([=](ExportControl& c) {
            c.sac_fails = sac;
            c.mseed_fails = mseed;
            c.failure = failure;
            c.fail_at = at;
            c.replace_with_mseed = mseed && !sac;
        });
    };
    const std::vector<std::pair<std::string, ExportControl>> requests = {
        {"default_codes", ExportControl{}},
        {"station_lower_case", with([](ExportControl& c) { c.request.station = "fuzz"; })},
        {"station_empty", with([](ExportControl& c) { c.request.station = ""; })},
        {"network_too_long", with([](ExportControl& c) { c.request.network = "XXX"; })},
        {"location_character", with([](ExportControl& c) { c.request.location = "0-"; })},
        {"channel_too_short", with([](ExportControl& c) { c.request.channel = "HN"; })},
        {"instrument_unknown", with([](ExportControl& c) { c.request.instrument = "X"; })},
        {"record_length_300", with([](ExportControl& c) { c.format.record_length = 300; })},
        {"encoding_3", with([](ExportControl& c) { c.format.encoding = 3; })},
        {"sac_full_at_0", failing(true, false, Failure::full, 0)},
        {"sac_io_after_header", failing(true, false, Failure::io, 632)},
        {"sac_fails_past_end", failing(true, false, Failure::full, 1 << 20)},
        {"mseed_full_in_record", failing(false, true, Failure::full, 700)},
        {"both_close_fails", failing(true, true, Failure::close, 0)},
        {"input_as_output", with([](ExportControl& c) { c.replace_the_input = true; })},
    };
    const EventImage v3 = full_v3_event();
    for (const auto& [name, control] : requests) {
        Bytes bytes = file_bytes(v3);
        append_control(bytes, control);
        seeds.emplace_back("v3_full_" + name + ".kvo", bytes);
    }
    // Records of several blocks, the second record's write failing.
    Bytes several = file_bytes(example_event(40000, 7));
    append_control(several, with([](ExportControl& c) {
        c.format.record_length = 512;
        c.mseed_fails = true;
        c.failure = Failure::io;
        c.fail_at = 1000;
        c.replace_with_mseed = true;
    }));
    seeds.emplace_back("v3_several_blocks_mseed_fails.kvo", several);
}

// The comparison set and the test files, and files cut or changed at the reader's edges.
std::vector<std::pair<std::string, Bytes>> event_file_seeds() {
    const EventImage v3 = full_v3_event();
    const EventImage v2 = plain_v2_event();
    const auto long_count = [](std::int32_t count) {
        return [count](EventImage& i) {
            put(i, short_sample_count, long_count_follows);
            put_long_sample_count(i, count);
        };
    };
    // 100 samples from 10:00:00 on.
    const EventImage plain = valid_event(3, 100);
    const auto starting_at_hour = [](std::int16_t hour) {
        return [hour](EventImage& i) { put(i, start_hour, hour); };
    };
    std::vector<std::pair<std::string, Bytes>> seeds = {
        {"v3_full.kvo", file_bytes(v3)},
        {"v2_full.kvo", file_bytes(v2)},
        {"v3_plain.kvo", file_bytes(valid_event(3, 100))},
        {"v2_plain.kvo", file_bytes(valid_event(2, 100))},
        {"v3_odd_byte.kvo", file_bytes(changed(v3, [](EventImage& i) { i.data.push_back(0x7F); }))},
        {"v3_short_data.kvo", file_bytes(changed(v3, [](EventImage& i) { i.data.resize(81); }))},
        {"v3_no_data.kvo", file_bytes(changed(v3, [](EventImage& i) { i.data.clear(); }))},
        {"v3_surplus_data.kvo",
         file_bytes(changed(v3, [](EventImage& i) { set_samples(i, ramp(130, 0)); }))},
        // More data than one read-ahead block and one text block hold, so that refills and
        // flushes run: a whole data block, and one cut short at an odd byte in its second block.
        {"v3_several_blocks.kvo", file_bytes(example_event(40000, 7))},
        {"v3_several_blocks_cut_odd.kvo",
         file_bytes(changed(example_event(40000, 8),
                            [](EventImage& i) { i.data.resize(50001); }))},
        {"long_count_250000.kvo", file_bytes(changed(v3, long_count(250000)))},
        {"long_count_250001.kvo", file_bytes(changed(v3, long_count(250001)))},
        {"long_count_99.kvo", file_bytes(changed(v3, long_count(99)))},
        {"long_count_int32_min.kvo", file_bytes(changed(v3, long_count(INT32_MIN)))},
        {"long_count_int32_max.kvo", file_bytes(changed(v3, long_count(INT32_MAX)))},
        {"short_count_65534.kvo",
         file_bytes(changed(v2, [](EventImage& i) { put(i, short_sample_count, std::uint16_t{65534}); }))},
        {"short_count_199.kvo",
         file_bytes(changed(v2, [](EventImage& i) { put(i, short_sample_count, std::uint16_t{199}); }))},
        {"extreme_times.kvo", file_bytes(changed(v3, [](EventImage& i) {
             for (const kvo::Int16Field f : {start_hour, start_minute, start_second, start_tenths,
                                             end_hour, end_minute, end_second, end_tenths}) {
                 put(i, f, std::int16_t{-32768});
             }
         }))},
        {"extreme_values.kvo", file_bytes(changed(v3, [](EventImage& i) {
             put(i, sensor_latitude, {-1, 32767});
             put(i, sensor_longitude, {-32768, -32768});
             put(i, event_latitude, {32767, -32768});
             put(i, magnitude_tenths, std::int16_t{-32768});
             put(i, depth_tenths, std::int16_t{32767});
             put(i, event_hour, std::int8_t{-128});
         }))},
        // The bounds that no other file of the set breaks, and rates of the slowest bands: a
        // start hour far below 0 passes the bounds and makes a recording of years (its start is
        // no real time, so only the library's band code meets it).
        {"start_minute_61.kvo", file_bytes(changed(v3, [](EventImage& i) { put(i, start_minute, std::int16_t{61}); }))},
        {"end_hour_25.kvo", file_bytes(changed(v3, [](EventImage& i) { put(i, end_hour, std::int16_t{25}); }))},
        {"end_minute_61.kvo", file_bytes(changed(v3, [](EventImage& i) { put(i, end_minute, std::int16_t{61}); }))},
        {"band_r_50_hours.kvo", file_bytes(changed(plain, starting_at_hour(-40)))},
        {"band_p_1000_hours.kvo", file_bytes(changed(plain, starting_at_hour(-990)))},
        {"band_t_10000_hours.kvo", file_bytes(changed(plain, starting_at_hour(-9990)))},
        {"band_q_32778_hours.kvo", file_bytes(changed(plain, starting_at_hour(-32768)))},
        {"bad_marker.kvo", file_bytes(changed(v3, [](EventImage& i) { i.prefix.bytes[0] = 0xFC; }))},
        {"version_4.kvo", file_bytes(changed(v3, [](EventImage& i) { put(i, header_version, std::int16_t{4}); }))},
        {"empty.kvo", {}},
        {"cut_6.kvo", cut(v3, 6)},
        {"cut_7.kvo", cut(v3, 7)},
        {"cut_206.kvo", cut(v3, 206)},
        {"cut_207.kvo", cut(v3, 207)},
    };
    for (const NamedEvent& event : comparison_set()) seeds.emplace_back(event.name, file_bytes(event.image));
    // Each event asks for an export with every code given, so that both writers are reached
    // whatever the file's defaults make, in record lengths and encodings taken in turn; nothing
    // fails.
    std::size_t turn = 0;
    for (auto& [name, bytes] : seeds) {
        fuzz::ExportControl control;
        control.request = {"XX", "FUZZ", "00", "HNZ", "N"};
        static constexpr std::int32_t lengths[] = {512, 4096, 256, 8192};
        static constexpr std::int32_t encodings[] = {11, 1, 10};
        control.format = {lengths[turn % 4], encodings[turn % 3]};
        ++turn;
        append_control(bytes, control);
    }
    append_export_seeds(seeds);
    return seeds;
}

std::vector<std::pair<std::string, std::string>> command_line_seeds() {
    using namespace std::string_literals;
    return {
        {"one_path", "in"},
        {"two_paths", "in\0out"s},
        {"three_paths", "in\0mid\0out"s},
        {"four_paths", "a\0b\0c\0d"s},
        {"data_only", "/d\0in"s},
        {"header_after_path", "in\0/H\0out"s},
        {"long_option", "/Hx\0in"s},
        {"both_flags", "/d\0/h\0in"s},
        {"usage", "/?"},
        {"usage_after_path", "in\0/?x"s},
        {"lone_slash", "/\0in"s},
        {"minus_path", "-d"},
        {"empty_first", "\0in\0out"s},
        {"empty_last", "in\0out\0"s},
        {"no_arguments", ""},
    };
}

bool write_all(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    if (write_file((folder / name).string(), bytes)) return true;
    std::fprintf(stderr, "make_event_set: cannot write %s\n", (folder / name).string().c_str());
    return false;
}

int write_comparison_set(const fs::path& folder) {
    for (const NamedEvent& event : comparison_set()) {
        if (!write_all(folder, event.name, file_bytes(event.image))) return 1;
        std::puts(event.name);
    }
    return 0;
}

int write_fuzz_seeds(const fs::path& root) {
    std::error_code error;
    fs::create_directories(root / "event_file", error);
    fs::create_directories(root / "command_line", error);
    if (error) {
        std::fprintf(stderr, "make_event_set: cannot make folders under %s\n", root.string().c_str());
        return 1;
    }
    for (const auto& [name, bytes] : event_file_seeds()) {
        if (!write_all(root / "event_file", name, bytes)) return 1;
    }
    for (const auto& [name, text] : command_line_seeds()) {
        if (!write_all(root / "command_line", name, Bytes(text.begin(), text.end()))) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* usage_line =
        "usage: make_event_set FOLDER | make_event_set --fuzz-seeds FOLDER\n";
    constexpr const char* help_text =
        "Writes into FOLDER, which must exist, the event files for comparing the dumps of\n"
        "builds on different hosts, naming each; with --fuzz-seeds, the seed corpora of the\n"
        "fuzz targets, in FOLDER/event_file/ and FOLDER/command_line/ (made when missing).\n"
        "  -h, --help  print this text and write nothing\n";
    const ToolArguments arguments =
        sort_arguments(argc, argv, "make_event_set", usage_line, help_text, "--fuzz-seeds");
    if (arguments.exit_status >= 0) return arguments.exit_status;
    if (arguments.operands.size() != 1) {
        std::fputs(usage_line, stderr);
        return 2;
    }
    const char* const folder = arguments.operands[0];
    return arguments.flag ? write_fuzz_seeds(folder) : write_comparison_set(folder);
}
