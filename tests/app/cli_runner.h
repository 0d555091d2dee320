// SPDX-License-Identifier: MIT
#pragma once
// Runs the brumovis program and captures what it prints, or runs it in the background.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> OutLines() const { return SplitLines(out); }
    std::vector<std::string> ErrLines() const { return SplitLines(err); }
    bool OutHas(const std::string& line) const { return Contains(OutLines(), line); }
    bool ErrHas(const std::string& line) const { return Contains(ErrLines(), line); }
    // Whether a line of standard error starts with prefix.
    bool ErrStarts(const std::string& prefix) const {
        for (const std::string& l : ErrLines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

  private:
    static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
};

// Where a view says its objects' box lies: "objects' box on screen: x X0 to X1, y Y0 to Y1".
struct ScreenBox {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

inline bool FindScreenBox(const CliResult& view, ScreenBox* box) {
    for (const std::string& l : view.OutLines())
        if (std::sscanf(l.c_str(), "objects' box on screen: x %d to %d, y %d to %d", &box->x0,
                        &box->x1, &box->y0, &box->y1) == 4)
            return true;
    return false;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of a folder by name, hidden temporary files included.
inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Tests that run brumovis under an address-space limit (Limit gives the shell prefix); skipped
// under AddressSanitizer, which cannot run so.
class AddressLimitTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    }
    static std::string Limit(int megabytes) {
        return "ulimit -v " + std::to_string(megabytes * 1024) + "; ";
    }
};

// A program of the build, by its path below the build tree ("app/brumovis"). shellPrefix runs
// before the program in the same shell (a ulimit, for example).
inline CliResult RunBuilt(const std::string& program, const std::vector<std::string>& args,
                          const std::string& shellPrefix = "") {
    TempDir dir;
    std::string cmd = shellPrefix + ShellQuote(BRUMOVIS_BINARY_DIR "/" + program);
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    cmd += " >" + ShellQuote(dir.File("out")) + " 2>" + ShellQuote(dir.File("err")) + " </dev/null";
    CliResult r;
    int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir.File("out"));
    r.err = Slurp(dir.File("err"));
    return r;
}

inline CliResult RunBrumovis(const std::vector<std::string>& args,
                             const std::string& shellPrefix = "") {
    return RunBuilt("app/brumovis", args, shellPrefix);
}

// brumovis running in the background, its output going to files in a folder of its own, for
// tests that act while it works (a signal mid-write).
class RunningBrumovis {
  public:
    explicit RunningBrumovis(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {BRUMOVIS_BINARY_DIR "/app/brumovis"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, dir_.File("out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, dir_.File("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningBrumovis() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    RunningBrumovis(const RunningBrumovis&) = delete;
    RunningBrumovis& operator=(const RunningBrumovis&) = delete;

    bool Started() const { return pid_ > 0; }
    // Whether it has ended; its wait status goes to status().
    bool Ended() {
        if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    void Signal(int sig) const { kill(pid_, sig); }
    int Wait() {
        if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, 0) == pid_) ended_ = true;
        return status_;
    }
    int status() const { return status_; }
    std::string Out() const { return Slurp(dir_.File("out")); }
    std::string Err() const { return Slurp(dir_.File("err")); }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};
