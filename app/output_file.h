// SPDX-License-Identifier: MIT
#pragma once
// Every file brumovis writes (scene, ASC, PNG, the demo's survey) goes through an OutputFile: it
// is written in a hidden temporary folder of its own beside the target (temp_folder.h) and
// renamed over the target only on success, so a failed, refused or interrupted run never leaves
// a damaged or empty file where a good one was, and what a killed run leaves is never read in by
// a folder load (which does not enter folders).
//
//   if (!OutputFile::Guard(target, inputs, &error)) ...  // before any work
//   OutputFile out;
//   if (!out.Begin(target, &error)) ...   // checks the folder, makes the temporary file
//   write to out.TempPath() ...
//   if (!out.Commit(&error)) ...          // renames it over target
//
// Dropping an OutputFile before Commit removes the temporary folder with everything in it (a
// writer's scratch copies beside the temporary file, such as the host's of a scene or the
// module's of an export); so does SIGINT, SIGTERM or SIGHUP while it is open (signal_guard.h).
// The previous target stays as it was. Begin also sweeps what killed runs left beside the
// target (leftover_sweep.h). A target that is a link keeps its place: the file at the end of
// its chain of links is written, also when it does not exist yet.

#include <string>
#include <vector>

#include "path_checks.h"   // what callers ask of their inputs
#include "signal_guard.h"  // SignalsIgnored, for writers that cannot name their files

namespace app {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Whether target can be written, with the cause when not: its chain of links cannot be
    // followed (a loop), its folder is missing or not a folder, target is a folder, a FIFO, a
    // device or another file that is not a regular one, or the folder refuses new files. A
    // link is judged by the file it names.
    static bool Check(const std::string& target, std::string* error);
    // Check, and target is none of the inputs (through links or another spelling): the one
    // test of every command's output before it reads anything.
    static bool Guard(const std::string& target, const std::vector<std::string>& inputs,
                      std::string* error);

    // Checks target and makes an empty temporary file in a new hidden folder beside the file
    // it names, whose name ends in suffix (for a writer that insists on a suffix, e.g. ".ASC").
    bool Begin(const std::string& target, std::string* error, const std::string& suffix = "");
    const std::string& TempPath() const { return temp_; }
    // The file written: target, or the end of its chain of links.
    const std::string& Target() const { return target_; }
    // Renames the temporary file over Target(); an existing one keeps its permission bits.
    bool Commit(std::string* error);

    // A writer's error with the temporary names in it replaced by the target's name as it
    // was given: the user asked for that file.
    std::string AsTarget(std::string error) const;

  private:
    void Discard();
    std::string asked_;
    std::string target_;
    std::string temp_;
    int guarded_ = -1;  // the temporary folder's place on the signals' list
    int lock_ = -1;     // the temporary folder, locked while in use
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

}  // namespace app
