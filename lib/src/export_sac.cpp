/*
 * Builds a SAC file in memory, a 632-byte header followed by the samples as float32, all
 * little-endian, and writes it to an open stream. sac_header_fields turns the decoded header, the
 * plan and the samples into a list of named values with their byte offsets. sac_file_bytes first
 * marks the whole header undefined and then stores that list over it, so a field left off the list
 * reads as not set. The plan must be one that was made without a refusal, because its rate is used
 * as a divisor.
 */
#include <kvo/sac.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "header_times.h"

namespace kvo {
namespace {

// store_float copies a float's bits into the file unchanged, which is only right when the host
// uses this format.
static_assert(std::numeric_limits<float>::is_iec559, "SAC stores IEEE 754 float32");

// SAC's value for a field that is not set.
constexpr float undefined_float = -12345.0F;
// Also what magnitude_type_code returns for a type without a code.
constexpr std::int32_t undefined_int = -12345;
constexpr char undefined_text[] = "-12345";

// The header: 70 floats, 40 integers (the last 5 logical), then 8-character texts (one of 16).
// A field is named by SAC's name and placed by its byte offset.
namespace sac {
// Holds no type: whether a slot is a float, an integer or a text follows from the FieldList setter
// it is passed to, so the two must agree.
struct Slot {
    const char* name;
    std::size_t offset;
};
// float_count is also the index of the first integer word, and word_count (70 + 40) times 4 gives
// 440, the offset of the first text.
constexpr std::size_t float_count = 70, word_count = 110;
// Turns a word index into a byte offset: npts, word 79, lies at 316.
constexpr Slot word(const char* name, std::size_t index) { return {name, 4 * index}; }
constexpr Slot delta = word("delta", 0), depmin = word("depmin", 1), depmax = word("depmax", 2),
               b = word("b", 5), e = word("e", 6), o = word("o", 7), stla = word("stla", 31),
               stlo = word("stlo", 32), stel = word("stel", 33), evla = word("evla", 35),
               evlo = word("evlo", 36), evdp = word("evdp", 38), mag = word("mag", 39),
               depmen = word("depmen", 56), cmpaz = word("cmpaz", 57),
               cmpinc = word("cmpinc", 58);
// These are counted from the start of the header, not of the integers, so they run from 70 to 109.
constexpr Slot nzyear = word("nzyear", 70), nzjday = word("nzjday", 71),
               nzhour = word("nzhour", 72), nzmin = word("nzmin", 73), nzsec = word("nzsec", 74),
               nzmsec = word("nzmsec", 75), nvhdr = word("nvhdr", 76), npts = word("npts", 79),
               iftype = word("iftype", 85), iztype = word("iztype", 87),
               imagtyp = word("imagtyp", 95), leven = word("leven", 105);
constexpr std::size_t text_size = 8;
// The gap between kstnm (440 to 447) and khole (464) is the 16-character event name, which has no
// slot because no export sets it.
constexpr Slot kstnm{"kstnm", 4 * word_count}, khole{"khole", 464}, kcmpnm{"kcmpnm", 600},
               knetwk{"knetwk", 608};
constexpr std::size_t kevnm_offset = 448, kevnm_size = 16;
constexpr std::size_t text_end = 632;
// Enumerated values.
constexpr std::int32_t itime = 1, ib = 9, imb = 52, ims = 53, iml = 54, imw = 55, imd = 56;
}  // namespace sac
static_assert(sac::text_end == sac_header_size);

// Shifting out the lowest byte first gives the same file order on any host.
void store_le32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The bits are copied with memcpy because reading a float through an integer pointer is undefined.
void store_float(unsigned char* at, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    store_le32(at, bits);
}

// Pads with spaces, cuts at size and writes no terminating zero: "ABC" in 8 bytes is ABC and five
// spaces.
void store_text(unsigned char* at, std::size_t size, const std::string& text) {
    std::memset(at, ' ', size);
    std::memcpy(at, text.data(), std::min(text.size(), size));
}

// The fields an export sets, as they are made.
struct FieldList {
    std::vector<SacField> fields;

