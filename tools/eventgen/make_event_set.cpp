// Writes event files made with the event-file builder into a folder:
//   make_event_set FOLDER               the set for comparing the dumps of builds on different
//                                       hosts (its names are printed)
//   make_event_set --fuzz-seeds FOLDER  the seed corpora of the fuzz targets: FOLDER/event_file/
//                                       (the set above, the tests' files, short, odd and cut files,
//                                       long counts) and FOLDER/command_line/ (argument lists,
//                                       split at zero bytes); the valgrind runs use them too
//   make_event_set --help               the usage; any other argument that begins with "-" is
//                                       refused
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "event_set.h"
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
        {"bad_marker.kvo", file_bytes(changed(v3, [](EventImage& i) { i.prefix.bytes[0] = 0xFC; }))},
        {"version_4.kvo", file_bytes(changed(v3, [](EventImage& i) { put(i, header_version, std::int16_t{4}); }))},
        {"empty.kvo", {}},
        {"cut_6.kvo", cut(v3, 6)},
        {"cut_7.kvo", cut(v3, 7)},
        {"cut_206.kvo", cut(v3, 206)},
        {"cut_207.kvo", cut(v3, 207)},
    };
    for (const NamedEvent& event : comparison_set()) seeds.emplace_back(event.name, file_bytes(event.image));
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
