// SPDX-License-Identifier: MIT
#include "draw/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

#include "memory/memory.h"

namespace headless {
namespace {

std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", eglGetError());
    return std::string(what) + " failed (EGL error " + code + ")";
}

EGLDisplay OpenDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// llvmpipe starts one rasterizer thread per core when the display is initialised and waits for
// every one of them at each fence. Under an address-space limit a thread's stack may not be
// found; Mesa then carries on with fewer threads and the next fence wait (at the latest the
// context's destruction at exit) never ends. Under such a limit it rasterizes on the drawing
// thread instead, unless LP_NUM_THREADS already says otherwise. Read once, at the display's
// initialisation, on the thread that opens the views.
void KeepRasterizerOnThisThreadUnderAddressLimit() {
    if (memory::UnderAddressLimit()) setenv("LP_NUM_THREADS", "0", 0);
}

}  // namespace

bool GlRoomFor(std::size_t bytes) {
    if (!memory::UnderAddressLimit()) return true;
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    munmap(p, bytes);
    return true;
}

bool GlContext::Open(std::string* error) {
    if (context_) return true;
    KeepRasterizerOnThisThreadUnderAddressLimit();
    static bool driverStarted = false;  // the display stays initialised once it is
    if (!driverStarted && !GlRoomFor(kGlDriverRoom))
        return *error = "not enough memory to start the GL driver", false;
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY) return *error = "no surfaceless EGL display", false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return *error = EglError("eglInitialize"), false;
    display_ = display;
    if (!eglBindAPI(EGL_OPENGL_API)) return *error = EglError("eglBindAPI"), false;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return *error = EglError("eglCreateContext"), false;
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return *error = EglError("eglMakeCurrent"), false;
    driverStarted = true;
    return true;
}

void GlContext::MakeCurrent() const {
    if (context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

GlContext::~GlContext() {
    if (!display_) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    // The display is one per process and other contexts may still use it, so it stays
    // initialised (and its driver loaded) until the process ends.
}

}  // namespace headless
