// SPDX-License-Identifier: MIT
// The preferences page: its registration, its values in the world preferences, the version
// field that always comes back to this module's version, the update-check button, and
// preferences that outlive a restart of the host.

#include <gtest/gtest.h>

#include "brumovis_prefs.h"
#include "headless/prefs_control.h"
#include "module_host.h"
#include "prefs_ids.h"
#include "sdk/container.h"
#include "temp_dir.h"
#include "update_check.h"

namespace {

// A page that a test leaves open is closed in TearDown, before the base fixture's teardown runs.
class PrefsPageTest : public ModuleHostTest {
  protected:
    void TearDown() override {
        if (page) host->ClosePrefsPage(page);
        page = nullptr;
        ModuleHostTest::TearDown();
    }

    // Null until the page is first opened, as FirstUseMakesTheSubContainerWithTheVersion shows.
    BaseContainer* Stored() {
        return host->WorldPreferences()->GetContainerInstance(ID_PREFS_PAGE);
    }

    std::string Shown(Int32 id) {
        headless::ParameterValue value;
        // A failed read counts as a test failure, and the text that is returned is whatever the
        // value holds.
        EXPECT_TRUE(host->ReadParameter(page, id, &value));
        return value.text;
    }

    void Type(Int32 id, const std::string& text) {
        HostValue v;
        v.type = ValueType::String;
        // v.s points into text, which lives until the ChangeParameter call returns.
        v.s = text.c_str();
        EXPECT_TRUE(host->ChangeParameter(page, id, v));
    }

    GeListNode* page = nullptr;
};

TEST_F(PrefsPageTest, RegisteredLastAsAPreferencePage) {
    const auto& all = host->Registrations();
    ASSERT_FALSE(all.empty());
    const headless::RegisteredPlugin& p = all.back();
    EXPECT_EQ(p.kind, PluginKind::Preferences);
    // The numeric value of the kind is pinned as well, not just the enumerator.
    EXPECT_EQ(static_cast<Int32>(p.kind), 35);
    EXPECT_EQ(p.id, 1037080);
    EXPECT_EQ(p.name, "Brumovis");  // resource string 10003
    EXPECT_EQ(p.description, "BrumovisPrefs");
    EXPECT_EQ(p.allocator, &AllocPrefsPage);
    EXPECT_EQ(p.value1, 10000060);  // sort position
    EXPECT_EQ(p.value2, 0);         // parent
}

TEST_F(PrefsPageTest, RefusedRegistrationStillStartsTheModule) {
    // A new host is built so that the refusal is in place before the module attaches. The module
    // must still log its one install line, and the page cannot be opened.
    host.reset();
    host = std::make_unique<headless::Host>();
    host->RefuseRegistration(ID_PREFS_PAGE);
    std::string error;
    ASSERT_TRUE(host->AttachModule(c4d_main, ModuleFolder(), &error)) << error;
    EXPECT_EQ(host->Log().console, std::vector<std::string>{"Brumovis Version 1.44 installed..."});
    EXPECT_EQ(host->OpenPrefsPage(ID_PREFS_PAGE), nullptr);
}

TEST_F(PrefsPageTest, FirstUseMakesTheSubContainerWithTheVersion) {
    EXPECT_EQ(Stored(), nullptr);
    page = host->OpenPrefsPage(ID_PREFS_PAGE);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(Stored(), nullptr);
    EXPECT_STREQ(Stored()->GetString(PREFS_VERSION).c_str(), "1.44");
    // While the page is open there is exactly one live allocation with tag brumovis_prefs and 241,
    // and closing the page frees it.
    EXPECT_EQ(host->Memory().Live("brumovis_prefs", 241).size(), 1u);
    host->ClosePrefsPage(page);
    page = nullptr;
    EXPECT_TRUE(host->Memory().Live("brumovis_prefs", 241).empty());
}

TEST_F(PrefsPageTest, PagesLeftOpenCloseWithTheHost) {
    ASSERT_NE(host->OpenPrefsPage(ID_PREFS_PAGE), nullptr);
    host.reset();
    headless::Host after;  // the allocator's records outlive every host
    EXPECT_TRUE(after.Memory().Live("brumovis_prefs", 241).empty());
}

TEST_F(PrefsPageTest, RefusedAllocationGivesNoPage) {
    // With this tag refused, both the allocator called directly and the host's opening of the page
    // give null.
    host->Memory().FailTag("brumovis_prefs", 241);
    EXPECT_EQ(AllocPrefsPage(), nullptr);
    EXPECT_EQ(host->OpenPrefsPage(ID_PREFS_PAGE), nullptr);
}

TEST_F(PrefsPageTest, InitialisationReplacesANumberButKeepsAText) {
    struct Case {
        bool text;
        const char* after;
    };
    // A stored number 7 is replaced by the version string "1.44", while a stored text "0.9" is
    // kept. Each pass stores a fresh container and opens and closes its own page.
    for (const Case& c : {Case{false, "1.44"}, Case{true, "0.9"}}) {
        AutoContainer prefs;
        if (c.text)
            prefs->SetString(PREFS_VERSION, "0.9");
        else
            prefs->SetInt32(PREFS_VERSION, 7);
        host->WorldPreferences()->SetContainer(ID_PREFS_PAGE, *prefs);
        GeListNode* opened = host->OpenPrefsPage(ID_PREFS_PAGE);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(Stored()->GetType(PREFS_VERSION), ValueType::String);
        EXPECT_STREQ(Stored()->GetString(PREFS_VERSION).c_str(), c.after);
        host->ClosePrefsPage(opened);
    }
}

TEST_F(PrefsPageTest, VersionFieldComesBackToThisVersion) {
    page = host->OpenPrefsPage(ID_PREFS_PAGE);
    ASSERT_NE(page, nullptr);
    // The typed value reaches the container at first, and the next line shows the field forcing it
    // back.
    Type(PREFS_PAGE_VERSION, "2.0");
    EXPECT_STREQ(Stored()->GetString(PREFS_VERSION).c_str(), "2.0");
    // Showing the field asks whether it is enabled first, which writes the version again.
    EXPECT_EQ(Shown(PREFS_PAGE_VERSION), "1.44");
    EXPECT_STREQ(Stored()->GetString(PREFS_VERSION).c_str(), "1.44");
}

TEST_F(PrefsPageTest, SettingsAreKeptUnderTheirEntries) {
    struct Case {
        Int32 param;
        Int32 entry;
        std::string before;  // shown while nothing is stored
        std::string typed;
    };
    const Case cases[] = {
        {PREFS_PAGE_ORDER_REFERENCE, PREFS_ORDER_REFERENCE, "", "ORD 17&x"},
        {PREFS_PAGE_UPDATE_SERVICE, PREFS_UPDATE_SERVICE, kDefaultUpdateService,
         "http://127.0.0.1:9"},
        {PREFS_PAGE_GEO_SERVICE, PREFS_GEO_SERVICE, "https://utility.arcgisonline.com", ""},
    };
    page = host->OpenPrefsPage(ID_PREFS_PAGE);
    ASSERT_NE(page, nullptr);
    // Each setting shows its default while nothing is stored, then shows and stores exactly what
    // was typed, as a string. For the geo service the typed text is empty, so an empty string is
    // stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        EXPECT_EQ(Shown(c.param), c.before);
        Type(c.param, c.typed);
        EXPECT_EQ(Shown(c.param), c.typed);
        EXPECT_EQ(Stored()->GetType(c.entry), ValueType::String);
        EXPECT_STREQ(Stored()->GetString(c.entry).c_str(), c.typed.c_str());
    }
    // The module's own readers see the typed values, not just the page.
    EXPECT_STREQ(ReadOrderReference().c_str(), "ORD 17&x");
    EXPECT_STREQ(UpdateServiceAddress().c_str(), "http://127.0.0.1:9");
}

