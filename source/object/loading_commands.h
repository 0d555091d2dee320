// SPDX-License-Identifier: MIT
#pragma once
// The point-cloud object's loading buttons: one chosen file, every supported file of a
// chosen folder, or one XYZ text cloud, each file appended to the store as a new block.

#include "glpoint.h"
#include "sdk/nodes.h"

// The file (folder false) or folder command: asks for the file or folder, loads by suffix,
// writes PCLOUD_COLOR_MODE after each file with points and PCLOUD_EPSG after a store's
// first geo-referenced block, and keeps one undo group with one change step.
void LoadFilesCommand(BaseObject* op, BaseDocument* doc, PointStore& store, Bool folder);

// Loads one file as XYZ text whatever its suffix, with normals 0, 1, 0 and no flags; no
// undo and no parameter written.
void LoadTextCloudCommand(BaseObject* op, PointStore& store);

// The loader a file name's suffix selects. "las", "laz", "xyz" and "pts" in any case;
// "ASC" only in upper case, as the ASC export writes it.
enum class PointFileKind { None, Las, Xyz, Pts };
PointFileKind KindOfSuffix(const String& suffix);
