// SPDX-License-Identifier: MIT
#pragma once
// The two ways brumovis writes what the module holds, both through an OutputFile: the host's
// scene save, and the point-cloud object's ASC export with its save dialog answered.

#include <string>
#include <vector>

#include "headless/host.h"

namespace app {

class OutputFile;

// Opens the scene file at path; null with the reason (its cause when the file cannot be read).
BaseDocument* OpenScene(headless::Host& host, const std::string& path, std::string* error);

// Saves doc as the scene file at path.
bool SaveSceneTo(headless::Host& host, BaseDocument* doc, const std::string& path,
                 std::string* error);
// The first half of SaveSceneTo: doc saved under out's temporary name beside path, left for
// out.Commit to put in place (or for out to remove).
bool SaveSceneBeside(headless::Host& host, BaseDocument* doc, const std::string& path,
                     OutputFile& out, std::string* error);

// Presses op's export button and answers the dialog with `asked`; *written receives the name
// the dialog gave back (it forces its suffix). Refused, as by OutputFile::Guard, when that
// name is one of the inputs, and when it is not `asked` and names a file that exists.
bool ExportAscTo(headless::Host& host, BaseObject* op, const std::string& asked,
                 const std::vector<std::string>& inputs, std::string* written, std::string* error);

}  // namespace app
