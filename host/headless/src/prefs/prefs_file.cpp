// SPDX-License-Identifier: MIT
#include "prefs/prefs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "headless/linked_file.h"
#include "headless/prefs_control.h"
#include "regular_file.h"

namespace headless {
namespace {

// The exact first line ParsePrefs requires in every file.
constexpr char kHeader[] = "BRUMOVIS-PREFS 1";
// open starts holding the top container, so a CONTAINER fails once 32 are already open: at most 32
// levels nest.
constexpr int kMaxDepth = 32;
// Negative means no limit; StopSavingAfter sets how many bytes WritePrefsFile writes before
// stopping.
std::int64_t g_stopAfter = -1;

// to_chars without a format writes the shortest text that reads back as the same value, so a save
// and load keep every REAL exactly.
std::string Number(Float f) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, f);
    return ec == std::errc() ? std::string(text, end) : "0";
}

// Backslash, quote and tab, newline and carriage return get letter escapes; other control bytes
// become \x with two lowercase hex digits, e.g. byte 1 as \x01. Bytes from 0x80 up pass through
// unchanged. Unquote reverses exactly this.
std::string Quote(const std::string& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// One line per entry as ID KIND VALUE, e.g. id 5 holding 3 as "5 LONG 3". A sub-container opens
// with "ID CONTAINER", lists its entries recursively and closes with "END". Entries of any other
// type are skipped, so they do not survive a save.
void FormatInto(const Container& c, std::string& out) {
    for (const Container::Entry& e : c.Entries()) {
        const ContainerValue& v = e.value;
        std::string id = std::to_string(e.id) + " ";
        switch (v.type) {
            case ValueType::Int32:
                out += id + "LONG " + std::to_string(v.i) + "\n";
                break;
            case ValueType::Bool:
                out += id + "BOOL " + std::to_string(v.i ? 1 : 0) + "\n";
                break;
            case ValueType::Float:
                out += id + "REAL " + Number(v.f) + "\n";
                break;
            case ValueType::Vector:
                out += id + "VECTOR " + Number(v.v.x) + " " + Number(v.v.y) + " " + Number(v.v.z) +
                       "\n";
                break;
            case ValueType::String:
                out += id + "STRING " + Quote(v.s) + "\n";
                break;
            case ValueType::Container:
                out += id + "CONTAINER\n";
                if (v.sub) FormatInto(*v.sub, out);
                out += "END\n";
                break;
            default:
                break;
        }
    }
}

// The whole text must be consumed: "12x", "" and out-of-range numbers fail.
bool ParseInt(std::string_view s, Int32* out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool ParseReal(std::string_view s, Float* out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoted text that makes up all of s.
bool Unquote(std::string_view s, std::string* out) {
    // Text must begin and end with a quote, and a bare quote inside is refused. The index checks
    // keep an escape from using the closing quote: a backslash needs a letter before it, and \x
    // needs two hex digits before it, so "\x4" fails.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    out->clear();
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return false;
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++i + 1 >= s.size()) return false;
        switch (s[i]) {
            case '\\':
                *out += '\\';
                break;
            case '"':
                *out += '"';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'x': {
                if (i + 3 >= s.size()) return false;
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return false;
                *out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// Splits at single spaces into at most max words; the last keeps the rest, spaces included. Words
// of 1 STRING "a b" with max 3 gives 1, STRING and "a b" with its quotes. Two spaces in a row give
// an empty word, which the parsers refuse.
std::vector<std::string_view> Words(std::string_view s, size_t max) {
    std::vector<std::string_view> w;
    while (!s.empty() && w.size() + 1 < max) {
        size_t blank = s.find(' ');
        w.push_back(s.substr(0, blank));
        s = blank == std::string_view::npos ? std::string_view() : s.substr(blank + 1);
    }
    if (!s.empty()) w.push_back(s);
    return w;
}

// One entry line's value; false with a reason.
bool ParseValue(std::string_view kind, std::string_view rest, ContainerValue* v, std::string* why) {
    // BOOL takes only 0 or 1. VECTOR needs exactly three numbers split by single spaces.
    if (kind == "LONG") {
        v->type = ValueType::Int32;
        if (!ParseInt(rest, &v->i)) return *why = "bad LONG value", false;
    } else if (kind == "BOOL") {
        v->type = ValueType::Bool;
        if (rest != "0" && rest != "1") return *why = "bad BOOL value", false;
        v->i = rest == "1";
    } else if (kind == "REAL") {
        v->type = ValueType::Float;
        if (!ParseReal(rest, &v->f)) return *why = "bad REAL value", false;
    } else if (kind == "VECTOR") {
        v->type = ValueType::Vector;
        auto xyz = Words(rest, 3);
        if (xyz.size() != 3 || !ParseReal(xyz[0], &v->v.x) || !ParseReal(xyz[1], &v->v.y) ||
            !ParseReal(xyz[2], &v->v.z))
            return *why = "bad VECTOR value", false;
    } else if (kind == "STRING") {
        v->type = ValueType::String;
        if (!Unquote(rest, &v->s)) return *why = "bad STRING value", false;
    } else {
        return *why = "unknown kind " + std::string(kind), false;
    }
    return true;
}

// Retries after EINTR and continues after short writes; a write of zero bytes counts as failure,
// so the loop cannot spin forever.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Syncing the folder makes the rename itself durable. An empty path stands for the current folder.
bool SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Reads errno at the call, so it must come before anything else can change errno.
std::string Reason(const std::string& path, const char* what) {
    return path + ": " + what + " (" + std::strerror(errno) + ")";
}

}  // namespace

void PrefsFileControl::StopSavingAfter(std::int64_t bytes) {
    g_stopAfter = bytes;
}

// The text ParsePrefs reads back.
std::string FormatPrefs(const Container& prefs) {
    std::string out = std::string(kHeader) + "\n";
    FormatInto(prefs, out);
    return out;
}

// open is the stack of containers being filled, the innermost last; openedAt runs parallel to it
// without the top. Errors read as where, line and reason, e.g. "p:7: bad BOOL value". out is
// assigned only on success and keeps its contents on failure.
bool ParsePrefs(const std::string& text, const std::string& where, Container* out,
                std::string* error) {
    std::istringstream in(text);
    std::string line;
    std::string why;
    Container top;
    std::vector<Container*> open{&top};
    std::vector<int> openedAt;  // the line of each open CONTAINER
    int number = 1;
    auto fail = [&](const std::string& reason) {
        *error = where + ":" + std::to_string(number) + ": " + reason;
        return false;
    };
    if (!std::getline(in, line) || line != kHeader) return fail("not a preferences file");
    for (number = 2; std::getline(in, line); ++number) {
        // Blank lines and lines starting with # are skipped.
        if (line.empty() || line[0] == '#') continue;
        if (line == "END") {
            if (open.size() == 1) return fail("END without CONTAINER");
            open.pop_back();
            openedAt.pop_back();
            continue;
        }
        auto w = Words(line, 3);
        ContainerValue v;
        Int32 id = 0;
        if (w.size() < 2 || !ParseInt(w[0], &id)) return fail("expected: ID KIND VALUE");
        // A CONTAINER entry must be exactly two words; "3 CONTAINER x" falls through and fails as
        // an unknown kind.
        if (w[1] == "CONTAINER" && w.size() == 2) {
            if (open.size() > kMaxDepth) return fail("containers nested too deeply");
            v.type = ValueType::Container;
            v.sub = std::make_unique<Container>();
            Container* sub = v.sub.get();
            open.back()->Set(id, std::move(v));
            open.push_back(sub);
            openedAt.push_back(number);
            continue;
        }
        if (w.size() != 3 || !ParseValue(w[1], w[2], &v, &why))
            return fail(w.size() != 3 ? "no value" : why);
        open.back()->Set(id, std::move(v));
    }
    // Reports the line of the innermost CONTAINER left open.
    if (!openedAt.empty()) return number = openedAt.back(), fail("CONTAINER without END");
    *out = std::move(top);
    return true;
}

bool ReadPrefsFile(const std::string& path, Container* out, std::string* error) {
    std::string what;
    int fd = OpenRegularFile(path, &what);
    // A missing file, or a path through something that is not a folder, counts as empty
    // preferences and succeeds.
    if (fd < 0 && what.empty() && (errno == ENOENT || errno == ENOTDIR)) return out->Clear(), true;
    // OpenRegularFile fills what when the path exists but is not a regular file.
    if (!what.empty()) return *error = path + ": " + what + ", not a preferences file", false;
    if (fd < 0) return *error = Reason(path, "cannot be read"), false;
    // One byte past the limit tells a file that is too large, also one growing meanwhile.
    std::string text(kMaxPrefsBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = Reason(path, "cannot be read");
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The message gives the limit in MiB by shifting out 20 bits.
    if (got > kMaxPrefsBytes)
        return *error = path + ": larger than " + std::to_string(kMaxPrefsBytes >> 20) +
                        " MiB, too large for a preferences file",
               false;
    text.resize(got);
    return ParsePrefs(text, path, out, error);
}

bool WritePrefsFile(const std::string& path, const Container& prefs, std::string* error) {
    namespace fs = std::filesystem;
    std::string text = FormatPrefs(prefs);
    // A link keeps its place: the file it names is replaced, from a scratch file beside that
    // file (a rename does not cross file systems). The scratch name does not grow with the
    // file's, so any name the file system takes can be saved.
    std::error_code unfollowed;
    const fs::path target = LinkedFile(path, unfollowed);
    if (unfollowed)
        return errno = unfollowed.value(), *error = Reason(path, "cannot be written"), false;
    // mkstemp replaces the trailing XXXXXX with a unique name and creates the file.
    std::string scratch = (target.parent_path() / ".brumovis-prefs-XXXXXX").string();
    int fd = ::mkstemp(scratch.data());  // mode 0600: the file holds a customer's reference
    if (fd < 0) return *error = Reason(path, "cannot be created"), false;
    if (g_stopAfter >= 0 && static_cast<std::int64_t>(text.size()) > g_stopAfter) {
        // As a crash part-way would: the scratch file stays, the real one is not touched.
        WriteAll(fd, text.data(), static_cast<size_t>(g_stopAfter));
        ::close(fd);
        return *error = path + ": saving stopped part-way", false;
    }
    // fsync before rename means the file renamed into place holds all of its contents. On any
    // failure the scratch file is removed and the target is left as it was.
    bool written = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(scratch.c_str(), target.c_str()) != 0) {
        *error = Reason(path, "cannot be written");
        ::unlink(scratch.c_str());
        return false;
    }
    // The rename has already happened, so the new file is in place even when this sync fails.
    if (!SyncFolder(target.parent_path()))
        return *error = Reason(path, "folder cannot be synced"), false;
    return true;
}

}  // namespace headless
