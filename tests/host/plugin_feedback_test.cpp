// SPDX-License-Identifier: MIT
// Module loading, registration, resources, dialogs and colour conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "host_fixture.h"
#include "sdk/feedback.h"
#include "sdk/plugins.h"
#include "temp_dir.h"

namespace {

using PluginTest = HostTest;

// The host from the fixture already has the test module attached, and its registrations are listed
// in the order the module made them: the object first, then the message plugin. The console holds
// only the module's start line.
TEST_F(PluginTest, RegistrationsAreKeptInOrder) {
    const auto& regs = host->Registrations();
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[0].kind, PluginKind::Object);
    EXPECT_EQ(regs[0].id, kTestObjectId);
    EXPECT_EQ(regs[0].name, "Test Object");
    EXPECT_EQ(regs[0].description, "Otest");
    EXPECT_EQ(regs[1].kind, PluginKind::Message);
    EXPECT_TRUE(host->ResourceMessageResult());
    EXPECT_EQ(host->Log().console, (std::vector<std::string>{"test module started"}));
}

// An id with no string gives back a String with no content rather than failing. Describe lists the
// object's six parameters in description order, so index 1 is TEST_SIZE (id 1001). It has a
// minimum of 0 and no maximum, and index 5 is the read-only one.
TEST_F(PluginTest, ResourcesGiveStringsAndDescriptions) {
    EXPECT_STREQ(GeLoadString(900001).c_str(), "Test Object");
    EXPECT_FALSE(GeLoadString(12345).Content());
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    auto params = host->Describe(op);
    ASSERT_EQ(params.size(), 6u);
    EXPECT_EQ(params[1].id, 1001);
    EXPECT_EQ(params[1].ident, "TEST_SIZE");
    EXPECT_EQ(params[1].type, "REAL");
    EXPECT_EQ(params[1].min, 0.0);
    EXPECT_FALSE(params[1].max);
    EXPECT_EQ(params[1].unit, "metre");
    EXPECT_EQ(params[2].cycle, (std::vector<std::pair<Int32, std::string>>{{0, "Off"}, {1, "On"}}));
    EXPECT_EQ(params[3].type, "BUTTON");
    EXPECT_TRUE(params[5].readOnly);
    EXPECT_FALSE(params[4].readOnly);
}

// The attribute view's checks: described type, finite reals, limits, cycle choices, and no
// edits of read-only texts or buttons. A refused edit leaves the stored value.
TEST_F(PluginTest, EditParameterChecksAsTheAttributeViewDoes) {
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    // Each HostValue carries the same number as a Float, as a truncated Int32 and as text, so only
    // `type` differs between cases. For example, value(Int32, 2.5) has f 2.5 and i 2.
    auto value = [](ValueType type, Float f) {
        HostValue v;
        v.type = type;
        v.f = f;
        v.i = static_cast<Int32>(f);
        v.s = "text";
        return v;
    };
    // An empty `why` means EditParameter must accept the edit; otherwise it is the exact reason it
    // must give.
    struct Case {
        Int32 id;
        HostValue v;
        const char* why;  // empty: accepted
    } cases[] = {
        {1000, value(ValueType::Int32, 100), ""},
        {1000, value(ValueType::Int32, 101), "TEST_COUNT takes a value from 0 to 100, not 101"},
        {1000, value(ValueType::Float, 5), "TEST_COUNT takes a LONG value"},
        {1001, value(ValueType::Float, 2.5), ""},
        {1001, value(ValueType::Float, -1), "TEST_SIZE takes a value of at least 0, not -1"},
        {1001, value(ValueType::Float, std::nan("")), "TEST_SIZE takes a finite number"},
        {1001, value(ValueType::Float, INFINITY), "TEST_SIZE takes a finite number"},
        {1002, value(ValueType::Int32, 1), ""},
        {1002, value(ValueType::Int32, 2), "TEST_MODE takes one of 0 (Off), 1 (On), not 2"},
        {1003, value(ValueType::Int32, 1), "TEST_GO (BUTTON) cannot be set to a value"},
        {1005, value(ValueType::String, 0), "TEST_INFO is shown only and cannot be set"},
        {4242, value(ValueType::Int32, 1), "no parameter 4242"},
    };
    for (const Case& c : cases) {
        std::string why;
        // EditParameter returns true exactly when it gives no reason, so the result is compared
        // with whether `why` is empty.
        EXPECT_EQ(host->EditParameter(op, c.id, c.v, &why), *c.why == 0) << c.why;
        EXPECT_EQ(why, c.why);
    }
    // Of the edits to 1001, only 2.5 was accepted; the later -1, NaN and infinity were refused, so
    // 2.5 must still be stored.
    Float size = 0;
    for (const headless::ParameterValue& p : host->Parameters(op))
        if (p.id == 1001) size = p.f;
    EXPECT_EQ(size, 2.5);
}

