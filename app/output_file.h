// SPDX-License-Identifier: MIT
#pragma once
// Every file brumovis writes (scene, ASC, PNG, the demo's survey) goes through an OutputFile: it
// is written in a hidden temporary folder of its own beside the target and renamed over the
// target only on success, so a failed, refused or interrupted run never leaves a damaged or
// empty file where a good one was, and what a killed run leaves is never read in by a folder
// load (which does not enter folders).
//
//   if (!OutputFile::Guard(target, inputs, &error)) ...  // before any work
//   OutputFile out;
//   if (!out.Begin(target, &error)) ...   // checks the folder, makes the temporary file
//   write to out.TempPath() ...
//   if (!out.Commit(&error)) ...          // renames it over target
//
// Dropping an OutputFile before Commit removes the temporary folder with everything in it (a
// writer's scratch copies beside the temporary file, such as the host's of a scene or the
// module's of an export); so does SIGINT, SIGTERM or SIGHUP while it is open, unless the
// process was started with that signal ignored. The previous target stays as it was. Begin
// also removes what killed runs left beside the target: temporary folders no run holds any
// more, and the target's temporary files as earlier versions named them.

#include <signal.h>

#include <string>
#include <vector>

namespace app {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Whether target can be written, with the cause when not: its folder is missing or not a
    // folder, target is a folder, a FIFO, a device or another file that is not a regular one,
    // or the folder refuses new files. A link is judged by the file it names.
    static bool Check(const std::string& target, std::string* error);
    // Check, and target is none of the inputs (through links or another spelling): the one
    // test of every command's output before it reads anything.
    static bool Guard(const std::string& target, const std::vector<std::string>& inputs,
                      std::string* error);

    // Checks target and makes an empty temporary file in a new hidden folder beside it,
    // whose name ends in suffix (for a writer that insists on a suffix, e.g. ".ASC"). A link
    // is followed: the file it names is replaced and the link stays.
    bool Begin(const std::string& target, std::string* error, const std::string& suffix = "");
    const std::string& TempPath() const { return temp_; }
    const std::string& Target() const { return target_; }
    // Renames the temporary file over target; an existing target keeps its permission bits.
    bool Commit(std::string* error);

    // A writer's error with the temporary names in it replaced by the target's name as it
    // was given: the user asked for that file.
    std::string AsTarget(std::string error) const;

  private:
    void Discard();
    std::string asked_;
    std::string target_;
    std::string temp_;
    int slot_ = -1;  // where the signal handler finds temp_'s folder
    int lock_ = -1;  // the folder, locked while in use
};

// Writes target through an OutputFile: write(out, error) writes out.TempPath(), and the
// result is put in place only when it returns true. Errors name target.
template <class Write>
bool WriteThrough(const std::string& target, std::string* error, Write&& write,
                  const std::string& suffix = "") {
    OutputFile out;
    if (!out.Begin(target, error, suffix)) return false;
    if (!write(out, error)) return *error = out.AsTarget(*error), false;
    return out.Commit(error);
}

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

// Whether two paths name the same file (through links or other spellings); false when either
// does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Why a path cannot be read as a file, or empty when it can: "no such file", "a folder",
// "permission denied".
std::string WhyNotReadable(const std::string& path);

}  // namespace app
