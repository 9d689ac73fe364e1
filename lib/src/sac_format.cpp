// SAC as an export format: it writes no records, so it checks nothing of the request.
#include <kvo/sac.h>

namespace kvo {
namespace {

std::vector<unsigned char> sac_output(const Header& header, const ExportPlan& plan,
                                      const std::int16_t* samples, std::size_t count) {
    return sac_file_bytes(header, plan, samples, count);
}

}  // namespace

const ExportFormat sac_format{"sac", nullptr, sac_output};

}  // namespace kvo