TEST_F(PluginTest, ModuleEndFreesTheResources) {
    // After EndModule, the registrations are gone and the table's resourceString gives null for an
    // id that answered before.
    host->EndModule();
    EXPECT_TRUE(host->Registrations().empty());
    EXPECT_EQ(host->Table()->plugin.resourceString(900001), nullptr);
}

TEST(ModuleLoadTest, OldApiVersionIsRefusedBeforeStart) {
    headless::Host host;
    // The module refuses this version, so AttachModule fails with "refused" in its error. It fails
    // before the module prints its start line or registers anything.
    host.SetApiVersion(13999);
    std::string error;
    EXPECT_FALSE(host.AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR "/tests/host/fixtures", &error));
    EXPECT_NE(error.find("refused"), std::string::npos);
    EXPECT_TRUE(host.Log().console.empty());
    EXPECT_TRUE(host.Registrations().empty());
}

TEST(ModuleLoadTest, RefusedRegistrationLeavesTheOthers) {
    headless::Host host;
    // Only the object's registration is refused; the message plugin still registers, so exactly
    // one entry remains.
    host.RefuseRegistration(kTestObjectId);
    std::string error;
    ASSERT_TRUE(host.AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR "/tests/host/fixtures", &error));
    ASSERT_EQ(host.Registrations().size(), 1u);
    EXPECT_EQ(host.Registrations()[0].id, kTestMessageId);
}

// A folder with no resources makes the resource message answer false, yet the module still starts
// and prints its line.
TEST(ModuleLoadTest, MissingResourcesAnswerFalseButStartGoesOn) {
    TempDir empty;
    headless::Host host;
    std::string error;
    ASSERT_TRUE(host.AttachModule(c4d_main, empty.path().string(), &error));
    EXPECT_FALSE(host.ResourceMessageResult());
    EXPECT_EQ(host.Log().console.back(), "test module started");
}

TEST(DescriptionParseTest, ErrorsNameFileAndLine) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "res" / "description");
    dir.Write("res/strings.txt", "1 \"one\"\n");
    dir.Write("res/description/Obad.desc", "1000 A LONG \"a\"\n1001 B NUMBER \"b\"\n");
    headless::Host host;
    std::string error;
    ASSERT_TRUE(host.AttachModule(c4d_main, dir.path().string(), &error));
    EXPECT_FALSE(host.ResourceMessageResult());
    ASSERT_FALSE(host.Log().console.empty());
    EXPECT_NE(host.Log().console[0].find("Obad.desc:2: unknown type NUMBER"), std::string::npos)
        << host.Log().console[0];
}

using EventTest = HostTest;

TEST_F(EventTest, ChangesBringOneChangeEvent) {
    // With nothing pending, a run sends no core message. After the button press and EventAdd, two
    // runs together bring exactly one EVMSG_CHANGE, so a pending change is sent once, not once per
    // run.
    host->RunEvents(0);
    EXPECT_TRUE(Switches().coreMessages.empty());
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    host->PressButton(op, 1003);
    EventAdd();
    host->RunEvents(0);
    host->RunEvents(0);
    EXPECT_EQ(Switches().coreMessages, (std::vector<Int32>{EVMSG_CHANGE}));
}