    // The value stays a double in the list and is narrowed to float32 only when sac_file_bytes
    // stores it.
    void set_float(sac::Slot slot, double value) {
        fields.push_back({slot.name, SacField::Kind::real, slot.offset, value, {}});
    }
    // A double holds every int32 exactly, so the value comes back unchanged when it is stored.
    void set_int(sac::Slot slot, std::int32_t value) {
        fields.push_back(
            {slot.name, SacField::Kind::integer, slot.offset, static_cast<double>(value), {}});
    }
    void set_text(sac::Slot slot, const std::string& text) {
        fields.push_back({slot.name, SacField::Kind::text, slot.offset, 0.0, text});
    }
};

// Every field at SAC's undefined value.
void fill_undefined(unsigned char* header) {
    for (std::size_t word = 0; word < sac::float_count; ++word) {
        store_float(header + 4 * word, undefined_float);
    }
    for (std::size_t word = sac::float_count; word < sac::word_count; ++word) {
        // The cast keeps the two's complement bits: -12345 is 0xFFFFCFC7, stored as C7 CF FF FF.
        store_le32(header + 4 * word, static_cast<std::uint32_t>(undefined_int));
    }
    // KEVNM is the one text of 16 characters; every other is 8.
    store_text(header + sac::kstnm.offset, sac::text_size, undefined_text);
    store_text(header + sac::kevnm_offset, sac::kevnm_size, undefined_text);
    // Runs from khole at 464 to the end at 632, 21 texts of 8 characters.
    for (std::size_t offset = sac::kevnm_offset + sac::kevnm_size; offset < sac::text_end;
         offset += sac::text_size) {
        store_text(header + offset, sac::text_size, undefined_text);
    }
}

// SAC's code for a magnitude type, or none for a type SAC does not name.
std::int32_t magnitude_type_code(const std::string& type) {
    // Compared in upper case, so "Mw" and "mw" both match. toupper is undefined for negative
    // values, hence the cast to unsigned char.
    std::string upper;
    for (const char c : type) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper == "MB") return sac::imb;
    if (upper == "MS") return sac::ims;
    if (upper == "ML") return sac::iml;
    if (upper == "MW") return sac::imw;
    if (upper == "MD") return sac::imd;
    return undefined_int;
}

// Component azimuth and incidence (degrees from north, from vertical) of a stored orientation.
void set_orientation(FieldList& list, unsigned char orientation) {
    // An orientation other than Z, N and E sets neither field, and both stay undefined.
    if (orientation == 'Z') {
        list.set_float(sac::cmpaz, 0.0);
        list.set_float(sac::cmpinc, 0.0);
    } else if (orientation == 'N') {
        list.set_float(sac::cmpaz, 0.0);
        list.set_float(sac::cmpinc, 90.0);
    } else if (orientation == 'E') {
        list.set_float(sac::cmpaz, 90.0);
        list.set_float(sac::cmpinc, 90.0);
    }
}

// The samples as float32 (exact for int16), little-endian, at `at`.
void store_sample_floats(unsigned char* at, const std::int16_t* samples, std::size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The host's floats are the file's: plain stores, which compilers make vector operations of.
    for (std::size_t i = 0; i < count; ++i) {
        const float value = samples[i];
        // memcpy because `at` points into a byte buffer, which need not be aligned for a float.
        std::memcpy(at + 4 * i, &value, sizeof value);
    }
#else
    for (std::size_t i = 0; i < count; ++i) store_float(at + 4 * i, samples[i]);
#endif
}

}  // namespace

