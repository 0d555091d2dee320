// SPDX-License-Identifier: MIT
// The timer message plug-in: a queued command runs once, on the timer after a change event.

#include "object/timer_message.h"

#include <gtest/gtest.h>

#include "module_host.h"

namespace {

// PendingCommand is shared global state, cleared before the host is set up so that no test sees a
// command left by an earlier one.
class TimerMessageTest : public ModuleHostTest {
  protected:
    void SetUp() override {
        PendingCommand = 0;
        ModuleHostTest::SetUp();
    }
    using Commands = std::vector<std::pair<Int32, Int32>>;
};

TEST_F(TimerMessageTest, RegisteredAsTheHostsOwnInstance) {
    const headless::RegisteredPlugin* timer = nullptr;
    for (const auto& p : host->Registrations())
        if (p.id == ID_TIMER_MESSAGE) timer = &p;
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->kind, PluginKind::Message);
    EXPECT_EQ(timer->name, "");
    EXPECT_EQ(timer->info, 0);
    EXPECT_NE(timer->instance, nullptr);
    // Exactly one allocation with this tag stays live while the plug-in is registered.
    EXPECT_EQ(host->Memory().Live("rerenderobject", 73).size(), 1u);
}

TEST_F(TimerMessageTest, ChangeEventArmsTheTimerAndTheTimerRunsTheCommandOnce) {
    PendingCommand = 12163;
    // Time passing alone does nothing until a change event arms the timer.
    host->RunEvents(0);  // no change yet: nothing armed
    host->RunEvents(1000);
    EXPECT_TRUE(host->Commands().empty());
    host->EventAdd();
    host->RunEvents(99);
    EXPECT_TRUE(host->Commands().empty());
    // The command runs only once 100 time units have passed since the change event: 99 is not
    // enough, and one more reaches it.
    host->RunEvents(1);
    EXPECT_EQ(host->Commands(), (Commands{{12163, 0}}));
    // Running the command clears the pending value, which is why it runs only once.
    EXPECT_EQ(PendingCommand, 0);
    host->EventAdd();  // a later change does not arm it again
    host->RunEvents(1000);
    EXPECT_EQ(host->Commands().size(), 1u);
}

TEST_F(TimerMessageTest, ALaterCommandReplacesTheWaitingOne) {
    PendingCommand = 12163;
    host->EventAdd();
    host->RunEvents(50);
    PendingCommand = 12099;
    host->EventAdd();
    host->RunEvents(100);
    // At 150 units only the later command has run; the earlier one never ran on its own.
    EXPECT_EQ(host->Commands(), (Commands{{12099, 0}}));
}

TEST_F(TimerMessageTest, ChangeWithNothingPendingLeavesNoTimer) {
    host->EventAdd();
    host->RunEvents(1000);
    EXPECT_TRUE(host->Commands().empty());
}

TEST(TimerMessageRegistration, RefusedAllocationRegistersNothing) {
    headless::Host host;
    // With this allocation refused, the module still attaches, but the timer plug-in is not
    // registered.
    host.Memory().FailTag("rerenderobject", 73);
    std::string error;
    ASSERT_TRUE(host.AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR, &error));
    for (const auto& p : host.Registrations()) EXPECT_NE(p.id, ID_TIMER_MESSAGE);
    EXPECT_EQ(host.Log().console.size(), 1u);  // the version line all the same
    host.Memory().Reset();
}

}  // namespace