TEST_F(EventTest, TimerIntervalBringsATimerMessageWhenDue) {
    // RunEvents(99) leaves the interval of 100 unreached. The following RunEvents(1) reaches it,
    // bringing one 112008 message and one command 12163 with a second value of 0.
    Switches().timerInterval = 100;
    host->RunEvents(99);
    EXPECT_TRUE(Switches().coreMessages.empty());
    host->RunEvents(1);
    EXPECT_EQ(Switches().coreMessages, (std::vector<Int32>{112008}));
    EXPECT_EQ(host->Commands(), (std::vector<std::pair<Int32, Int32>>{{12163, 0}}));
    Switches().timerInterval = 0;  // switching it off cancels the next one
    // With the interval set to 0, even 500 more bring no second message; the count stays at 1.
    host->RunEvents(500);
    EXPECT_EQ(Switches().coreMessages.size(), 1u);
}

TEST_F(EventTest, CommandHandlerRunsEachCommand) {
    std::vector<Int32> ran;
    // The handler is given the id of every CallCommand.
    host->SetCommandHandler([&](Int32 id, Int32) { ran.push_back(id); });
    CallCommand(12099);
    EXPECT_EQ(ran, (std::vector<Int32>{12099}));
}

// A command the host has no memory for is not run; nothing thrown reaches the module.
TEST_F(EventTest, ACommandThatThrowsStaysInTheHost) {
    // The handler throws bad_alloc; CallCommand must catch it so the module never sees it.
    host->SetCommandHandler([](Int32, Int32) { throw std::bad_alloc(); });
    EXPECT_NO_THROW(CallCommand(12099));
}

using FeedbackTest = HostTest;

TEST_F(FeedbackTest, StatusBarAndConsoleAreRecorded) {
    // Each of text, bar and spin adds one status event, so three are recorded and the third is the
    // spin. StatusClear then empties the text.
    StatusSetText("Loading : 5 Points");
    StatusSetBar(40);
    StatusSetSpin();
    GePrint("line");
    const headless::Feedback& f = host->Log();
    EXPECT_EQ(f.statusText, "Loading : 5 Points");
    EXPECT_EQ(f.statusPercent, 40);
    ASSERT_EQ(f.status.size(), 3u);
    EXPECT_EQ(f.status[2].kind, headless::StatusEvent::Kind::Spin);
    StatusClear();
    EXPECT_EQ(f.statusText, "");
    EXPECT_EQ(f.console.back(), "line");
}

TEST_F(FeedbackTest, FileDialogsAnswerFromTheScript) {
    // Answers are used one per FileSelect, in order. The second, nullopt, cancels. "/tmp/out"
    // gains the forced suffix, and "/tmp/out.txt" has .txt replaced by .ASC. The fifth call finds
    // the script used up and cancels.
    host->Log().fileAnswers = {"/tmp/cloud.las", std::nullopt, "/tmp/out", "/tmp/out.txt"};
    Filename f;
    EXPECT_TRUE(f.FileSelect(0, 0, "Point Cloud"));
    EXPECT_STREQ(f.GetString().c_str(), "/tmp/cloud.las");
    EXPECT_FALSE(f.FileSelect(0, 2, "Point Cloud"));  // cancelled
    EXPECT_TRUE(f.FileSelect(0, 1, "Where would you like to save to?", "ASC"));
    EXPECT_STREQ(f.GetString().c_str(), "/tmp/out.ASC");  // the forced suffix
    EXPECT_TRUE(f.FileSelect(0, 1, "Where would you like to save to?", "ASC"));
    EXPECT_STREQ(f.GetString().c_str(), "/tmp/out.ASC");
    EXPECT_FALSE(f.FileSelect(0, 0, "x"));  // an empty script cancels
    // All five requests are recorded, the cancelled ones too; req[1] holds the flags 2 of the
    // second call.
    const auto& req = host->Log().fileRequests;
    ASSERT_EQ(req.size(), 5u);
    EXPECT_EQ(req[1].flags, 2);
    EXPECT_EQ(req[2].forceSuffix, "ASC");
}

