#include <kvo/sac.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "header_times.h"

namespace kvo {
namespace {

static_assert(std::numeric_limits<float>::is_iec559, "SAC stores IEEE 754 float32");

// SAC's value for a field that is not set.
constexpr float undefined_float = -12345.0F;
constexpr std::int32_t undefined_int = -12345;
constexpr char undefined_text[] = "-12345";

// The header: 70 floats, 40 integers (the last 5 logical), then 8-character texts (one of 16),
// each named here by its word index (floats, integers) or byte offset (texts).
namespace sac {
constexpr std::size_t delta = 0, depmin = 1, depmax = 2, b = 5, e = 6, o = 7, stla = 31,
                      stlo = 32, evla = 35, evlo = 36, evdp = 38, mag = 39, depmen = 56,
                      cmpaz = 57, cmpinc = 58;
constexpr std::size_t float_count = 70;
constexpr std::size_t nzyear = 70, nzjday = 71, nzhour = 72, nzmin = 73, nzsec = 74,
                      nzmsec = 75, nvhdr = 76, npts = 79, iftype = 85, iztype = 87,
                      imagtyp = 95, leven = 105;
constexpr std::size_t word_count = 110;
struct TextField { std::size_t offset; std::size_t size; };
constexpr TextField kstnm{4 * word_count, 8}, kevnm{448, 16}, khole{464, 8}, kcmpnm{600, 8},
                    knetwk{608, 8};
constexpr std::size_t text_end = 632;
// Enumerated values.
constexpr std::int32_t itime = 1, ib = 9, imb = 52, ims = 53, iml = 54, imw = 55, imd = 56;
}  // namespace sac
static_assert(sac::text_end == sac_header_size);

void store_le32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void store_float(unsigned char* at, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    store_le32(at, bits);
}

struct SacHeader {
    unsigned char bytes[sac_header_size];

