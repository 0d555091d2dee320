// SPDX-License-Identifier: MIT
#pragma once
// The sweep of what killed runs (SIGKILL, a crash, the machine stopped) left beside a target:
// only what a run provably made. A user's file or folder is never touched, whatever its name.

#include <string>

namespace app {

// Removes from folder the temporary folders that runs made and no run holds any more (a live
// one keeps its own locked), each only when it holds nothing but what a run puts there. Files
// that earlier versions left unmarked beside a target cannot be told from a user's: they stay.
void SweepLeftovers(const std::string& folder);

}  // namespace app
