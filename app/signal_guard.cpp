// SPDX-License-Identifier: MIT
#include "signal_guard.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>

#include "temp_folder.h"

namespace app {
namespace {

// Fixed storage, since a handler may not allocate. A place is filled before it is marked used.
struct Place {
    // This holds the path with its terminating NUL. GuardFolder refuses paths of 4096 characters
    // or more.
    char folder[4096];
    std::atomic<bool> used;
};
// Sixteen places are available. A seventeenth guard at once is refused.
Place places[16];
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(std::size(kRemovingSignals) == 3, "SignalsIgnored keeps the handling of three");

// Every folder marked used is removed. The default action is then restored and the signal raised
// again, so the process ends as that signal would end it.
extern "C" void RemoveFoldersAndDie(int sig) {
    for (const Place& place : places)
        if (place.used.load()) RemoveTempFolder(place.folder);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallHandlerOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = RemoveFoldersAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : kRemovingSignals) {
        struct sigaction now {};
        // A signal currently ignored (SIG_IGN, with no siginfo handler) is left alone, so it stays
        // ignored.
        if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
            now.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
}

}  // namespace

int GuardFolder(const std::string& folder, std::string* why) {
    if (folder.size() >= sizeof places[0].folder) return *why = "its folder's path is too long", -1;
    InstallHandlerOnce();
    for (int i = 0; i < static_cast<int>(std::size(places)); ++i) {
        if (places[i].used.load()) continue;
        // The path and its NUL are copied before used is set, so a handler never reads a
        // half-written place.
        std::memcpy(places[i].folder, folder.c_str(), folder.size() + 1);
        places[i].used.store(true);
        return i;
    }
    return *why = "too many files at once", -1;
}

void RemoveGuardedFolder(int place) {
    if (place < 0) return;
    RemoveTempFolder(places[place].folder);
    ForgetGuardedFolder(place);
}

void ForgetGuardedFolder(int place) {
    // The path's bytes are left in place; the used flag alone hides them from the handler.
    if (place >= 0) places[place].used.store(false);
}

SignalsIgnored::SignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // saved_[i] belongs to kRemovingSignals[i]. Restoring also brings back a handler that
    // GuardFolder installed.
    for (std::size_t i = 0; i < std::size(kRemovingSignals); ++i)
        sigaction(kRemovingSignals[i], &ignore, &saved_[i]);
}

SignalsIgnored::~SignalsIgnored() {
    for (std::size_t i = 0; i < std::size(kRemovingSignals); ++i)
        sigaction(kRemovingSignals[i], &saved_[i], nullptr);
}

}  // namespace app
