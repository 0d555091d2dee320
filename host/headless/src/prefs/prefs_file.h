// SPDX-License-Identifier: MIT
#pragma once
// The world preferences on disk: a small text form of a container, and a save that
// replaces the file in one step, so a crash while saving leaves the previous file whole.

#include <cstddef>
#include <string>

#include "container.h"

namespace headless {

// "BRUMOVIS-PREFS 1", then one line an entry: ID KIND VALUE. Kinds LONG, BOOL, REAL,
// VECTOR, STRING (quoted, with \\ \" \n \r \t and \xHH escapes) and CONTAINER ... END.
// Links are not kept: they name nodes of documents.
std::string FormatPrefs(const Container& prefs);
// False with "where:line: reason"; out is untouched then.
bool ParsePrefs(const std::string& text, const std::string& where, Container* out,
                std::string* error);

// The largest preferences file read: a few lines are all the host and its modules keep.
inline constexpr std::size_t kMaxPrefsBytes = std::size_t{1} << 20;

// Reads path into out; a missing file gives an empty container. Only a regular file of at
// most kMaxPrefsBytes is read; anything else is refused with what it is.
bool ReadPrefsFile(const std::string& path, Container* out, std::string* error);
// Writes a scratch file beside path (mode 0600), syncs it, renames it over path and syncs
// the folder. When path is a link, the file it names is replaced and the link stays.
bool WritePrefsFile(const std::string& path, const Container& prefs, std::string* error);

}  // namespace headless