TEST_F(PrefsPageTest, DescriptionNamesTheFieldsAndTheVersionDefault) {
    page = host->OpenPrefsPage(ID_PREFS_PAGE);
    ASSERT_NE(page, nullptr);
    auto described = host->Describe(page);
    auto find = [&](Int32 id) -> const headless::ParameterInfo* {
        for (const auto& p : described)
            if (p.id == id) return &p;
        return nullptr;
    };
    ASSERT_NE(find(PREFS_PAGE_VERSION), nullptr);
    EXPECT_EQ(find(PREFS_PAGE_VERSION)->type, "STRING");
    ASSERT_NE(find(PREFS_PAGE_CHECK_UPDATE), nullptr);
    EXPECT_EQ(find(PREFS_PAGE_CHECK_UPDATE)->type, "BUTTON");
    ASSERT_NE(find(PREFS_PAGE_ORDER_REFERENCE), nullptr);
    EXPECT_TRUE(find(PREFS_PAGE_ORDER_REFERENCE)->secret);
    EXPECT_FALSE(find(PREFS_PAGE_UPDATE_SERVICE)->secret);
}

TEST_F(PrefsPageTest, ButtonRunsTheCheckOncePerPress) {
    page = host->OpenPrefsPage(ID_PREFS_PAGE);
    ASSERT_NE(page, nullptr);
    Type(PREFS_PAGE_ORDER_REFERENCE, "ORD-17");
    // With the update service empty, each press of the check button logs kUpdateCheckOffText, and
    // pressing the version field logs nothing, so exactly two messages are expected.
    Type(PREFS_PAGE_UPDATE_SERVICE, "");  // off: each check says so, and nothing is sent
    EXPECT_TRUE(host->PressButton(page, PREFS_PAGE_CHECK_UPDATE));
    EXPECT_TRUE(host->PressButton(page, PREFS_PAGE_CHECK_UPDATE));
    EXPECT_TRUE(host->PressButton(page, PREFS_PAGE_VERSION));
    EXPECT_EQ(host->Log().messages,
              (std::vector<std::string>{kUpdateCheckOffText, kUpdateCheckOffText}));
}

