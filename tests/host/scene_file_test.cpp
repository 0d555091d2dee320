// SPDX-License-Identifier: MIT
// Scene files: round trip, and refusal of cut, damaged and hostile files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "headless/stream.h"
#include "host_fixture.h"
#include "sdk/nodes.h"
#include "special_files.h"
#include "temp_dir.h"

namespace {

using SceneFileTest = HostTest;

std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Saves doc to path and opens the file again; null when either step fails.
BaseDocument* SaveAndOpen(headless::Host& host, BaseDocument* doc, const std::string& path) {
    std::string error;
    EXPECT_TRUE(host.SaveScene(doc, path, &error)) << error;
    BaseDocument* loaded = host.LoadScene(path, &error);
    EXPECT_NE(loaded, nullptr) << error;
    return loaded;
}

TEST_F(SceneFileTest, DocumentRoundTrips) {
    TempDir dir;
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    op->SetName("cloud");
    Data(op)->payload = 99;
    Data(op)->values = {1.0f, 2.0f, 3.5f};
    BaseContainer* bc = op->GetDataInstance();
    bc->SetFloat(1001, 2.5);
    bc->SetString(1601, "4326");
    bc->SetVector(1501, Vector(1, -2, 3));
    BaseObject* cam = host->CreateObject(doc, Ocamera, op);
    cam->MakeTag(Tprotection);
    bc->SetLink(1004, cam);
    BaseDocument* loaded = SaveAndOpen(*host, doc, dir.File("a.scn"));
    ASSERT_NE(loaded, nullptr);
    auto objects = host->Objects(loaded);
    ASSERT_EQ(objects.size(), 2u);
    BaseObject* op2 = objects[0];
    EXPECT_STREQ(op2->GetName().c_str(), "cloud");
    EXPECT_EQ(Data(op2)->payload, 99);
    EXPECT_EQ(Data(op2)->values, (std::vector<Float32>{1.0f, 2.0f, 3.5f}));
    BaseContainer* bc2 = op2->GetDataInstance();
    EXPECT_EQ(bc2->GetFloat(1001), 2.5);
    EXPECT_STREQ(bc2->GetString(1601).c_str(), "4326");
    EXPECT_EQ(bc2->GetVector(1501), Vector(1, -2, 3));
    EXPECT_EQ(bc2->GetLink(1004, loaded), objects[1]);  // the link follows into the new document
    EXPECT_NE(objects[1]->GetTag(Tprotection), nullptr);
    EXPECT_EQ(GetActiveDocument(), loaded);
}

TEST_F(SceneFileTest, LinksFollowedByMoreEntriesResolve) {
    // The container grows (and moves its entries) after each link is read.
    TempDir dir;
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    BaseObject* cam = host->CreateObject(doc, Ocamera);
    BaseContainer* bc = op->GetDataInstance();
    AutoContainer sub;
    sub->SetLink(1, cam);
    for (Int32 k = 0; k < 40; ++k) sub->SetInt32(100 + k, k);
    bc->SetLink(5000, cam);
    bc->SetContainer(5001, *sub);
    for (Int32 k = 0; k < 40; ++k) bc->SetInt32(6000 + k, k);
    BaseDocument* loaded = SaveAndOpen(*host, doc, dir.File("a.scn"));
    ASSERT_NE(loaded, nullptr);
    auto objects = host->Objects(loaded);
    ASSERT_EQ(objects.size(), 2u);
    BaseContainer* bc2 = objects[0]->GetDataInstance();
    EXPECT_EQ(bc2->GetLink(5000, loaded), objects[1]);
    EXPECT_EQ(bc2->GetContainerInstance(5001)->GetLink(1, loaded), objects[1]);
    EXPECT_EQ(bc2->GetInt32(6039), 39);
}

TEST_F(SceneFileTest, AFolderIsRefusedByName) {
    TempDir dir;
    std::string error;
    EXPECT_EQ(host->LoadScene(dir.path().string(), &error), nullptr);
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_EQ(GetActiveDocument(), doc);
}

// A pipe, a device or a socket is refused as a folder is, at once: a pipe without a writer
// does not hang the host and an endless device does not fill its memory.
TEST_F(SceneFileTest, AnythingButARegularFileIsRefusedByWhatItIs) {
    SpecialFiles special;
    ASSERT_EQ(special.All().size(), 6u);
    for (const SpecialFile& f : special.All()) {
        std::string error;
        EXPECT_EQ(host->LoadScene(f.path, &error), nullptr);
        EXPECT_EQ(error, f.path + ": " + f.what + ", not a scene file");
        EXPECT_EQ(GetActiveDocument(), doc);
    }
}

// The host reads a node's data back from the scene file when asked; a pipe that took the
// file's place gives none, without waiting for a writer.
TEST_F(SceneFileTest, NodeDataIsNotReadBackFromAPipeInTheFilesPlace) {
    TempDir dir;
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    Data(op)->payload = 7;
    std::string error;
    ASSERT_TRUE(host->SaveScene(doc, dir.File("a.scn"), &error)) << error;
    std::filesystem::remove(dir.File("a.scn"));
    ASSERT_EQ(::mkfifo(dir.File("a.scn").c_str(), 0600), 0);
    EXPECT_EQ(host->NodeDataBytes(op), nullptr);
}

TEST_F(SceneFileTest, AFailedWriteLeavesNoFile) {
    TempDir dir;
    host->CreateObject(doc, kTestObjectId);
    Switches().failWrite = true;
    std::string error;
    EXPECT_FALSE(host->SaveScene(doc, dir.File("a.scn"), &error));
    EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.scn")));
}

// An object that fails for want of memory is named with that cause.
TEST_F(SceneFileTest, AnObjectRefusedMemoryNamesTheCause) {
    TempDir dir;
    std::string error;
    host->CreateObject(doc, kTestObjectId);
    ASSERT_TRUE(host->SaveScene(doc, dir.File("a.scn"), &error));
    host->Memory().FailTag(kTestObjectMemoryTag, 1);
    EXPECT_FALSE(host->SaveScene(doc, dir.File("b.scn"), &error));
    EXPECT_NE(error.find("could not be written: not enough memory"), std::string::npos) << error;
    EXPECT_EQ(host->LoadScene(dir.File("a.scn"), &error), nullptr);
    EXPECT_NE(error.find("could not be read: not enough memory"), std::string::npos) << error;
}

TEST_F(SceneFileTest, AFailedObjectReadRefusesTheScene) {
    TempDir dir;
    std::string error;
    host->CreateObject(doc, kTestObjectId);
    ASSERT_TRUE(host->SaveScene(doc, dir.File("a.scn"), &error));
    Switches().failRead = true;
    EXPECT_EQ(host->LoadScene(dir.File("a.scn"), &error), nullptr);
    EXPECT_NE(error.find("could not be read"), std::string::npos) << error;
    EXPECT_EQ(GetActiveDocument(), doc);
}

// Reads the test object's own form (payload, count, floats) back through a scratch stream.
void ExpectTestForm(const std::vector<std::uint8_t>* bytes, Int32 payload, Int32 count) {
    ASSERT_NE(bytes, nullptr);
    auto stream = headless::ScratchStream::ForReading(bytes->data(), bytes->size());
    Int32 p = 0, n = 0;
    ASSERT_TRUE(stream.hf()->ReadInt32(&p));
    ASSERT_TRUE(stream.hf()->ReadInt32(&n));
    EXPECT_EQ(p, payload);
    EXPECT_EQ(n, count);
}

TEST_F(SceneFileTest, NodeDataBytesAreWhatTheLastSaveOrOpenCarried) {
    TempDir dir;
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    BaseObject* plain = host->CreateObject(doc, Onull);
    EXPECT_EQ(host->NodeDataBytes(op), nullptr);  // no scene file yet
    Data(op)->payload = 7;
    Data(op)->values = {1.0f, 2.0f};
    std::string error;
    ASSERT_TRUE(host->SaveScene(doc, dir.File("a.scn"), &error)) << error;
    ExpectTestForm(host->NodeDataBytes(op), 7, 2);
    EXPECT_EQ(host->NodeDataBytes(plain), nullptr);
    EXPECT_EQ(host->NodeDataBytes(nullptr), nullptr);

    Data(op)->payload = 8;  // a later change is not seen until the next save
    ExpectTestForm(host->NodeDataBytes(op), 7, 2);
    BaseDocument* loaded = host->LoadScene(dir.File("a.scn"), &error);
    ASSERT_NE(loaded, nullptr) << error;
    ExpectTestForm(host->NodeDataBytes(host->Objects(loaded)[0]), 7, 2);

    Switches().failWrite = true;  // a failed save keeps what the last good one carried
    EXPECT_FALSE(host->SaveScene(doc, dir.File("b.scn"), &error));
    ExpectTestForm(host->NodeDataBytes(op), 7, 2);
}

// Node data larger than the writer's buffer, beside a small one, round trips; the host gives
// a node's bytes back from the file, and none once the file has changed.
TEST_F(SceneFileTest, LargeNodeDataRoundTripsAndIsReadBackFromTheFile) {
    TempDir dir;
    BaseObject* large = host->CreateObject(doc, kTestObjectId);
    BaseObject* small = host->CreateObject(doc, kTestObjectId);
    Data(large)->payload = 1;
    for (int i = 0; i < 700000; ++i) Data(large)->values.push_back(static_cast<Float32>(i));
    Data(small)->payload = 2;
    Data(small)->values = {4.0f};
    BaseDocument* loaded = SaveAndOpen(*host, doc, dir.File("a.scn"));
    ASSERT_NE(loaded, nullptr);
    auto objects = host->Objects(loaded);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(Data(objects[0])->values, Data(large)->values);
    EXPECT_EQ(Data(objects[1])->values, Data(small)->values);
    ExpectTestForm(host->NodeDataBytes(objects[0]), 1, 700000);
    ExpectTestForm(host->NodeDataBytes(small), 2, 1);

    std::string error;
    ASSERT_TRUE(host->SaveScene(doc, dir.File("b.scn"), &error)) << error;
    WriteBytes(dir.File("b.scn"), {'c', 'h', 'a', 'n', 'g', 'e', 'd'});
    EXPECT_EQ(host->NodeDataBytes(large), nullptr);
}

// The length before a node's own data is filled in once the data is written, also when it
// lies exactly where the writer flushes its 1 MiB buffer: blobs of these sizes put the second
// object's length there.
TEST_F(SceneFileTest, ALengthOnTheWriteBuffersFlushRoundTrips) {
    TempDir dir;
    BaseObject* blob = host->CreateObject(doc, kTestObjectId);
    BaseObject* after = host->CreateObject(doc, kTestObjectId);
    Data(after)->payload = 5;
    Data(after)->values = {1.5f};
    for (size_t n = 262040; n <= 262047; ++n) {
        SCOPED_TRACE(n);
        Data(blob)->values.assign(n, 0.25f);
        BaseDocument* loaded = SaveAndOpen(*host, doc, dir.File("a.scn"));
        ASSERT_NE(loaded, nullptr);
        auto objects = host->Objects(loaded);
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(Data(objects[0])->values.size(), n);
        EXPECT_EQ(Data(objects[1])->payload, 5);
        EXPECT_EQ(Data(objects[1])->values, Data(after)->values);
        host->CloseDocument(loaded);
    }
}

// A scene file replaced by another of the same length no longer holds the node data the
// host took note of: none is handed out, whether the other file was written over it in place
// (a later modification time) or renamed over it (another file, even with the same times).
TEST_F(SceneFileTest, NodeDataOfAFileReplacedByOneOfTheSameLengthIsNotHandedOut) {
    TempDir dir;
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    Data(op)->values = {1.0f, 2.0f};
    const std::string path = dir.File("a.scn"), other = dir.File("b.scn");
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "written over in place" : "renamed over it");
        std::string error;
        Data(op)->payload = 2;  // the same length, other bytes
        ASSERT_TRUE(host->SaveScene(doc, other, &error)) << error;
        Data(op)->payload = 1;
        ASSERT_TRUE(host->SaveScene(doc, path, &error)) << error;
        struct stat saved {};
        ASSERT_EQ(stat(path.c_str(), &saved), 0);
        const std::vector<char> replacement = ReadBytes(other);
        ASSERT_EQ(replacement.size(), static_cast<size_t>(saved.st_size));
        timespec times[2] = {saved.st_atim, saved.st_mtim};
        if (inPlace) {
            WriteBytes(path, replacement);
            times[1].tv_sec += 1;  // past the clock's coarse steps
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        } else {
            ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
            ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        }
        EXPECT_EQ(host->NodeDataBytes(op), nullptr);
    }
}

