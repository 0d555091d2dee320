// SPDX-License-Identifier: MIT
#pragma once
// The host's one GL context: OpenGL 3.3 core through EGL on Mesa's surfaceless platform,
// current on the thread that made it. Views draw into framebuffer objects of it.

#include <string>

namespace headless {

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