    void set_float(std::size_t word, double value) {
        store_float(bytes + 4 * word, static_cast<float>(value));
    }
    void set_int(std::size_t word, std::int32_t value) {
        store_le32(bytes + 4 * word, static_cast<std::uint32_t>(value));
    }
    void set_text(sac::TextField field, const std::string& text) {
        std::memset(bytes + field.offset, ' ', field.size);
        std::memcpy(bytes + field.offset, text.data(), std::min(text.size(), field.size));
    }
};

SacHeader undefined_header() {
    SacHeader header{};
    for (std::size_t word = 0; word < sac::float_count; ++word) {
        header.set_float(word, undefined_float);
    }
    for (std::size_t word = sac::float_count; word < sac::word_count; ++word) {
        header.set_int(word, undefined_int);
    }
    // KEVNM is the one text of 16 characters; every other is 8.
    header.set_text(sac::kstnm, undefined_text);
    header.set_text(sac::kevnm, undefined_text);
    for (std::size_t offset = sac::kevnm.offset + sac::kevnm.size; offset < sac::text_end;
         offset += 8) {
        header.set_text({offset, 8}, undefined_text);
    }
    return header;
}

// SAC's code for a magnitude type, or none for a type SAC does not name.
std::int32_t magnitude_type_code(const std::string& type) {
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
void set_orientation(SacHeader& sac_header, unsigned char orientation) {
    if (orientation == 'Z') {
        sac_header.set_float(sac::cmpaz, 0.0);
        sac_header.set_float(sac::cmpinc, 0.0);
    } else if (orientation == 'N') {
        sac_header.set_float(sac::cmpaz, 0.0);
        sac_header.set_float(sac::cmpinc, 90.0);
    } else if (orientation == 'E') {
        sac_header.set_float(sac::cmpaz, 90.0);
        sac_header.set_float(sac::cmpinc, 90.0);
    }
}

// The extremes and the sum of the samples, in one pass of plain int16 and int32 operations,
// which compilers make vector operations of.
struct SampleSummary {
    std::int16_t low;
    std::int16_t high;
    std::int64_t sum;  // exact, and exact as a double too: at most 2^31 int16 values
};

SampleSummary summary_of(const std::int16_t* samples, std::size_t count) {
    SampleSummary summary{INT16_MAX, INT16_MIN, 0};
    // Each part's sum fits an int32: 32768 samples of at most 2^15 in magnitude.
    constexpr std::size_t part_size = 32768;
    for (std::size_t first = 0; first < count; first += part_size) {
        const std::int16_t* const part = samples + first;
        const std::size_t size = std::min(count - first, part_size);
        std::int32_t sum = 0;
        for (std::size_t i = 0; i < size; ++i) {
            summary.low = std::min(summary.low, part[i]);
            summary.high = std::max(summary.high, part[i]);
            sum += part[i];
        }
        summary.sum += sum;
    }
    return summary;
}

SacHeader make_header(const Header& header, const ExportPlan& plan, const std::int16_t* samples,
                      std::size_t count) {
    SacHeader h = undefined_header();
    const double delta = static_cast<double>(plan.rate.seconds) / plan.rate.samples;
    h.set_float(sac::delta, delta);
    h.set_float(sac::b, 0.0);
    h.set_float(sac::e, count == 0 ? 0.0
                                   : static_cast<double>(count - 1) * plan.rate.seconds /
                                         plan.rate.samples);
    h.set_int(sac::npts, static_cast<std::int32_t>(count));
    if (count > 0) {
        const SampleSummary summary = summary_of(samples, count);
        h.set_float(sac::depmin, summary.low);
        h.set_float(sac::depmax, summary.high);
        h.set_float(sac::depmen, static_cast<double>(summary.sum) / static_cast<double>(count));
    }

    h.set_int(sac::nzyear, plan.start.year);
    h.set_int(sac::nzjday, plan.start.day_of_year);
    h.set_int(sac::nzhour, plan.start.hour);
    h.set_int(sac::nzmin, plan.start.minute);
    h.set_int(sac::nzsec, plan.start.second);
    h.set_int(sac::nzmsec, plan.start.tenths * 100);
    h.set_int(sac::nvhdr, 6);
    h.set_int(sac::iftype, sac::itime);
    h.set_int(sac::iztype, sac::ib);
    h.set_int(sac::leven, 1);

    h.set_text(sac::knetwk, plan.codes.network);
    h.set_text(sac::kstnm, plan.codes.station);
    if (!plan.codes.location.empty()) h.set_text(sac::khole, plan.codes.location);
    h.set_text(sac::kcmpnm, plan.codes.channel);
    set_orientation(h, header.sensor_orientation);

    h.set_float(sac::stla, header.sensor_latitude);
    h.set_float(sac::stlo, header.sensor_longitude);
    if (header.event_latitude) h.set_float(sac::evla, *header.event_latitude);
    if (header.event_longitude) h.set_float(sac::evlo, *header.event_longitude);
    if (header.depth_tenths) h.set_float(sac::evdp, *header.depth_tenths / 10.0);
    if (header.magnitude_tenths) {
        h.set_float(sac::mag, *header.magnitude_tenths / 10.0);
        h.set_int(sac::imagtyp, magnitude_type_code(header.magnitude_type));
    }
    if (header.event_utc) {
        h.set_float(sac::o, static_cast<double>(tenths_between(plan.start, *header.event_utc)) /
                                10.0);
    }
    return h;
}

// The samples as float32 (exact for int16), little-endian, at `at`.
void store_sample_floats(unsigned char* at, const std::int16_t* samples, std::size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The host's floats are the file's: plain stores, which compilers make vector operations of.
    for (std::size_t i = 0; i < count; ++i) {
        const float value = samples[i];
        std::memcpy(at + 4 * i, &value, sizeof value);
    }
#else
    for (std::size_t i = 0; i < count; ++i) store_float(at + 4 * i, samples[i]);
#endif
}

}  // namespace

std::vector<unsigned char> sac_file_bytes(const Header& header, const ExportPlan& plan,
                                          const std::int16_t* samples, std::size_t count) {
    const SacHeader sac_header = make_header(header, plan, samples, count);
    std::vector<unsigned char> bytes;
    bytes.reserve(sac_header_size + 4 * count);
    bytes.assign(sac_header.bytes, sac_header.bytes + sac_header_size);
    // The samples go in through a small block that stays in the cache: a vector's resize would
    // write every byte of the file twice, zeros first.
    constexpr std::size_t block_samples = 512;
    unsigned char block[4 * block_samples];
    for (std::size_t first = 0; first < count; first += block_samples) {
        const std::size_t part = std::min(block_samples, count - first);
        store_sample_floats(block, samples + first, part);
        bytes.insert(bytes.end(), block, block + 4 * part);
    }
    return bytes;
}

bool write_sac(std::FILE* output, const Header& header, const ExportPlan& plan,
               const std::int16_t* samples, std::size_t count) {
    const std::vector<unsigned char> bytes = sac_file_bytes(header, plan, samples, count);
    return std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
}

}  // namespace kvo