// A scene of several MiB is read and checked in pieces on several threads: its checksum is
// zlib's CRC-32 of the body, and damage in any piece, or a cut anywhere, is still refused.
TEST_F(SceneFileTest, ALargeSceneIsCheckedInEveryPiece) {
    TempDir dir;
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    for (int i = 0; i < 1600000; ++i) Data(op)->values.push_back(static_cast<Float32>(i));
    BaseDocument* loaded = SaveAndOpen(*host, doc, dir.File("a.scn"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Data(host->Objects(loaded)[0])->values, Data(op)->values);

    const std::vector<char> good = ReadBytes(dir.File("a.scn"));
    ASSERT_GT(good.size(), std::size_t{6} << 20);
    std::uint32_t crc = 0;
    std::memcpy(&crc, good.data() + 20, 4);
    EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(good.data()) + 24,
                         static_cast<uInt>(good.size() - 24)));

    struct Damage {
        std::size_t at;
        bool cut;  // else one bit flipped there
        const char* refusal;
    };
    const std::size_t piece = std::size_t{1} << 20, last = good.size() - 1;
    const Damage damages[] = {
        {24, false, "damaged (checksum)"},    {piece - 1, false, "damaged (checksum)"},
        {piece, false, "damaged (checksum)"}, {5 * piece + 7, false, "damaged (checksum)"},
        {last, false, "damaged (checksum)"},  {piece, true, "cut short"},
        {3 * piece + 100, true, "cut short"}, {last, true, "cut short"},
    };
    for (const Damage& d : damages) {
        std::vector<char> bad = good;
        if (d.cut)
            bad.resize(d.at);
        else
            bad[d.at] = static_cast<char>(bad[d.at] ^ 0x10);
        WriteBytes(dir.File("bad.scn"), bad);
        std::string error;
        EXPECT_EQ(host->LoadScene(dir.File("bad.scn"), &error), nullptr) << d.at;
        EXPECT_NE(error.find(d.refusal), std::string::npos) << d.at << ": " << error;
    }
}

