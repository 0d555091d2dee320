// SPDX-License-Identifier: MIT
#pragma once
// What SIGINT, SIGTERM and SIGHUP do to a run that writes: they remove its temporary folders
// with everything in them, then end it as the signal would. A signal the process was started
// with ignored (nohup, a shell's background job) stays ignored: the run was meant to outlive it.

#include <signal.h>

#include <string>

namespace app {

// Puts folder (an absolute path) on the list the signals remove, before it is made, so that
// no signal finds a folder of the run that the list lacks: its place on the list, or -1 with
// why (the list is full, the path too long).
int GuardFolder(const std::string& folder, std::string* why);
// Removes the folder at place with everything in it, then takes it off the list (in that
// order, so that a signal in between still finds it). -1 does nothing.
void RemoveGuardedFolder(int place);
// Takes place off the list and leaves its folder alone (it was never made). -1 does nothing.
void ForgetGuardedFolder(int place);

// SIGINT, SIGTERM and SIGHUP have no effect while it lives: for a writer whose temporary files
// brumovis cannot name (the host's preferences save), so that a run either ends before it
// changed anything or finishes what it began and reports it.
class SignalsIgnored {
  public:
    SignalsIgnored();
    ~SignalsIgnored();
    SignalsIgnored(const SignalsIgnored&) = delete;
    SignalsIgnored& operator=(const SignalsIgnored&) = delete;

  private:
    struct sigaction saved_[3];  // each signal's handling before
};

}  // namespace app
