// SPDX-License-Identifier: MIT
#include "sdk/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "sdk/feedback.h"
#include "sdk/memory.h"

String String::IntToString(Int64 v) {
    return String(std::to_string(v));
}

String String::FloatToString(Float v, Int32 digitsBefore, Int32 digitsAfter, Bool exponent,
                             char fill) {
    char buffer[512];
    Int32 n = Host().text.fromReal(v, digitsBefore, digitsAfter, exponent, fill, buffer,
                                   static_cast<Int32>(sizeof buffer));
    // The host's answer is the length written; clamping to 0..511 turns a negative answer into
    // empty text and cuts an overlong one at the buffer's end.
    return String(buffer, std::clamp<Int32>(n, 0, static_cast<Int32>(sizeof buffer) - 1));
}

Bool String::FindFirst(const String& s, Int32* pos, Int32 start) const {
    // A negative start searches from 0; a start equal to the length is still searched, so empty s
    // is found there.
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) > s_.size()) return false;
    // Positions count from the text's beginning: "abcabc" searched for "c" from 3 gives 5.
    size_t at = s_.find(s.s_, static_cast<size_t>(start));
    if (at == std::string::npos) return false;
    if (pos) *pos = static_cast<Int32>(at);
    return true;
}

String String::SubStr(Int32 start, Int32 count) const {
    if (start < 0) start = 0;
    // A count of zero or less, or a start at or past the end, gives empty text; substr shortens an
    // overlong count, so "hello" from 3 with count 10 gives "lo".
    if (count <= 0 || static_cast<size_t>(start) >= s_.size()) return String();
    return String(s_.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

String String::ToLower() const {
    std::string r = s_;
    // The cast to unsigned char keeps bytes above 127 valid for tolower; the text changes byte by
    // byte.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return String(std::move(r));
}

Float String::ToFloat(Bool* error) const {
    Bool e = false;
    Float v = Host().text.toReal(s_.c_str(), &e);
    // The error flag is written on every call when a pointer is given, clearing any earlier value.
    if (error) *error = e;
    return v;
}

Int32 String::ToInt32(Bool* error) const {
    Bool e = false;
    Int32 v = Host().text.toInt32(s_.c_str(), &e);
    if (error) *error = e;
    return v;
}

char* String::GetCStringCopy() const {
    // One extra byte holds the terminator, which the memcpy below copies along with the text.
    auto* p = static_cast<char*>(HostAlloc(static_cast<Int64>(s_.size()) + 1, "c4d_string", 1));
    if (p) std::memcpy(p, s_.c_str(), s_.size() + 1);
    return p;
}

namespace {
size_t LastNameStart(const std::string& path) {
    // Only '/' counts as a separator; without one, the whole path is the last name.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

String Filename::GetSuffix() const {
    std::string p = path_.c_str();
    size_t name = LastNameStart(p);
    size_t dot = p.find_last_of('.');
    // A dot before the last name belongs to a folder, so "a.b/c" has no suffix, while "x/y.tar.gz"
    // gives "gz".
    if (dot == std::string::npos || dot < name) return String();
    return String(p.c_str() + dot + 1);
}

Filename Filename::GetDirectory() const {
    std::string p = path_.c_str();
    size_t name = LastNameStart(p);
    // With no slash, there is no folder; "a/b/c" gives "a/b", but "/a" gives empty text, since the
    // part before the slash is empty.
    if (name == 0) return Filename();
    return Filename(String(p.c_str(), static_cast<Int64>(name - 1)));
}

String Filename::GetFileString() const {
    std::string p = path_.c_str();
    // A path ending in '/' gives empty text.
    return String(p.c_str() + LastNameStart(p));
}

Filename Filename::operator+(const Filename& name) const {
    // An empty folder returns name unchanged, so p.back() below always has a character.
    if (!path_.Content()) return name;
    std::string p = path_.c_str();
    // No second slash is added: "a/" + "b" and "a" + "b" both give "a/b".
    if (p.back() == '/') return Filename(path_ + name.path_);
    return Filename(path_ + String("/") + name.path_);
}

Bool Filename::FileSelect(Int32 type, Int32 flags, const String& title, const String& forceSuffix) {
    char* answer = Host().feedback.fileSelect(
        type, flags, title.c_str(), forceSuffix.Content() ? forceSuffix.c_str() : nullptr);
    // A null answer means the dialog was cancelled, and path_ stays unchanged.
    if (!answer) return false;
    // Making the text may throw a refused allocation; the answer goes back to the host anyway.
    try {
        path_ = String(answer);
    } catch (...) {
        HostFree(answer);
        throw;
    }
    HostFree(answer);
    return true;
}
