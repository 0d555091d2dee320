// SPDX-License-Identifier: MIT
#pragma once
// Shared helpers of the lasread tests: paths into the shared test data, whole-file reads, and
// opening a reader over bytes in memory (with the reason when it fails).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detail/fault.h"
#include "lasread/las_reader.h"

namespace lastest {

std::string DataPath(const std::string& relative);  // below shared/testdata/las
std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
std::string TempPath(const std::string& name);  // a fresh path in the test temp directory

// `bytes` must outlive the reader. LAZ chunks decode on `threads` workers (1: none).
std::unique_ptr<LASreader> OpenBytes(const std::vector<std::uint8_t>& bytes,
                                     lasread::detail::Fault& fault, std::uint32_t threads = 1);
std::unique_ptr<LASreader> OpenPath(const std::string& path, std::uint32_t bufferSize = 524288);

// Reads every point; returns how many were read before read_point() returned false.
std::int64_t ReadAll(LASreader& reader);

// Every record a file's point source hands out, and why it stopped (in which chunk, for a fault
// in one).
struct Decoded {
    bool opened = false;
    bool parallel = false;  // LAZ chunks decoded on worker threads
    std::vector<std::uint8_t> records;
    std::uint64_t count = 0;
    lasread::detail::Fault fault = lasread::detail::Fault::None;
    std::uint64_t chunk = 0;
};

// Decodes `bytes` with LAZ chunks on `threads` workers (1: none).
Decoded DecodeAll(const std::vector<std::uint8_t>& bytes, std::uint32_t threads);

}  // namespace lastest
