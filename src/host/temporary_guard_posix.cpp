#include "temporary_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace kvo {
namespace {

constexpr int ended_by[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int signal_count = sizeof ended_by / sizeof ended_by[0];

enum : int { free_place = 0, being_set = 1, guarded = 2 };

// A temporary file's name is short (".kvo-PID-N.tmp"), so it fits here whole.
struct Place {
    std::atomic<int> state{free_place};
    pid_t owner = 0;  // a child forked meanwhile removes nothing of its parent's
    int folder = -1;
    char name[48] = {};
};

Place places[guarded_temporaries];

std::mutex installing;
int guarded_count = 0;
struct sigaction previous[signal_count];
bool installed[signal_count] = {};

extern "C" void remove_guarded_and_end(int number) {
    const pid_t self = getpid();
    for (Place& place : places) {
        if (place.state.load() == guarded && place.owner == self) {
            unlinkat(place.folder, place.name, 0);
        }
    }
    // The signal is blocked while its handler runs: raised now, it ends the process at its
    // default action as soon as the handler returns.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    raise(number);
}

// The handler goes in only where the signal would end the process as it stands: one that is
// ignored (nohup) or caught (Python's SIGINT, which raises KeyboardInterrupt once the write
// returns) is left as it is.
void install_handlers() {
    for (int i = 0; i < signal_count; ++i) {
        installed[i] = false;
        if (sigaction(ended_by[i], nullptr, &previous[i]) != 0) continue;
        if ((previous[i].sa_flags & SA_SIGINFO) != 0 || previous[i].sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_guarded_and_end;
        sigemptyset(&action.sa_mask);
        for (const int number : ended_by) sigaddset(&action.sa_mask, number);
        action.sa_flags = SA_RESTART;
        installed[i] = sigaction(ended_by[i], &action, nullptr) == 0;
    }
}

void restore_handlers() {
    for (int i = 0; i < signal_count; ++i) {
        if (installed[i]) sigaction(ended_by[i], &previous[i], nullptr);
        installed[i] = false;
    }
}

}  // namespace

int guard_temporary(int folder, const std::string& name, const std::string&) {
    if (name.size() >= sizeof places[0].name) return -1;
    for (int at = 0; at < guarded_temporaries; ++at) {
        Place& place = places[at];
        int expected = free_place;
        if (!place.state.compare_exchange_strong(expected, being_set)) continue;
        place.owner = getpid();
        place.folder = folder;
        std::memcpy(place.name, name.c_str(), name.size() + 1);
        {
            const std::lock_guard<std::mutex> lock(installing);
            if (guarded_count++ == 0) install_handlers();
        }
        place.state.store(guarded);
        return at;
    }
    return -1;
}

void release_temporary(int at) {
    if (at < 0 || at >= guarded_temporaries) return;
    places[at].state.store(free_place);
    const std::lock_guard<std::mutex> lock(installing);
    if (--guarded_count == 0) restore_handlers();
}

}  // namespace kvo
