#include <kvo/mseed.h>

#include <cstdlib>
#include <cstring>

#include <libmseed.h>

namespace kvo {
namespace {

constexpr std::int16_t largest_factor = 32767;

void store_be16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

std::uint16_t load_be16(const unsigned char* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

// Offsets in the fixed section of a data record.
constexpr std::size_t start_time_offset = 20;  // BTime: year, day, hour, minute, second, fract
constexpr std::size_t sample_count_offset = 30;
constexpr std::size_t rate_factor_offset = 32;
constexpr std::size_t rate_multiplier_offset = 34;
// libmseed lays the blockettes out in the order they are added, from the end of the fixed
// header (48): Blockette 1000 (8 bytes), then Blockette 1001, whose sixth byte is the
// microseconds.
constexpr std::size_t microseconds_offset = 48 + 8 + 5;

// What the record handler needs: libmseed hands over each record before the next is made.
struct PackState {
    std::vector<unsigned char> records;
    hptime_t start;
    ExactRate rate;
    bool exact_factors;
    std::int64_t samples_before = 0;
};

// libmseed advances each record's start by adding a rounded period, so the error grows with
// every record, and fills the rate factor and multiplier from a floating-point approximation.
// Both are set again here from the exact rate: the start of the record's first sample to the
// microsecond (rounded down), as the header's 100-microsecond time and Blockette 1001's offset
// (libmseed's split, -50 to +49 microseconds), and the factor and multiplier.
void take_record(char* record, int length, void* handler_data) {
    PackState& state = *static_cast<PackState*>(handler_data);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(record);

    const std::int64_t offset_us =
        state.samples_before * state.rate.seconds * 1000000 / state.rate.samples;
    hptime_t to_100us = 0;
    std::int8_t microseconds = 0;
    ms_hptime2tomsusecoffset(state.start + offset_us * (HPTMODULUS / 1000000), &to_100us,
                             &microseconds);
    BTime start{};
    ms_hptime2btime(to_100us, &start);
    unsigned char* time = bytes + start_time_offset;
    store_be16(time, start.year);
    store_be16(time + 2, start.day);
    time[4] = start.hour;
    time[5] = start.min;
    time[6] = start.sec;  // time[7], unused, libmseed leaves 0
    store_be16(time + 8, start.fract);
    bytes[microseconds_offset] = static_cast<unsigned char>(microseconds);

    if (state.exact_factors) {
        const ExactRate rate = state.rate;
        // Samples per second as factor / -multiplier; below 1 per second the period as
        // -factor seconds, times the multiplier.
        const bool per_second = rate.samples >= rate.seconds;
        const std::int32_t factor = per_second ? rate.samples : -rate.seconds;
        const std::int32_t multiplier =
            per_second ? (rate.seconds == 1 ? 1 : -rate.seconds) : rate.samples;
        store_be16(bytes + rate_factor_offset, static_cast<std::uint16_t>(factor));
        store_be16(bytes + rate_multiplier_offset, static_cast<std::uint16_t>(multiplier));
    }

    state.samples_before += load_be16(bytes + sample_count_offset);
    state.records.insert(state.records.end(), bytes,
                         bytes + static_cast<std::size_t>(length));
}

// Owns the libmseed record and its sample buffer (which msr_free releases with free).
struct RecordTemplate {
    MSRecord* msr = nullptr;
    ~RecordTemplate() { msr_free(&msr); }
};

void copy_code(char (&field)[11], const std::string& code) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, code.data(), code.size());  // codes are checked: at most 5 characters
}

}  // namespace

bool rate_fits_factor_and_multiplier(ExactRate rate) {
    return rate.samples <= largest_factor && rate.seconds <= largest_factor;
}

std::vector<unsigned char> mseed_records(const ExportPlan& plan, const MseedFormat& format,
                                         const std::int16_t* samples, std::size_t count) {
    RecordTemplate owner;
    owner.msr = msr_init(nullptr);
    if (owner.msr == nullptr || count == 0) return {};
    MSRecord& msr = *owner.msr;
    copy_code(msr.network, plan.codes.network);
    copy_code(msr.station, plan.codes.station);
    copy_code(msr.location, plan.codes.location);
    copy_code(msr.channel, plan.codes.channel);
    msr.dataquality = 'D';
    msr.reclen = format.record_length;
    msr.encoding = static_cast<std::int8_t>(format.encoding);
    msr.byteorder = 1;
    msr.samprate = static_cast<double>(plan.rate.samples) / plan.rate.seconds;
    const UtcTime& t = plan.start;
    msr.starttime = ms_time2hptime(t.year, t.day_of_year, t.hour, t.minute, t.second,
                                   t.tenths * 100000);

    // Packing Steim frames works on 32-bit integers. The buffer must come from malloc: the
    // record frees it.
    auto* values = static_cast<std::int32_t*>(std::malloc(count * sizeof(std::int32_t)));
    if (values == nullptr) return {};
    for (std::size_t i = 0; i < count; ++i) values[i] = samples[i];
    msr.datasamples = values;
    msr.numsamples = static_cast<std::int64_t>(count);
    msr.sampletype = 'i';

    // Blockette 1000 first, as every reader expects it; libmseed fills in its fields.
    blkt_1000_s blockette_1000{};
    if (msr_addblockette(&msr, reinterpret_cast<char*>(&blockette_1000), sizeof blockette_1000,
                         1000, 0) == nullptr) {
        return {};
    }
    // Blockette 1001 next, for the start's microseconds: readers then join the records of
    // rates up to 250000 per second into one trace.
    blkt_1001_s blockette_1001{};
    if (msr_addblockette(&msr, reinterpret_cast<char*>(&blockette_1001), sizeof blockette_1001,
                         1001, 0) == nullptr) {
        return {};
    }
    PackState state{{}, msr.starttime, plan.rate, rate_fits_factor_and_multiplier(plan.rate)};
    // Room for the records at Steim's widest, a word a sample, so that they are never moved
    // as they come (the pages are taken only as records fill them).
    state.records.reserve(count * sizeof(std::int32_t) + static_cast<std::size_t>(msr.reclen));
    if (!state.exact_factors) {
        // libmseed puts the rate into it as a float32.
        blkt_100_s blockette_100{};
        if (msr_addblockette(&msr, reinterpret_cast<char*>(&blockette_100),
                             sizeof blockette_100, 100, 0) == nullptr) {
            return {};
        }
    }
    // Records in the byte order asked for above (SEED's own), whatever the variables
    // PACK_HEADER_BYTEORDER and PACK_DATA_BYTEORDER say: -1 marks them read and not set.
    MS_PACKHEADERBYTEORDER(-1);
    MS_PACKDATABYTEORDER(-1);
    std::int64_t packed = 0;
    const int record_count = msr_pack(&msr, take_record, &state, &packed, 1, 0);
    if (record_count <= 0 || packed != msr.numsamples) return {};
    return std::move(state.records);
}

bool write_mseed(std::FILE* output, const ExportPlan& plan, const MseedFormat& format,
                 const std::int16_t* samples, std::size_t count) {
    const std::vector<unsigned char> records = mseed_records(plan, format, samples, count);
    return !records.empty() &&
           std::fwrite(records.data(), 1, records.size(), output) == records.size();
}

}  // namespace kvo
