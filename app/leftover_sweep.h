// SPDX-License-Identifier: MIT
#pragma once
// The sweep of what killed runs (SIGKILL, a crash, the machine stopped) left beside a target:
// only what a run provably made. A user's file or folder is never touched, whatever its name.

#include <string>

namespace app {

// Removes from folder the temporary folders that runs made and no run holds any more (a live
// one keeps its own locked), each only when it holds nothing but what a run puts there; and
// the hidden temporary files that earlier versions made for the target called name
// (".NAME.tmp-XXXXXX", with the target's suffix and ".partial" of a writer's scratch copy),
// only when they are this user's regular files.
void SweepLeftovers(const std::string& folder, const std::string& name);

}  // namespace app