TEST_F(PrefsPageTest, SubContainerIsMadeOnceAndKept) {
    BaseContainer* made = GetPrefsContainer();
    ASSERT_NE(made, nullptr);
    made->SetString(PREFS_ORDER_REFERENCE, "kept");
    // A second call hands back the same container, and a value written through it can be read
    // again.
    EXPECT_EQ(GetPrefsContainer(), made);
    EXPECT_STREQ(ReadOrderReference().c_str(), "kept");
}

class PrefsRestartTest : public PrefsPageTest {
  protected:
    // A fresh host that reads the preferences file before the module starts.
    void Restart(bool readOnly = false) {
        if (page) host->ClosePrefsPage(page);
        page = nullptr;
        host.reset();
        host = std::make_unique<headless::Host>();
        std::string error;
        // The preferences file has to be named before the module attaches, so that the stored
        // values are read when it starts. With readOnly set, this run's changes are not written
        // back.
        ASSERT_TRUE(host->UsePreferencesFile(file, readOnly, &error)) << error;
        ASSERT_TRUE(host->AttachModule(c4d_main, ModuleFolder(), &error)) << error;
        page = host->OpenPrefsPage(ID_PREFS_PAGE);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        // The injected save failure is reset here, so a test that stops early cannot carry it into
        // the next test.
        headless::PrefsFileControl::Reset();
        PrefsPageTest::TearDown();
    }

    TempDir dir;
    // This is declared after dir, so dir is built first and can name the file.
    std::string file = dir.File("preferences");
};

TEST_F(PrefsRestartTest, SettingsSurviveARestart) {
    Restart();
    // Non-ASCII text and reserved characters have to come back unchanged after the restart.
    Type(PREFS_PAGE_ORDER_REFERENCE, "ORD 17&x=ü");
    Type(PREFS_PAGE_UPDATE_SERVICE, "http://127.0.0.1:9");
    Restart();
    EXPECT_STREQ(ReadOrderReference().c_str(), "ORD 17&x=ü");
    EXPECT_EQ(Shown(PREFS_PAGE_UPDATE_SERVICE), "http://127.0.0.1:9");
    EXPECT_EQ(Shown(PREFS_PAGE_VERSION), "1.44");
}

TEST_F(PrefsRestartTest, ReadOnlyRunLeavesTheFileAsItWas) {
    Restart();
    Type(PREFS_PAGE_ORDER_REFERENCE, "first");
    // The read-only run takes the new value for itself alone, and the next ordinary restart still
    // sees "first".
    Restart(true);
    Type(PREFS_PAGE_ORDER_REFERENCE, "for this run");
    EXPECT_STREQ(ReadOrderReference().c_str(), "for this run");
    Restart();
    EXPECT_STREQ(ReadOrderReference().c_str(), "first");
}

TEST_F(PrefsRestartTest, ACrashWhileSavingKeepsThePreviousFile) {
    Restart();
    Type(PREFS_PAGE_ORDER_REFERENCE, "first");
    // The save of the next change is stopped partway. An error is reported, and the earlier file
    // must still be readable after the restart.
    headless::PrefsFileControl::StopSavingAfter(20);
    Type(PREFS_PAGE_ORDER_REFERENCE, "second");
    EXPECT_NE(host->PreferencesError(), "");
    headless::PrefsFileControl::Reset();
    Restart();
    EXPECT_STREQ(ReadOrderReference().c_str(), "first");
    EXPECT_EQ(host->PreferencesError(), "");
}

TEST_F(PrefsRestartTest, SavingAgainAfterAFailureWorks) {
    Restart();
    // With 0 the next save fails at once. After the reset, the following change saves, and the
    // reported error clears.
    headless::PrefsFileControl::StopSavingAfter(0);
    Type(PREFS_PAGE_ORDER_REFERENCE, "lost");
    headless::PrefsFileControl::Reset();
    Type(PREFS_PAGE_ORDER_REFERENCE, "kept");
    EXPECT_EQ(host->PreferencesError(), "");
    Restart();
    EXPECT_STREQ(ReadOrderReference().c_str(), "kept");
}

}  // namespace
