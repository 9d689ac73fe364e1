// The export that an event-file fuzz input asks for, and how its outputs fail: a control block
// at the input's end, so that the fuzzer explores the request and the failures with the event.
//
// The input's last byte n says how long the block before it is; the event file is what comes
// before the block. When n is not less than the input's size there is no block: the whole input
// is the event and the request is the default one, nothing failing. The block, each field
// absent (zero) when the block ends before it:
//   [0]    which codes are given: bit 0 network, 1 station, 2 location, 3 channel, 4 instrument
//   [1]    the record length: below 0xC0 a length from 256 to 8192 (0 is the default 4096),
//          from 0xC0 on one that the writer refuses (or nearly so: see record_length_of)
//   [2]    the encoding: below 0xC0 one of 11 (the default), 1, 10; from 0xC0 on another number
//   [3]    the failure: bit 0 the SAC output fails, bit 1 the miniSEED output fails, bits 2-3 how
//          (Failure), bit 4 the replaced file receives the miniSEED records (else the SAC file),
//          bit 5 the file to be replaced holds the input itself
//   [4-6]  the count of bytes a failing output takes before it fails, little-endian
//   [7...] the given codes' texts in the order of [0], each ended by a zero byte or the block
// The seed corpus (make_event_set --fuzz-seeds) writes blocks with control_block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <kvo/export.h>
#include <kvo/mseed.h>

namespace kvo::fuzz {

enum class Failure : std::uint8_t {
    full,   // the output takes what fits, then every write fails (ENOSPC)
    io,     // the write that would pass the point fails whole, and every one after it (EIO)
    close,  // every byte is taken, and the close fails (EIO)
};

struct ExportControl {
    ExportRequest request;
    MseedFormat format;
    bool sac_fails = false;
    bool mseed_fails = false;
    Failure failure = Failure::full;
    std::uint32_t fail_at = 0;  // bytes a failing output takes (full, io)
    bool replace_with_mseed = false;
    bool replace_the_input = false;
};

constexpr std::uint8_t first_refused_choice = 0xC0;

inline std::int32_t record_length_of(std::uint8_t choice) {
    static constexpr std::array<std::int32_t, 11> refused = {
        0, 128, 255, 257, 300, 4095, 8193, 16384, -256, INT32_MIN, INT32_MAX};
    if (choice < first_refused_choice) return 256 << ((choice + 4) % 6);
    return refused[(choice - first_refused_choice) % refused.size()];
}

inline std::int32_t encoding_of(std::uint8_t choice) {
    static constexpr std::array<std::int32_t, 3> written = {11, 1, 10};
    static constexpr std::array<std::int32_t, 8> refused = {0, 2, 3, 9, 12, 19, -1, 255};
    if (choice < first_refused_choice) return written[choice % written.size()];
    return refused[(choice - first_refused_choice) % refused.size()];
}

// The size of the event file in the input, and the control block's request in `control`.
inline std::size_t read_control(const std::uint8_t* data, std::size_t size,
                                ExportControl& control) {
    control = ExportControl{};
    if (size == 0 || data[size - 1] >= size) return size;
    const std::size_t length = data[size - 1];
    const std::size_t event_size = size - 1 - length;
    const std::uint8_t* const block = data + event_size;
    const auto byte = [&](std::size_t at) -> std::uint8_t { return at < length ? block[at] : 0; };

    const std::uint8_t given = byte(0);
    control.format.record_length = record_length_of(byte(1));
    control.format.encoding = encoding_of(byte(2));
    const std::uint8_t failure = byte(3);
    control.sac_fails = (failure & 1) != 0;
    control.mseed_fails = (failure & 2) != 0;
    const int kind = (failure >> 2) & 3;
    control.failure = kind == 1 ? Failure::io : kind == 2 ? Failure::close : Failure::full;
    control.replace_with_mseed = (failure & 0x10) != 0;
    control.replace_the_input = (failure & 0x20) != 0;
    control.fail_at = static_cast<std::uint32_t>(byte(4) | byte(5) << 8 | byte(6) << 16);

    std::size_t at = 7;
    const auto next_text = [&]() {
        std::string text;
        for (; at < length && block[at] != 0; ++at) text += static_cast<char>(block[at]);
        ++at;
        return text;
    };
    std::optional<std::string>* const codes[] = {&control.request.network,
                                                 &control.request.station,
                                                 &control.request.location,
                                                 &control.request.channel};
    for (int code = 0; code < 4; ++code) {
        if ((given & (1 << code)) != 0) *codes[code] = next_text();
    }
    if ((given & 0x10) != 0) control.request.instrument = next_text();
    return event_size;
}

// The choice byte that read_control turns into `value`.
template <typename Decode>
std::uint8_t choice_of(std::int32_t value, Decode decode) {
    for (int choice = 0; choice < 256; ++choice) {
        if (decode(static_cast<std::uint8_t>(choice)) == value) {
            return static_cast<std::uint8_t>(choice);
        }
    }
    std::abort();  // a value the control block cannot say
}

// The block and its length byte that make read_control give `control` back.
inline std::vector<std::uint8_t> control_block(const ExportControl& control) {
    std::vector<std::uint8_t> block(7, 0);
    std::string texts;
    const std::optional<std::string>* const codes[] = {&control.request.network,
                                                       &control.request.station,
                                                       &control.request.location,
                                                       &control.request.channel};
    for (int code = 0; code < 4; ++code) {
        if (!codes[code]->has_value()) continue;
        block[0] = static_cast<std::uint8_t>(block[0] | 1 << code);
        texts += **codes[code] + '\0';
    }
    if (control.request.instrument != ExportRequest{}.instrument) {
        block[0] |= 0x10;
        texts += control.request.instrument + '\0';
    }
    block[1] = choice_of(control.format.record_length, record_length_of);
    block[2] = choice_of(control.format.encoding, encoding_of);
    const int kind = control.failure == Failure::io ? 1 : control.failure == Failure::close ? 2 : 0;
    block[3] = static_cast<std::uint8_t>((control.sac_fails ? 1 : 0) |
                                         (control.mseed_fails ? 2 : 0) | kind << 2 |
                                         (control.replace_with_mseed ? 0x10 : 0) |
                                         (control.replace_the_input ? 0x20 : 0));
    for (int i = 0; i < 3; ++i) block[4 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(control.fail_at >> (8 * i));
    block.insert(block.end(), texts.begin(), texts.end());
    if (block.size() > 255) std::abort();
    block.push_back(static_cast<std::uint8_t>(block.size()));
    return block;
}

}  // namespace kvo::fuzz
