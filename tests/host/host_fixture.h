// SPDX-License-Identifier: MIT
#pragma once
// The host tests' fixture: a host with the test module attached.

#include "module_host.h"
#include "test_module.h"

class HostTest : public ModuleHostTest {
  protected:
    std::string ModuleFolder() const override { return BRUMOVIS_SOURCE_DIR "/tests/host/fixtures"; }
    void SetUp() override {
        Switches() = TestModuleSwitches{};
        ModuleHostTest::SetUp();
    }
    TestObject* Data(BaseObject* op) { return static_cast<TestObject*>(op->GetNodeData()); }
};
