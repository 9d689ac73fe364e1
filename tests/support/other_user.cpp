/*
 * Turns a prepared request into one that runs as another user when the tests run as root. The
 * request is rewritten only after the copy and both ownership changes succeed, so a failure leaves
 * it as it was.
 */
#include "other_user.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace kvo::testing {
namespace {

// nobody, as Debian has it.
constexpr uid_t other_uid = 65534;
constexpr gid_t other_gid = 65534;

// Neither lchown nor symlink_status follows a link, and the directory walk does not enter linked
// folders, so files outside the tree keep their owner.
bool give(const std::string& path) {
    if (lchown(path.c_str(), other_uid, other_gid) != 0) return false;
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) return true;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
        if (lchown(entry.path().c_str(), other_uid, other_gid) != 0) return false;
    }
    // A folder that cannot be opened gives an empty walk, which only `error` reveals.
    return !error;
}

}  // namespace

bool OtherUser::take(const ScratchDir& dir, ProcessRequest& request) {
    if (geteuid() != 0) return true;
    const std::string program = request.program.empty() ? kvo2ascii_binary() : request.program;
    const std::string copy = programs_.file(std::filesystem::path(program).filename().string());
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error || !give(programs_.path) || !give(dir.path)) return false;
    request.program = copy;
    request.launcher = {"setpriv", "--reuid=" + std::to_string(other_uid),
                        "--regid=" + std::to_string(other_gid), "--clear-groups", "--"};
    return true;
}

}  // namespace kvo::testing
