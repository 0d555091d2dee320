// SPDX-License-Identifier: MIT
#pragma once
// The scene-file stream over memory, as the host hands it to a node's read and write,
// and its test control: make the n-th value a module writes or reads be refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class HyperFile;
class BaseDocument;

namespace headless {

class Stream;

// A stream of its own, for tests and fuzzers that drive a node's read or write directly.
class ScratchStream {
  public:
    static ScratchStream ForWriting();
    static ScratchStream ForReading(std::vector<std::uint8_t> bytes);
    // Reads bytes it does not own; they must outlive the stream.
    static ScratchStream ForReading(const std::uint8_t* data, std::size_t size);
    ScratchStream(ScratchStream&&) noexcept;
    ScratchStream& operator=(ScratchStream&&) noexcept;
    ~ScratchStream();

    HyperFile* hf();
    const std::vector<std::uint8_t>& Bytes() const;  // what was written
    bool Failed() const;

  private:
    ScratchStream();
    std::vector<std::uint8_t> owned_;  // the bytes a reading stream walks
    std::unique_ptr<Stream> stream_;
};

class StreamControl {
  public:
    // Refuse the n-th value (scalar or array) that a module writes or reads from now on,
    // on any stream (1 = the next one). 0 turns the rule off.
    static void RefuseNth(std::int64_t n);
    static void Reset();
};

}  // namespace headless
