// A run as a user other than root, where a test means a permission that root passes over (an
// unreadable input, a read-only output): CI runs as root. As root, the run's folder is handed to
// the user nobody and the program, copied where that user may run it, is started through
// setpriv as that user; as anyone else, the run is left as it is.
#pragma once

#include <string>

#include "process_runner.h"
#include "scratch_dir.h"

namespace kvo::testing {

class OtherUser {
public:
    OtherUser() = default;
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // Gives `dir` and everything in it to the other user, and makes `request` (in that folder) run
    // its program (the binary under test when empty) as that user. False when that fails.
    bool take(const ScratchDir& dir, ProcessRequest& request);

private:
    ScratchDir programs_;  // the copies of the programs that the other user runs
};

}  // namespace kvo::testing