// With the script empty, a listener answers as a person reading the dialog; the path given
// back is the answer with the forced suffix applied.
TEST_F(FeedbackTest, FileDialogsAnswerFromAListener) {
    std::vector<headless::FileRequest> seen;
    // The script is empty, so the listener answers. Its "/tmp/seen.txt" comes back as
    // "/tmp/seen.ASC" after the forced suffix is applied.
    host->Log().onFileRequest = [&](const headless::FileRequest& r) {
        seen.push_back(r);
        return std::optional<std::string>("/tmp/seen.txt");
    };
    Filename f;
    EXPECT_TRUE(f.FileSelect(0, 1, "Where would you like to save to?", "ASC"));
    EXPECT_STREQ(f.GetString().c_str(), "/tmp/seen.ASC");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].forceSuffix, "ASC");
    // The forced suffix exactly: one that differs in case is replaced as well.
    EXPECT_EQ(headless::DialogPath("/tmp/a.ASC", seen[0]), "/tmp/a.ASC");
    EXPECT_EQ(headless::DialogPath("/tmp/a.asc", seen[0]), "/tmp/a.ASC");
    EXPECT_EQ(headless::DialogPath("/tmp/a.Asc", seen[0]), "/tmp/a.ASC");
    EXPECT_EQ(headless::DialogPath("/tmp/a", seen[0]), "/tmp/a.ASC");
    // A default FileRequest has no forced suffix, so the path is left as given.
    EXPECT_EQ(headless::DialogPath("/tmp/a.txt", headless::FileRequest{}), "/tmp/a.txt");
}

TEST_F(FeedbackTest, QuestionsAndMessages) {
    // One scripted answer: the first question gets true, and the second, with the script empty,
    // gets false. Both questions and the message are recorded.
    host->Log().questionAnswers = {true};
    EXPECT_TRUE(QuestionDialog("Update?"));
    EXPECT_FALSE(QuestionDialog("Again?"));
    MessageDialog("done");
    EXPECT_EQ(host->Log().questions.size(), 2u);
    EXPECT_EQ(host->Log().messages, (std::vector<std::string>{"done"}));
}

TEST_F(FeedbackTest, FolderListingIsSortedAndMarksFolders) {
    TempDir dir;
    dir.Write("b.xyz", "");
    dir.Write("a.las", "");
    std::filesystem::create_directory(dir.path() / "sub");
    BrowseFiles* bf = BrowseFiles::Alloc();
    // GetNext steps through the folder's entries sorted by name, and IsDir marks "sub". These
    // names sort the same whether or not folders are put last.
    bf->Init(Filename(dir.path().string().c_str()), 2);
    std::vector<std::pair<std::string, bool>> seen;
    while (bf->GetNext()) seen.emplace_back(bf->GetFilename().GetString().c_str(), bf->IsDir());
    BrowseFiles::Free(bf);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"a.las", false}, {"b.xyz", false}, {"sub", true}}));
}

TEST_F(FeedbackTest, ColourConversionFollowsTheSrgbCurve) {
    // Mode 1 takes linear to sRGB and mode 2 takes it back, each pair checked both ways within
    // 1e-6. 0.0031308 ↔ 0.04045 is the curve's switch from the linear part (0.0031308 × 12.92) to
    // the power part. 0.5 sRGB gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.2140411.
    struct Case {
        Float linear, srgb;
    } cases[] = {
        {0.0, 0.0}, {1.0, 1.0}, {0.0031308, 0.0404500}, {0.2140411, 0.5}, {0.5, 0.7353570}};
    for (const Case& c : cases) {
        EXPECT_NEAR(TransformColor(Vector(c.linear), 1).x, c.srgb, 1e-6) << c.linear;
        EXPECT_NEAR(TransformColor(Vector(c.srgb), 2).y, c.linear, 1e-6) << c.srgb;
    }
    // Mode 0 returns the colour unchanged.
    EXPECT_EQ(TransformColor(Vector(0.3, 0.6, 0.9), 0), Vector(0.3, 0.6, 0.9));
}

}  // namespace
