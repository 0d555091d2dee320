// SPDX-License-Identifier: MIT
#pragma once
// Test controls of the host's modelling commands.

namespace headless {

class ModelingControl {
  public:
    static void FailCommands(bool fail);  // every modelling command answers false
};

}  // namespace headless
