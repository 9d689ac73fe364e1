// Writes the seed corpora of the fuzz targets, made with the event-file builder:
//   make_fuzz_seeds FOLDER
// makes FOLDER/event_file/ (valid version 2 and 3 files, short, odd and cut files, long counts)
// and FOLDER/command_line/ (argument lists, split at zero bytes). The same valid files serve the
// valgrind runs (scripts/valgrind_runs.sh).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "event_builder.h"

namespace {

namespace fs = std::filesystem;
using kvo::eventgen::EventImage;
using Bytes = std::vector<unsigned char>;
using namespace kvo::header_field;

// Each value is worked out as an int and then narrowed to 16 bits, so a ramp that passes 32767
// goes on from -32768. ramp(100, -50) runs from -50 to 49; ramp(100, 32718) reaches 32767 at its
// 50th value and ends at -32719.
std::vector<std::int16_t> ramp(int count, int first) {
    std::vector<std::int16_t> values;
    for (int i = 0; i < count; ++i) values.push_back(static_cast<std::int16_t>(first + i));
    return values;
}

// The version 3 fields get values that count as present: ad_bits, magnitude_tenths and
// depth_tenths would be decoded as absent at 0. Seeds derived from this image keep them unless
// their change touches them.
EventImage full_v3() {
    EventImage image = kvo::eventgen::valid_event(3, 100);
    kvo::eventgen::set_samples(image, ramp(100, -50));
    kvo::eventgen::put(image, start_year, 1999);
    kvo::eventgen::put(image, start_hour, 23);
    kvo::eventgen::put(image, start_minute, 59);
    kvo::eventgen::put(image, start_second, 50);
    kvo::eventgen::put(image, start_tenths, 5);
    // End hour 0 is below start hour 23, so the end is dated on the day after the start and the
    // recording crosses midnight.
    kvo::eventgen::put(image, end_hour, 0);
    kvo::eventgen::put(image, end_second, 10);
    kvo::eventgen::put(image, ad_base, 2048);
    kvo::eventgen::put(image, ad_bits, 12);
    // These limits are put by hand and match ramp(100, -50) above; change them together with the
    // samples.
    kvo::eventgen::put(image, data_minimum, -50);
    kvo::eventgen::put(image, data_maximum, 49);
    kvo::eventgen::put(image, sensor_orientation, 'N');
    kvo::eventgen::put(image, sensor_latitude, {37, 456});
    kvo::eventgen::put(image, sensor_longitude, {-122, 250});
    kvo::eventgen::put(image, sensor_location, "Station 7  ");
    kvo::eventgen::put(image, comment_v3, "Aftershock, clear P onset");
    // The flag must differ from no_event_time (-1) and the kind be 'U' for an event time that is
    // shown.
    kvo::eventgen::put(image, event_time_flag, 0);
    kvo::eventgen::put(image, event_time_kind, 'U');
    kvo::eventgen::put(image, event_hour, 23);
    kvo::eventgen::put(image, event_minute, 59);
    kvo::eventgen::put(image, event_second, 55);
    kvo::eventgen::put(image, magnitude_type, "Mw");
    kvo::eventgen::put(image, magnitude_tenths, 45);
    kvo::eventgen::put(image, depth_tenths, 120);
    // A whole part of 0 cannot carry a sign, so only the thousandths make this latitude negative.
    // The longitude below pairs a positive whole part with negative thousandths.
    kvo::eventgen::put(image, event_latitude, {0, -500});
    kvo::eventgen::put(image, event_longitude, {37, -456});
    return image;
}

EventImage full_v2() {
    EventImage image = kvo::eventgen::valid_event(2, 100);
    // The ramp crosses the top of the int16 range halfway, so the samples jump from 32767 to
    // -32768.
    kvo::eventgen::set_samples(image, ramp(100, 32718));
    kvo::eventgen::put(image, end_second, 8);
    kvo::eventgen::put(image, ad_base, -1);
    kvo::eventgen::put(image, sensor_orientation, 'Z');
    kvo::eventgen::put(image, sensor_latitude, {-33, 5});
    kvo::eventgen::put(image, sensor_longitude, {151, 209});
    kvo::eventgen::put(image, sensor_location, "Vault B");
    // In version 2 the comment fills the header from offset 80 to its end, over the bytes where
    // version 3 keeps ad_bits, the magnitude and the depth. Putting one of those fields here would
    // overwrite comment text.
    kvo::eventgen::put(image, comment_v2, "Old recorder, version 2");
    return image;
}

// The image is taken by value, so the change works on a copy and one base image can serve many
// seeds.
EventImage changed(EventImage image, const std::function<void(EventImage&)>& change) {
    change(image);
    return image;
}

// A size beyond the file's length would pad it with zero bytes instead of cutting it, so callers
// pass sizes within the file.
Bytes cut(const EventImage& image, std::size_t size) {
    Bytes bytes = kvo::eventgen::file_bytes(image);
    bytes.resize(size);
    return bytes;
}

std::vector<std::pair<std::string, Bytes>> event_file_seeds() {
    using kvo::eventgen::file_bytes;
    using kvo::eventgen::put;
    using kvo::eventgen::put_long_sample_count;
    const EventImage v3 = full_v3();
    const EventImage v2 = full_v2();
    // The short field's 0xFFFF sends the reader to the 32-bit count in the prefix, so both must be
    // put. The inner lambda holds the count by value because it runs after the outer call has
    // returned.
    const auto long_count = [](std::int32_t count) {
        return [count](EventImage& i) {
            put(i, short_sample_count, kvo::long_count_follows);
            put_long_sample_count(i, count);
        };
    };
    // Many seeds sit at a boundary. Counts of 250000 and 250001 lie on and just over the maximum,
    // and 99 just under the minimum. The short field carries a bias of 100, so 199 also means 99,
    // and 65534, the last value before the long-count mark, means 65434. Cutting the data to 81
    // bytes leaves 40 samples and an odd byte. Sizes 6 and 7 surround the end of the prefix, 206
    // and 207 the end of the header.
    return {
        {"v3_full.kvo", file_bytes(v3)},
        {"v2_full.kvo", file_bytes(v2)},
        {"v3_plain.kvo", file_bytes(kvo::eventgen::valid_event(3, 100))},
        {"v2_plain.kvo", file_bytes(kvo::eventgen::valid_event(2, 100))},
        {"v3_odd_byte.kvo", file_bytes(changed(v3, [](EventImage& i) { i.data.push_back(0x7F); }))},
        {"v3_short_data.kvo", file_bytes(changed(v3, [](EventImage& i) { i.data.resize(81); }))},
        {"v3_no_data.kvo", file_bytes(changed(v3, [](EventImage& i) { i.data.clear(); }))},
        {"v3_surplus_data.kvo",
         file_bytes(changed(v3, [](EventImage& i) { kvo::eventgen::set_samples(i, ramp(130, 0)); }))},
        // More data than one read-ahead block and one text block hold, so that refills and
        // flushes run: a whole data block, and one cut short at an odd byte in its second block.
        {"v3_several_blocks.kvo", file_bytes(kvo::eventgen::example_event(40000, 7))},
        {"v3_several_blocks_cut_odd.kvo",
         file_bytes(changed(kvo::eventgen::example_event(40000, 8),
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
             // The hour, minute and second checks have only upper bounds and the tenths have none,
             // so -32768 passes them all and reaches the time arithmetic. Start and end are then
             // equal, which gives a duration of 0 s and no sampling rate.
             for (const kvo::Int16Field f : {start_hour, start_minute, start_second, start_tenths,
                                             end_hour, end_minute, end_second, end_tenths}) {
                 put(i, f, std::int16_t{-32768});
             }
         }))},
        {"extreme_values.kvo", file_bytes(changed(v3, [](EventImage& i) {
             // Coordinates, magnitude and depth are not among the header's range checks, so these
             // values reach decoding. The thousandths go far beyond 999 and here have the opposite
             // sign to the whole degrees.
             put(i, sensor_latitude, {-1, 32767});
             put(i, sensor_longitude, {-32768, -32768});
             put(i, event_latitude, {32767, -32768});
             put(i, magnitude_tenths, std::int16_t{-32768});
             put(i, depth_tenths, std::int16_t{32767});
             // The event hour is stored in a single signed byte, so its lowest value is -128, not
             // -32768.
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
}

std::vector<std::pair<std::string, std::string>> command_line_seeds() {
    using namespace std::string_literals;
    // A text with a zero byte inside needs the s suffix: without it the string would end at the
    // first zero, and "in\0out" would shrink to "in". An argument after \0 must not begin with a
    // digit from 0 to 7, which would be read as part of the octal escape.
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
    if (kvo::eventgen::write_file((folder / name).string(), bytes)) return true;
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", (folder / name).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];
    std::error_code error;
    // Missing parent folders are made too, and a folder that already exists is no error, so the
    // seeds can be written again into the same place. Files already there under other names stay.
    fs::create_directories(root / "event_file", error);
    fs::create_directories(root / "command_line", error);
    if (error) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot make folders under %s\n", argv[1]);
        return 1;
    }
    // The first failed write ends the run with 1, after write_all has named the file; seeds
    // written before it remain.
    for (const auto& [name, bytes] : event_file_seeds()) {
        if (!write_all(root / "event_file", name, bytes)) return 1;
    }
    // The bytes are copied by iterator over the string's full length, which keeps the zero bytes
    // between arguments and a trailing one.
    for (const auto& [name, text] : command_line_seeds()) {
        if (!write_all(root / "command_line", name, Bytes(text.begin(), text.end()))) return 1;
    }
    return 0;
}
