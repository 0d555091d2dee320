// SPDX-License-Identifier: MIT
// LineReader: lines ended by LF, CR LF or a lone CR, whatever the block size the file is read
// in; the size; files it cannot open.

#include "object/loading/line_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "guarded_fifo.h"
#include "module_host.h"
#include "temp_dir.h"

namespace {

struct LinesCase {
    std::string content;
    std::vector<std::string> lines;
};

const LinesCase kLinesCases[] = {
    {"", {""}},
    {"a", {"a"}},
    {"a\n", {"a", ""}},
    {"one\ntwo", {"one", "two"}},
    {"one\ntwo\n", {"one", "two", ""}},
    {"\n\n", {"", "", ""}},
    {"one\r\ntwo\r\n", {"one", "two", ""}},
    {"\r\n", {"", ""}},
    // A carriage return alone ends a line too, also as the file's last byte.
    {"one\rtwo\rthree", {"one", "two", "three"}},
    {"one\rtwo\r", {"one", "two", ""}},
    {"\r", {"", ""}},
    {"\r\r", {"", "", ""}},
    {"a\r\r\n", {"a", "", ""}},
    {"a\n\rb", {"a", "", "b"}},
    // Mixed ends in one file.
    {"a\rb\nc\r\nd\re", {"a", "b", "c", "d", "e"}},
    // Returns and newlines of one end in different blocks.
    {"12\r\n12\r\n12\r\n12\r12\r\n", {"12", "12", "12", "12", "12", ""}},
    {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},
    {"1 2 3\n" + std::string(100, '7') + "\n4 5 6", {"1 2 3", std::string(100, '7'), "4 5 6"}},
};

class LineReaderTest : public ModuleHostTest {
  protected:
    std::vector<std::string> ReadAll(const std::string& content, Int64 block) {
        LineReader reader(block);
        EXPECT_TRUE(reader.Open(dir.Write("f.txt", content).c_str()));
        std::vector<std::string> lines;
        Int32 length = -1;
        while (const char* line = reader.NextLine(length)) {
            EXPECT_EQ(line[length], '\0');
            lines.emplace_back(line, static_cast<size_t>(length));
        }
        EXPECT_EQ(length, 0);
        EXPECT_EQ(reader.NextLine(length), nullptr) << "stays at the end";
        return lines;
    }

    TempDir dir;
};

TEST_F(LineReaderTest, LinesAtAnyBlockSize) {
    for (Int64 block : {Int64{1}, Int64{2}, Int64{3}, Int64{7}, LineReader::kBlockBytes}) {
        for (const LinesCase& c : kLinesCases) {
            SCOPED_TRACE("block " + std::to_string(block) + ", content of " +
                         std::to_string(c.content.size()) + " bytes: " + c.content.substr(0, 20));
            EXPECT_EQ(ReadAll(c.content, block), c.lines);
        }
    }
}

TEST_F(LineReaderTest, FileSizeRewindsToTheStart) {
    LineReader reader;
    ASSERT_TRUE(reader.Open(dir.Write("f.txt", "first\r\nsecond\n").c_str()));
    Int32 length = 0;
    ASSERT_NE(reader.NextLine(length), nullptr);
    ASSERT_NE(reader.NextLine(length), nullptr);
    EXPECT_EQ(reader.FileSize(), 14.0);
    EXPECT_STREQ(reader.NextLine(length), "first");
    EXPECT_EQ(length, 5);
}

TEST_F(LineReaderTest, RefusesWhatItCannotRead) {
    LineReader reader;
    EXPECT_FALSE(reader.Open(nullptr));
    EXPECT_FALSE(reader.Open(dir.File("missing.xyz").c_str()));
    EXPECT_FALSE(reader.Open(dir.path().c_str()));  // a folder
    // Neither opened nor read: a FIFO without a writer, a device that never ends.
    GuardedFifo fifo(dir.File("pipe.xyz"));
    ASSERT_TRUE(fifo.Made());
    EXPECT_FALSE(reader.Open(dir.File("pipe.xyz").c_str()));
    EXPECT_FALSE(fifo.Fired()) << "the open waited for a writer";
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.xyz");
    EXPECT_FALSE(reader.Open(dir.File("zero.xyz").c_str()));
    Int32 length = 7;
    EXPECT_EQ(reader.NextLine(length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(reader.FileSize(), -1.0);
}

TEST_F(LineReaderTest, RefusedReadBufferFailsTheOpen) {
    host->Memory().FailNth(1);
    LineReader reader;
    EXPECT_FALSE(reader.Open(dir.Write("f.txt", "1 2 3\n").c_str()));
}

// A line longer than the block enlarges it; when the host refuses, the line is not handed
// out in part: the reader stops there and says that memory ran out. Reading again from the
// start, or opening another file right after, starts afresh, and the block may grow this time.
TEST_F(LineReaderTest, LongLineEnlargesTheBlockUnlessRefused) {
    const std::string longLine(100000, '5');
    EXPECT_EQ(ReadAll(longLine + "\nend", 16), (std::vector<std::string>{longLine, "end"}));

    const std::string refused = dir.Write("g.txt", "ab\nabcdefgh\nxy\n");
    const std::string other = dir.Write("h.txt", "xy\nabcdefghij");
    for (bool openOther : {false, true}) {
        SCOPED_TRACE(openOther ? "another file opened" : "read again from the start");
        LineReader reader(4);
        ASSERT_TRUE(reader.Open(refused.c_str()));
        Int32 length = 0;
        EXPECT_STREQ(reader.NextLine(length), "ab");
        host->Memory().FailNth(1);
        EXPECT_EQ(reader.NextLine(length), nullptr);
        EXPECT_EQ(length, 0);
        EXPECT_TRUE(reader.OutOfMemory());
        EXPECT_EQ(reader.NextLine(length), nullptr);
        if (openOther)
            ASSERT_TRUE(reader.Open(other.c_str()));
        else
            reader.FileSize();
        EXPECT_FALSE(reader.OutOfMemory());
        std::vector<std::string> lines;
        while (const char* line = reader.NextLine(length)) lines.emplace_back(line);
        const std::vector<std::string> expected =
            openOther ? std::vector<std::string>{"xy", "abcdefghij"}
                      : std::vector<std::string>{"ab", "abcdefgh", "xy", ""};
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(reader.OutOfMemory());
    }
}

}  // namespace
