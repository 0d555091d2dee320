// SPDX-License-Identifier: MIT
#pragma once
// Runs the brumovis program and captures what it prints.

#include <sys/wait.h>

#include <cstdio>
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

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// shellPrefix runs before the program in the same shell (a ulimit, for example).
inline CliResult RunBrumovis(const std::vector<std::string>& args,
                             const std::string& shellPrefix = "") {
    TempDir dir;
    std::string cmd = shellPrefix + ShellQuote(BRUMOVIS_BINARY_DIR "/app/brumovis");
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    cmd += " >" + ShellQuote(dir.File("out")) + " 2>" + ShellQuote(dir.File("err")) + " </dev/null";
    CliResult r;
    int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    r.out = slurp(dir.File("out"));
    r.err = slurp(dir.File("err"));
    return r;
}
