// SPDX-License-Identifier: MIT
#pragma once
// The host's text and file-name types. Number conversions are the host's own.

#include <string>

#include "host_access.h"

class String {
  public:
    String() = default;
    String(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit, as host texts are
    String(const char* text, Int64 length) : s_(text, static_cast<size_t>(length)) {}

    static String IntToString(Int64 v);
    // digitsBefore -1: as many as needed; digitsAfter -1: the host's default.
    static String FloatToString(Float v, Int32 digitsBefore = -1, Int32 digitsAfter = -1,
                                Bool exponent = false, char fill = '0');

    Int32 GetLength() const { return static_cast<Int32>(s_.size()); }
    Bool Content() const { return !s_.empty(); }
    const char* c_str() const { return s_.c_str(); }

    String operator+(const String& o) const { return String(s_ + o.s_); }
    String& operator+=(const String& o) {
        s_ += o.s_;
        return *this;
    }
    bool operator==(const String& o) const { return s_ == o.s_; }
    bool operator!=(const String& o) const { return s_ != o.s_; }

    // Position of the first occurrence of s at or after start.
    Bool FindFirst(const String& s, Int32* pos, Int32 start = 0) const;
    // Up to count characters from start (clamped to the text).
    String SubStr(Int32 start, Int32 count) const;
    String ToLower() const;
    Float ToFloat(Bool* error = nullptr) const;
    Int32 ToInt32(Bool* error = nullptr) const;

    // A new zero-terminated 8-bit copy in host memory (encoding 0), released by the caller
    // with HostFree; null when the host refuses the memory.
    char* GetCStringCopy() const;

  private:
    explicit String(std::string s) : s_(std::move(s)) {}
    std::string s_;
};

class Filename {
  public:
    Filename() = default;
    Filename(const String& path) : path_(path) {}  // NOLINT: implicit, as host names are
    Filename(const char* path) : path_(path) {}    // NOLINT

    const String& GetString() const { return path_; }
    Bool Content() const { return path_.Content(); }
    // Suffix without its dot; empty when the last name has none.
    String GetSuffix() const;
    Filename GetDirectory() const;
    String GetFileString() const;  // the last name
    // Folder joined with a name.
    Filename operator+(const Filename& name) const;

    // Host file dialog: type 0 any file; flags 0 load, 1 save, 2 folder. False on cancel.
    Bool FileSelect(Int32 type, Int32 flags, const String& title,
                    const String& forceSuffix = String());

  private:
    String path_;
};