class DamagedSceneTest : public SceneFileTest {
  protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        BaseObject* op = host->CreateObject(doc, kTestObjectId);
        Data(op)->values.assign(100, 1.0f);
        host->CreateObject(doc, Onull, op)->GetDataInstance()->SetString(1, "child");
        std::string error;
        ASSERT_TRUE(host->SaveScene(doc, dir.File("good.scn"), &error)) << error;
        good = ReadBytes(dir.File("good.scn"));
    }
    std::string TryLoad(const std::vector<char>& bytes) {
        WriteBytes(dir.File("bad.scn"), bytes);
        std::string error;
        BaseDocument* d = host->LoadScene(dir.File("bad.scn"), &error);
        EXPECT_EQ(d, nullptr);
        return error;
    }
    TempDir dir;
    std::vector<char> good;
};

TEST_F(DamagedSceneTest, EveryCutIsRefused) {
    for (size_t n = 0; n < good.size(); n += 7)
        EXPECT_FALSE(
            TryLoad(std::vector<char>(good.begin(), good.begin() + static_cast<long>(n))).empty())
            << n;
}

TEST_F(DamagedSceneTest, EveryFlippedBitIsRefused) {
    for (size_t byte = 0; byte < good.size(); byte += 3) {
        std::vector<char> bad = good;
        bad[byte] = static_cast<char>(bad[byte] ^ (1 << (byte % 8)));
        EXPECT_FALSE(TryLoad(bad).empty()) << byte;
    }
}

