// SPDX-License-Identifier: MIT
// lasdump FILE [--points N]: prints the ref-v1 dump of a LAS/LAZ file (see las_dump.h).

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "lasread/las_dump.h"
#include "lasread/las_reader.h"
#include "terminal/escaped.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: lasdump FILE [--points N]\n"
                 "  --points N   print the first N points instead of 200 (the last 50 follow)\n");
    return 1;
}

// "lasdump: <message>" on standard error, the message escaped whole: it may carry a file's
// name or an environment setting.
void Complain(const std::string& message) {
    std::fprintf(stderr, "lasdump: %s\n", terminal::Escaped(message).c_str());
}

bool ParseCount(const char* text, lasread::U64& value) {
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    lasread::DumpOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--points") == 0) {
            if (++i >= argc || !ParseCount(argv[i], options.headPoints)) return Usage();
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path) return Usage();
    // LAZ files decode on the threads the environment sets: a setting that is not used as given
    // is named.
    if (lasread::LazThreadSetting threads = lasread::LazThreadsFromEnvironment();
        !threads.problem.empty())
        Complain(threads.problem);
    std::string name = path;
    if (std::size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    std::string out, error;
    if (!lasread::DumpLasFile(path, terminal::Escaped(name), options, out, error)) {
        Complain(std::string(path) + ": " + error);
        return 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
