// SPDX-License-Identifier: MIT
#pragma once
// Every file brumovis writes (scene, ASC, PNG) goes through an OutputFile: it is written under a
// temporary name in the target's folder and renamed over the target only on success, so a
// failed, refused or interrupted run never leaves a damaged or empty file where a good one was.
//
//   OutputFile out;
//   if (!out.Begin(target, &error)) ...   // checks the folder, makes the temporary file
//   write to out.TempPath() ...
//   if (!out.Commit(&error)) ...          // renames it over target
//
// Dropping an OutputFile before Commit removes the temporary file; so does SIGINT, SIGTERM or
// SIGHUP while it is open.

#include <string>

namespace app {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Whether target can be written, with the cause when not: its folder is missing or not a
    // folder, target is a folder, or the folder refuses new files.
    static bool Check(const std::string& target, std::string* error);

    // Checks target and makes an empty temporary file beside it whose name ends in suffix
    // (for a writer that insists on a suffix, e.g. ".ASC").
    bool Begin(const std::string& target, std::string* error, const std::string& suffix = "");
    const std::string& TempPath() const { return temp_; }
    const std::string& Target() const { return target_; }

    // Renames the temporary file over target; an existing target keeps its permission bits.
    bool Commit(std::string* error);

  private:
    void Discard();
    std::string target_;
    std::string temp_;
    int slot_ = -1;  // where the signal handler finds temp_
};

// Whether two paths name the same file (through links or other spellings); false when either
// does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Why a path cannot be read as a file, or empty when it can: "no such file", "a folder",
// "permission denied".
std::string WhyNotReadable(const std::string& path);

}  // namespace app