TEST_F(DamagedSceneTest, NotASceneFile) {
    EXPECT_NE(TryLoad({'h', 'e', 'l', 'l', 'o'}).find("not a scene file"), std::string::npos);
    std::string error;
    EXPECT_EQ(host->LoadScene(dir.File("missing.scn"), &error), nullptr);
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

// A scene file around a body made by hand, with a correct checksum.
std::vector<char> WrapBody(const std::vector<std::uint8_t>& body) {
    std::vector<char> out = {'B', 'R', 'U', 'M', 'S', 'C', 'N', '1'};
    auto put = [&](auto v) {
        const char* p = reinterpret_cast<const char*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    };
    put(std::uint32_t{1});
    put(static_cast<std::uint64_t>(body.size()));
    put(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> Int32Value(Int32 v) {
    std::vector<std::uint8_t> b(5, 0x01);  // kind byte, then the value
    std::memcpy(b.data() + 1, &v, 4);
    return b;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A document container of n entries and then the first id again, and no objects.
std::vector<std::uint8_t> RepeatedIdAfter(Int32 n) {
    std::vector<std::uint8_t> body = Int32Value(n + 1);
    for (Int32 k = 0; k <= n; ++k)
        body = Join({body, Int32Value(1000 + k % n), Int32Value(15), Int32Value(k)});
    return Join({body, Int32Value(0), Int32Value(0)});
}

TEST_F(DamagedSceneTest, HostileCountsWithAGoodChecksumAreRefused) {
    std::vector<std::uint8_t> hugeText = {0x12, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
    std::vector<std::vector<std::uint8_t>> bodies = {
        Join({Int32Value(INT32_MAX)}),                 // container of 2^31 - 1 entries
        Join({Int32Value(0), Int32Value(INT32_MAX)}),  // that many objects
        Join({Int32Value(0), Int32Value(-1)}),         // a negative count
        Join({Int32Value(1), Int32Value(5), Int32Value(130),
              hugeText}),  // a text longer than the file
        Join({Int32Value(0), Int32Value(1), Int32Value(1), Int32Value(kTestObjectId), hugeText}),
        // one id twice in the document's container
        Join({Int32Value(2), Int32Value(5), Int32Value(15), Int32Value(1), Int32Value(5),
              Int32Value(15), Int32Value(2), Int32Value(0), Int32Value(0)}),
    };
    for (size_t k = 0; k < bodies.size(); ++k)
        EXPECT_FALSE(TryLoad(WrapBody(bodies[k])).empty()) << k;
    // A repeat is found also after many other ids.
    EXPECT_NE(TryLoad(WrapBody(RepeatedIdAfter(100))).find("container entry 1000 repeated"),
              std::string::npos);
}

TEST_F(DamagedSceneTest, DeepNestingIsRefused) {
    // Containers nested far deeper than any scene needs.
    std::vector<std::uint8_t> body;
    for (int k = 0; k < 2000; ++k) body = Join({body, Int32Value(1), Int32Value(1), Int32Value(1)});
    EXPECT_FALSE(TryLoad(WrapBody(body)).empty());
}

}  // namespace
