// Windows has no SIGTERM or SIGHUP: Ctrl-C, Ctrl-Break and the console's closing reach a console
// program as control events, each handled on a thread of its own. The handler removes every
// guarded temporary file (one still open was opened sharing deletion, so it goes when the
// system closes it with the process), then answers FALSE: the next handler, the system's,
// ends the process as it would have.
#include "temporary_guard.h"

#include <windows.h>

#include <atomic>

#include "host/utf8_win32.h"

namespace kvo {
namespace {

enum : int { free_place = 0, being_set = 1, guarded = 2 };

struct Place {
    std::atomic<int> state{free_place};
    std::wstring path;
};

Place places[guarded_temporaries];

SRWLOCK installing = SRWLOCK_INIT;
int guarded_count = 0;

BOOL WINAPI remove_guarded(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    for (Place& place : places) {
        if (place.state.load() == guarded) DeleteFileW(place.path.c_str());
    }
    return FALSE;
}

}  // namespace

int guard_temporary(int, const std::string&, const std::string& path) {
    for (int at = 0; at < guarded_temporaries; ++at) {
        Place& place = places[at];
        int expected = free_place;
        if (!place.state.compare_exchange_strong(expected, being_set)) continue;
        place.path = wide_from_utf8(path);
        AcquireSRWLockExclusive(&installing);
        if (guarded_count++ == 0) SetConsoleCtrlHandler(remove_guarded, TRUE);
        ReleaseSRWLockExclusive(&installing);
        place.state.store(guarded);
        return at;
    }
    return -1;
}

void release_temporary(int at) {
    if (at < 0 || at >= guarded_temporaries) return;
    places[at].state.store(free_place);
    AcquireSRWLockExclusive(&installing);
    if (--guarded_count == 0) SetConsoleCtrlHandler(remove_guarded, FALSE);
    ReleaseSRWLockExclusive(&installing);
}

}  // namespace kvo
