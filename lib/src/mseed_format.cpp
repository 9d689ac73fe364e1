// miniSEED as an export format: the record length and encoding checked, then the records.
#include <kvo/mseed.h>

#include <libmseed.h>

namespace kvo {
namespace {

std::vector<unsigned char> mseed_output(const Header&, const ExportPlan& plan,
                                        const std::int16_t* samples, std::size_t count) {
    return mseed_records(plan, plan.mseed, samples, count);
}

}  // namespace

ExportRefusal check_mseed_format(const MseedFormat& format) {
    const std::int32_t length = format.record_length;
    if (length < 256 || length > 8192 || (length & (length - 1)) != 0) {
        return ExportRefusal::record_length_invalid;
    }
    if (format.encoding != DE_INT16 && format.encoding != DE_STEIM1 &&
        format.encoding != DE_STEIM2) {
        return ExportRefusal::encoding_unknown;
    }
    return ExportRefusal::none;
}

const ExportFormat mseed_format{"mseed", check_mseed_format, mseed_output};

}  // namespace kvo