// Lists only the fields that have a value. With null samples the minimum, maximum and mean are
// left out, while npts and the end time still follow from count.
std::vector<SacField> sac_header_fields(const Header& header, const ExportPlan& plan,
                                        const std::int16_t* samples, std::size_t count) {
    FieldList h;
    // Seconds per sample, the inverse of the rate: 10000 / 99 samples per second gives 0.0099.
    const double delta = static_cast<double>(plan.rate.seconds) / plan.rate.samples;
    h.set_float(sac::delta, delta);
    if (samples != nullptr && count > 0) {
        // One pass of plain integer operations, which the compiler vectorizes.
        std::int16_t low = samples[0];
        std::int16_t high = samples[0];
        // An int16 is at most 32768 in size, so 64 bits hold the sum of 2^47 samples with room to
        // spare.
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            low = std::min(low, samples[i]);
            high = std::max(high, samples[i]);
            sum += samples[i];
        }
        h.set_float(sac::depmin, low);
        h.set_float(sac::depmax, high);
        h.set_float(sac::depmen, static_cast<double>(sum) / static_cast<double>(count));
    }
    h.set_float(sac::b, 0.0);
    // The last sample's time, one interval short of count intervals: 1000 samples at 10000 / 99
    // end at 999 * 99 / 10000 = 9.8901 s. Zero samples are handled apart because count - 1 is
    // unsigned and would wrap.
    h.set_float(sac::e, count == 0 ? 0.0
                                   : static_cast<double>(count - 1) * plan.rate.seconds /
                                         plan.rate.samples);
    if (header.event_utc) {
        // Seconds from the first sample to the event, negative when the event came before the
        // recording started.
        h.set_float(sac::o, static_cast<double>(tenths_between(plan.start, *header.event_utc)) /
                                10.0);
    }
    h.set_float(sac::stla, header.sensor_latitude);
    h.set_float(sac::stlo, header.sensor_longitude);
    if (plan.elevation) h.set_float(sac::stel, *plan.elevation);
    if (header.event_latitude) h.set_float(sac::evla, *header.event_latitude);
    if (header.event_longitude) h.set_float(sac::evlo, *header.event_longitude);
    // Stored in tenths, so 125 becomes 12.5.
    if (header.depth_tenths) h.set_float(sac::evdp, *header.depth_tenths / 10.0);
    if (header.magnitude_tenths) h.set_float(sac::mag, *header.magnitude_tenths / 10.0);
    set_orientation(h, header.sensor_orientation);

    // The reference time is the first sample's, which is why b is 0 and iztype is ib; a change to
    // one of them needs the others changed too.
    h.set_int(sac::nzyear, plan.start.year);
    h.set_int(sac::nzjday, plan.start.day_of_year);
    h.set_int(sac::nzhour, plan.start.hour);
    h.set_int(sac::nzmin, plan.start.minute);
    h.set_int(sac::nzsec, plan.start.second);
    // Tenths to milliseconds: 7 becomes 700.
    h.set_int(sac::nzmsec, plan.start.tenths * 100);
    h.set_int(sac::nvhdr, 6);
    h.set_int(sac::npts, static_cast<std::int32_t>(count));
    h.set_int(sac::iftype, sac::itime);
    h.set_int(sac::iztype, sac::ib);
    if (header.magnitude_tenths) {
        const std::int32_t type = magnitude_type_code(header.magnitude_type);
        // The magnitude itself is still written when its type has no SAC code.
        if (type != undefined_int) h.set_int(sac::imagtyp, type);
    }
    // Marks the samples as evenly spaced, so delta gives the time of each.
    h.set_int(sac::leven, 1);

    h.set_text(sac::kstnm, plan.codes.station);
    // An empty location leaves khole undefined. The network below is set even when empty and is
    // then stored as eight spaces.
    if (!plan.codes.location.empty()) h.set_text(sac::khole, plan.codes.location);
    h.set_text(sac::kcmpnm, plan.codes.channel);
    h.set_text(sac::knetwk, plan.codes.network);
    // h.fields is a member, not a local variable, so without std::move it would be copied.
    return std::move(h.fields);
}

std::vector<unsigned char> sac_file_bytes(const Header& header, const ExportPlan& plan,
                                          const std::int16_t* samples, std::size_t count) {
    unsigned char sac_header[sac_header_size];
    fill_undefined(sac_header);
    // The fields overwrite the undefined values, so this must come after fill_undefined. If an
    // offset were listed twice, the later value would stay.
    for (const SacField& field : sac_header_fields(header, plan, samples, count)) {
        unsigned char* const at = sac_header + field.offset;
        if (field.kind == SacField::Kind::real) {
            store_float(at, static_cast<float>(field.number));
        } else if (field.kind == SacField::Kind::integer) {
            // Goes through int32 because converting a negative double straight to an unsigned type
            // is undefined.
            store_le32(at, static_cast<std::uint32_t>(static_cast<std::int32_t>(field.number)));
        } else {
            store_text(at, sac::text_size, field.text);
        }
    }
    std::vector<unsigned char> bytes;
    // Room for the exact final size, so the inserts below never reallocate: 10 samples need 632 +
    // 40 bytes.
    bytes.reserve(sac_header_size + 4 * count);
    bytes.assign(sac_header, sac_header + sac_header_size);
    // The samples go in through a small block that stays in the cache: a vector's resize would
    // write every byte of the file twice, zeros first.
    constexpr std::size_t block_samples = 512;
    unsigned char block[4 * block_samples];
    for (std::size_t first = 0; first < count; first += block_samples) {
        // The last block may be short: 1200 samples go in as 512, 512 and 176.
        const std::size_t part = std::min(block_samples, count - first);
        store_sample_floats(block, samples + first, part);
        bytes.insert(bytes.end(), block, block + 4 * part);
    }
    return bytes;
}

// False on a short write. The stream is neither flushed nor closed here, so an error that shows
// only then is for the caller to notice.
bool write_sac(std::FILE* output, const Header& header, const ExportPlan& plan,
               const std::int16_t* samples, std::size_t count) {
    const std::vector<unsigned char> bytes = sac_file_bytes(header, plan, samples, count);
    return std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
}

}  // namespace kvo
