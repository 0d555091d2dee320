// SPDX-License-Identifier: MIT
#pragma once
// An editor view of the headless host, drawn with real OpenGL (Mesa, headless EGL) into
// an image: its camera, its parameters, the objects' draw passes, the pixels read back,
// and what the GL facilities did (counters, the programs built), with refusals for tests.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/host_types.h"

class BaseDraw;
class BaseObject;
class BaseDocument;

namespace headless {

class Host;
struct View;

struct ViewSettings {
    int width = 160;
    int height = 120;
    // Display values, stored as given; what objects draw goes through the sRGB curve.
    std::uint8_t background[4] = {48, 48, 48, 255};
    Float fieldOfView = 0.9272952180016122;  // horizontal, radians (a 36 mm lens)
    Float nearClip = 0.5;
    Float farClip = 1e7;
    // false: a view without GL that draws no pixels and makes no vertex buffers, for what
    // objects show about themselves when drawn (their information texts).
    bool pixels = true;
};

struct ViewCounters {
    std::int64_t subBuffers = 0;        // vertex blocks copied to the GPU
    std::int64_t drawCalls = 0;         // sub-buffer draws that reached GL
    std::int64_t verticesDrawn = 0;     // vertices handed to those draws
    std::int64_t programsCompiled = 0;  // successful compiles
};

// What a program factory of this view was given and did.
struct ProgramRecord {
    struct Uniform {
        Int32 kind = 0;
        Int32 type = 0;
        std::string name;
        std::string identifier;
    };
    struct ValueSet {
        std::string identifier;
        ValueType type = ValueType::None;
        float value[3] = {0, 0, 0};
    };
    std::vector<Uniform> uniforms;                     // declarations, in order
    std::vector<std::pair<Int32, std::string>> lines;  // (program kind, line), in order
    std::vector<ValueSet> sets;                        // uniform values since the last bind
    std::string vertexSource;
    std::string fragmentSource;
    bool compiled = false;
};

class Viewport {
  public:
    explicit Viewport(Host& host, const ViewSettings& settings = ViewSettings());
    ~Viewport();
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    bool Ready() const;  // false when no GL context or framebuffer could be made (or asked for)
    // Why the view could not be made, or why a draw into it was skipped (memory); empty when
    // neither happened.
    const std::string& Error() const;
    BaseDraw* Handle() const;
    int Width() const;
    int Height() const;

    void SetParameter(Int32 id, Int32 value);  // 1888 is 1 from the start
    BaseObject* EditorCamera() const;          // the view's own camera, in no document
    void SetSceneCamera(BaseObject* camera);   // a document's camera to look through; null: none
    // Places the editor camera at eye, looking at target with the world's Y up.
    void LookAt(const Vector& eye, const Vector& target);
    // Places the editor camera so that a sphere of this centre and radius fills the view,
    // seen from the front, above.
    void Frame(const Vector& centre, Float radius);

    // The union of the document's object boxes (each object's dimension under its global
    // matrix) in world space; false when no object has a box yet (points get theirs when
    // first drawn).
    bool ObjectBounds(BaseDocument* doc, Vector* min, Vector* max) const;

    void Clear();
    // One draw pass of a plug-in object, with the object's draw context; 0 for plain objects.
    Int32 DrawObject(BaseObject* op, Int32 pass);
    // Clears, then draws pass 0 of every object of the document, depth first.
    void DrawDocument(BaseDocument* doc);

    void Finish() const;                       // waits until GL has drawn everything
    std::vector<std::uint8_t> Pixels() const;  // RGBA rows, top first, in display values (sRGB)
    // Where a world position lands: pixel x (right), y (down) and clip depth; false behind
    // the camera.
    bool Project(const Vector& world, Float* x, Float* y) const;

    bool ProgramPointSizeOn() const;  // the GL switch as it stands now
    Float PointSize() const;          // the real-valued drawing setting
    const ViewCounters& Counters() const;
    const ProgramRecord* Program(BaseObject* op) const;  // the factory kept for op, or null

    void RefuseVertexBuffers(bool refuse);
    void RefuseProgramFactories(bool refuse);
    void RefuseSubBuffers(bool refuse);
    // A line appended to every vertex program compiled from now on (a compile failure).
    void AddBrokenLine(const std::string& line);

  private:
    Host& host_;
    std::unique_ptr<View> view_;
};

// A document's current time as numerator and denominator.
void SetDocumentTime(BaseDocument* doc, std::int64_t numerator, std::int64_t denominator);

}  // namespace headless
