// SPDX-License-Identifier: MIT
#pragma once
// The host's one GL context: OpenGL 3.3 core through EGL on Mesa's surfaceless platform,
// current on the thread that made it. Views draw into framebuffer objects of it.

#include <cstddef>
#include <string>

namespace headless {

// Mesa does not survive an allocation that fails inside its compiler or rasterizer: it
// crashes. Under an address-space limit the host therefore asks, before each step that
// allocates, whether that many bytes of address space are free, and refuses the step when they
// are not. Always true without a limit. The figures are what Mesa's llvmpipe was seen to use.
constexpr std::size_t kGlDriverRoom = std::size_t{256} << 20;  // loading the driver
constexpr std::size_t kGlCompileRoom = std::size_t{16} << 20;  // compiling and linking
constexpr std::size_t kGlStepRoom = std::size_t{16} << 20;     // besides a buffer's own bytes
bool GlRoomFor(std::size_t bytes);

class GlContext {
  public:
    GlContext() = default;
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool Open(std::string* error);  // idempotent
    bool IsOpen() const { return context_ != nullptr; }
    void MakeCurrent() const;

  private:
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace headless
