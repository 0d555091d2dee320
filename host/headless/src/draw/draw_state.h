// SPDX-License-Identifier: MIT
#pragma once
// The host's drawing state: views with their framebuffers and cameras, and the GL caches
// each view keeps per object key (vertex buffers and program factories).

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/host_table.h"
#include "draw/gl.h"
#include "draw/gl_context.h"
#include "headless/host.h"
#include "headless/viewport.h"

namespace headless {

class Node;
class Document;

struct SubBuffer {
    GLuint vbo = 0;
    Int64 bytes = 0;
};

struct VertexBufferEntry {
    Node* node = nullptr;
    std::vector<std::unique_ptr<SubBuffer>> subs;  // the newest last
};

// One vertex input as the draw binds it.
struct AttributeBinding {
    GLuint location = 0;
    GLint components = 3;
    GLenum type = GL_FLOAT;
    Int64 offset = 0;
    Int64 stride = 0;
};

struct ProgramFactoryImpl {
    Node* node = nullptr;
    struct View* view = nullptr;  // bound view, or null
    bool locked = false;
    std::vector<GlVaryingRecord> varyingRecords;  // texts owned below
    std::vector<std::string> varyingDeclarations;
    std::vector<AttributeBinding> bindings;
    std::vector<const GlAttributeBinding*> bindingList;
    std::vector<std::string> attributeDeclarations;
    GlErrorHandler errorHandler = nullptr;
    bool headerDone = false;
    std::vector<std::string> header[2];  // per program kind 1, 2
    GLuint program = 0;
    std::vector<std::string> handleNames;  // parameter handles are indices into it
    std::map<Int64, GLint> locations;      // of the handles, in the current program
    ProgramRecord record;
};

struct View {
    std::vector<DrawnHandle> handles;
    // GL views only:
    bool gl = false;
    ViewSettings settings;
    std::string error;
    GLuint framebuffer = 0, colour = 0, depth = 0;
    Float pointSize = 0.0;
    std::map<Int32, Int32> parameters;
    Node* editorCamera = nullptr;
    std::uint64_t sceneCamera = 0;  // serial, 0 for none
    Matrix objectMatrix;            // the drawing matrix of the object being drawn
    ViewCounters counters;
    bool refuseBuffers = false, refuseFactories = false, refuseSubBuffers = false;
    std::vector<std::string> brokenLines;
    std::map<std::string, VertexBufferEntry> buffers;  // by object key bytes
    std::map<std::string, std::unique_ptr<ProgramFactoryImpl>> programs;
};

// The draw context of one object's drawing.
struct DrawHelp {
    Document* doc = nullptr;
    Matrix mg;
};

struct DrawState {
    GlContext context;
    GLuint vertexArray = 0;
    std::set<const SubBuffer*> liveSubBuffers;
    std::vector<View*> views;
};

// The drawing state of the current host, made on first use.
DrawState& Drawing(HostState& s);

inline View* AsView(BaseDraw* bd) {
    return reinterpret_cast<View*>(bd);
}
inline ProgramFactoryImpl* AsFactory(GlProgramFactory* pf) {
    return reinterpret_cast<ProgramFactoryImpl*>(pf);
}

// Whether bytes (and the working margin) are free for a GL step of view v; when not, the view
// says so in its error and the step is skipped, so a view short of memory is not taken for
// one that drew.
inline bool RoomToDraw(View& v, std::size_t bytes) {
    if (GlRoomFor(bytes)) return true;
    v.error = "not enough memory to draw";
    return false;
}

// The view's clip transform of a point given in the space the drawing matrix maps from,
// column-major for GL.
void ClipFromObject(const View& view, const Matrix& objectMatrix, float out[16]);
// The camera the view looks through: its scene camera when alive, else its editor camera.
Node* ViewCamera(const View& view);

// The table's parts for drawing: views (view.cpp), vertex buffers (gl_buffers.cpp), program
// factories (gl_programs.cpp) and the handles an object draws (view.cpp).
HostViewApi ViewApi();
HostGlBufferApi GlBufferApi();
HostGlProgramApi GlProgramApi();
HostDrawApi DrawApi();
// Releases a view's GL objects and cache entries.
void ReleaseViewCaches(DrawState& d, View& view);

}  // namespace headless
