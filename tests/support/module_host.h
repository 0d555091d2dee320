// SPDX-License-Identifier: MIT
#pragma once
// A headless host with this program's module attached through its entry, and a fresh
// active document. Allocation and stream refusals are reset around every test.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "headless/host.h"
#include "sdk/module_entry.h"

class ModuleHostTest : public ::testing::Test {
  protected:
    // The folder whose res/ holds the module's resources.
    virtual std::string ModuleFolder() const { return BRUMOVIS_SOURCE_DIR; }

    void SetUp() override {
        headless::StreamControl::Reset();
        host = std::make_unique<headless::Host>();
        host->Memory().Reset();
        std::string error;
        ASSERT_TRUE(host->AttachModule(c4d_main, ModuleFolder(), &error)) << error;
        doc = host->NewDocument();
    }

    void TearDown() override {
        headless::StreamControl::Reset();
        if (host) host->Memory().Reset();
        host.reset();
    }

    std::unique_ptr<headless::Host> host;
    BaseDocument* doc = nullptr;
};
