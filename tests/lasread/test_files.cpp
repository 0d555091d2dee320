// SPDX-License-Identifier: MIT
#include "test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "detail/file_stream.h"
#include "detail/point_source.h"
#include "detail/reader_access.h"
#include "test_data.h"

namespace lastest {

std::string DataPath(const std::string& relative) {
    return testdata::LasFile(relative);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An ifstream that failed to open yields no characters, so a missing file reads as an empty
    // vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    // The file was read in binary mode, so the text keeps its bytes as they are, with no newline
    // translation.
    return std::string(bytes.begin(), bytes.end());
}

std::string TempPath(const std::string& name) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Prefixing the suite and test name keeps paths from different tests apart. Outside a test
    // there is no current test info, so there is no prefix.
    std::string prefix =
        test ? std::string(test->test_suite_name()) + "_" + test->name() + "_" : "";
    for (char& c : prefix) {
        // Parameterized suite names contain '/', as in "SharedData/ReferenceDump", which would
        // otherwise turn the name into a subfolder.
        if (c == '/') c = '_';
    }
    return testing::TempDir() + prefix + name;
}

std::unique_ptr<LASreader> OpenBytes(const std::vector<std::uint8_t>& bytes,
                                     lasread::detail::Fault& fault, std::uint32_t threads) {
    auto in = lasread::detail::FileStream::OpenMemory(bytes.data(), bytes.size());
    return std::unique_ptr<LASreader>(
        lasread::detail::ReaderAccess::Open(std::move(in), fault, threads));
}

std::unique_ptr<LASreader> OpenPath(const std::string& path, std::uint32_t bufferSize) {
    LASreadOpener opener;
    opener.set_io_ibuffer_size(bufferSize);
    opener.set_file_name(path.c_str());
    // The buffer size and file name are set on the opener before open(). The returned pointer is
    // owned from here and is null when the open fails.
    return std::unique_ptr<LASreader>(opener.open());
}

std::int64_t ReadAll(LASreader& reader) {
    std::int64_t n = 0;
    while (reader.read_point()) ++n;
    return n;
}

Decoded DecodeAll(const std::vector<std::uint8_t>& bytes, std::uint32_t threads) {
    Decoded d;
    LASheader h;
    auto source = lasread::detail::PointSource::Open(
        lasread::detail::FileStream::OpenMemory(bytes.data(), bytes.size()), h, d.fault, threads);
    // When opening fails, only fault is set: opened stays false and records stays empty.
    if (!source) return d;
    d.opened = true;
    d.parallel = source->DecodesInParallel();
    // The loop stops at PointCount or at the first null record, so count below PointCount means
    // decoding ended early. records then holds count times the record length.
    for (; d.count < source->PointCount(); ++d.count) {
        const std::uint8_t* record = source->Next();
        if (!record) break;
        d.records.insert(d.records.end(), record, record + h.point_data_record_length);
    }
    // These are read after the loop and describe why it stopped, replacing the fault that Open
    // left.
    d.fault = source->ReadFault();
    d.chunk = source->FaultChunk().index;
    return d;
}

}  // namespace lastest
