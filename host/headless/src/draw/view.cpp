// SPDX-License-Identifier: MIT
// Editor views: a framebuffer of the host's GL context, a camera, view parameters and the
// view's side of the function table (parameters, cameras, drawing matrix, draw context).

#include <algorithm>
#include <cmath>

#include "host_state.h"
#include "sdk/maths.h"
#include "sdk/plugins.h"
#include "vector_maths.h"

namespace headless {
namespace {

// Implements the host's editor views. A Viewport owns a View with its settings, parameters and
// editor camera. When pixels are requested, the View also gets a framebuffer with sRGB colour and
// depth renderbuffers in the shared GL context, and is registered in the draw state so the buffer
// and program caches can find it. Modules reach views through the ViewApi and DrawApi tables,
// which store matrices and point sizes and answer camera, parameter and time queries.
// ClipFromObject combines the active camera with a perspective projection into the matrix that
// programs receive.
constexpr Int32 kViewDrawsObjects = 1888;
constexpr Int32 kEditorModeOff = 1;

// Camera space (X right, Y up, Z forward) to GL clip space.
void Projection(const View& view, Float p[4][4]) {
    const ViewSettings& s = view.settings;
    // The field of view is in radians. fy scales fx by width/height, so a 90-degree field at
    // 800×600 gives fx 1 and fy 4/3.
    Float fx = 1.0 / std::tan(s.fieldOfView * 0.5);
    Float fy = fx * s.width / static_cast<Float>(s.height);
    Float n = s.nearClip, f = s.farClip;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) p[i][j] = 0.0;
    p[0][0] = fx;
    p[1][1] = fy;
    // With w = z, depth at the near clip maps to -1 and depth at the far clip maps to +1 after
    // division.
    p[2][2] = (f + n) / (f - n);
    p[2][3] = -2.0 * f * n / (f - n);
    p[3][2] = 1.0;
}

Matrix CameraFromObject(const View& view, const Matrix& objectMatrix) {
    Node* camera = ViewCamera(view);
    Matrix cameraMatrix = camera ? camera->mg : Matrix();
    // Without a camera, a default Matrix is inverted instead.
    return Inverse(cameraMatrix) * objectMatrix;
}

}  // namespace

Node* ViewCamera(const View& view) {
    // The scene camera is used only while its serial still finds a node. Otherwise the editor
    // camera is used, which may be null.
    if (view.sceneCamera)
        if (Node* n = FindNode(view.sceneCamera)) return n;
    return view.editorCamera;
}

void ClipFromObject(const View& view, const Matrix& objectMatrix, float out[16]) {
    Float p[4][4];
    Projection(view, p);
    Matrix m = CameraFromObject(view, objectMatrix);
    // v1, v2 and v3 are transformed as directions (w 0) and off as a point (w 1). Results are
    // stored column by column, which is how glUniformMatrix4fv reads them without transposing.
    const Vector* columns[4] = {&m.v1, &m.v2, &m.v3, &m.off};
    for (int c = 0; c < 4; ++c) {
        Float in[4] = {columns[c]->x, columns[c]->y, columns[c]->z, c == 3 ? 1.0 : 0.0};
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = static_cast<float>(p[r][0] * in[0] + p[r][1] * in[1] +
                                                p[r][2] * in[2] + p[r][3] * in[3]);
    }
}

namespace {

// ---- the view's side of the function table

Bool ViewParameter(BaseDraw* bd, Int32 id, HostValue* out) {
    if (!bd || !out) return false;
    auto it = AsView(bd)->parameters.find(id);
    // Only ids set earlier answer, and every value comes back as Int32.
    if (it == AsView(bd)->parameters.end()) return false;
    *out = HostValue{};
    out->type = ValueType::Int32;
    out->i = it->second;
    return true;
}

void SetPointSize(BaseDraw* bd, Float size) {
    if (bd) AsView(bd)->pointSize = size;
}

BaseObject* SceneCamera(BaseDraw* bd, BaseDocument* doc) {
    if (!bd || !AsView(bd)->sceneCamera) return nullptr;
    Node* camera = FindNode(AsView(bd)->sceneCamera);
    // If a document is given, a camera belonging to another document gives null. A null document
    // skips this check.
    if (!camera || (doc && camera->doc != AsDocument(doc))) return nullptr;
    return AsHandle<BaseObject>(camera);
}

BaseObject* EditorCameraOf(BaseDraw* bd) {
    return bd ? AsHandle<BaseObject>(AsView(bd)->editorCamera) : nullptr;
}

void SetObjectMatrix(BaseDraw* bd, BaseObject*, const Matrix* m) {
    if (bd && m) AsView(bd)->objectMatrix = *m;
}

BaseDocument* HelpDocument(BaseDrawHelp* bh) {
    return bh ? reinterpret_cast<BaseDocument*>(reinterpret_cast<DrawHelp*>(bh)->doc) : nullptr;
}

void HelpMatrix(BaseDrawHelp* bh, Matrix* out) {
    *out = bh ? reinterpret_cast<DrawHelp*>(bh)->mg : Matrix();
}

Int32 ObjectState(BaseObject* op, Int32 state) {
    // Only state 2 is answered: 0 for a node in kEditorModeOff, 1 otherwise. Any other state gives
    // 0.
    if (!op || state != 2) return 0;
    return AsNode(op)->editorMode == kEditorModeOff ? 0 : 1;
}

void DocumentTime(BaseDocument* doc, Int64* num, Int64* den) {
    // A null document reads as time 0 over 1.
    Document* d = doc ? AsDocument(doc) : nullptr;
    *num = d ? d->timeNumerator : 0;
    *den = d ? d->timeDenominator : 1;
}

bool MakeFramebuffer(View& v) {
    const ViewSettings& s = v.settings;
    glGenFramebuffers(1, &v.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, v.framebuffer);
    glGenRenderbuffers(1, &v.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, v.colour);
    // Display values, as the picture is written; draws convert to them (see the draw call).
    glRenderbufferStorage(GL_RENDERBUFFER, GL_SRGB8_ALPHA8, s.width, s.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, v.colour);
    glGenRenderbuffers(1, &v.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, v.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, s.width, s.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.depth);
    // The framebuffer is left bound. The constructor treats an incomplete one as failure.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void DrawHandle(BaseDraw* bd, const Vector* p, Int32 kind, Int32 flags) {
    if (bd && p) reinterpret_cast<View*>(bd)->handles.push_back({*p, kind, flags});
}

}  // namespace

HostViewApi ViewApi() {
    return {
        .parameter = ViewParameter,
        .setPointSize = SetPointSize,
        .sceneCamera = SceneCamera,
        .editorCamera = EditorCameraOf,
        .setMatrix = SetObjectMatrix,
        .helpDocument = HelpDocument,
        .helpMatrix = HelpMatrix,
        .objectState = ObjectState,
        .documentTime = DocumentTime,
    };
}

HostDrawApi DrawApi() {
    return {.drawHandle = DrawHandle};
}

DrawState& Drawing(HostState& s) {
    // The draw state is created on first use and shared after that.
    if (!s.drawing) s.drawing = std::make_unique<DrawState>();
    return *s.drawing;
}

// ---- Viewport

Viewport::Viewport(Host& host, const ViewSettings& settings)
    : host_(host), view_(std::make_unique<View>()) {
    View& v = *view_;
    v.settings = settings;
    // Sizes are clamped to 1 to 16384, so the projection never divides by a zero height.
    v.settings.width = std::clamp(settings.width, 1, 16384);
    v.settings.height = std::clamp(settings.height, 1, 16384);
    v.parameters[kViewDrawsObjects] = 1;
    v.editorCamera = CreateObjectNode(Ocamera);
    // Even a view without pixels gets an editor camera, placed at (0, 0, -1000) and looking at the
    // origin.
    LookAt(Vector(0, 0, -1000), Vector());
    // Without pixels, Ready stays false and no error is set.
    if (!settings.pixels) return;
    DrawState& d = Drawing(host.State());
    if (!d.context.Open(&v.error)) return;
    d.context.MakeCurrent();
    // A single vertex array is made once and shared by all views.
    if (!d.vertexArray) glGenVertexArrays(1, &d.vertexArray);
    // This asks for 8 bytes per pixel, for colour and depth, plus kGlStepRoom. For example,
    // 800×600 asks for 3,840,000 bytes plus 16 MiB.
    if (!GlRoomFor(std::size_t{8} * static_cast<std::size_t>(v.settings.width) *
                       static_cast<std::size_t>(v.settings.height) +
                   kGlStepRoom)) {
        v.error = "not enough memory for the view's framebuffer";
        return;
    }
    if (!MakeFramebuffer(v)) {
        v.error = "the view's framebuffer is incomplete";
        return;
    }
    // Only a complete view is registered with the caches and cleared to its background.
    v.gl = true;
    d.views.push_back(&v);
    Clear();
}

Viewport::~Viewport() {
    View& v = *view_;
    if (v.gl) {
        DrawState& d = Drawing(host_.State());
        // The caches are released first, while their GL objects still exist in the context.
        ReleaseViewCaches(d, v);
        glDeleteFramebuffers(1, &v.framebuffer);
        glDeleteRenderbuffers(1, &v.colour);
        glDeleteRenderbuffers(1, &v.depth);
        d.views.erase(std::remove(d.views.begin(), d.views.end(), &v), d.views.end());
    }
    if (v.editorCamera) Destroy(v.editorCamera);
}

bool Viewport::Ready() const {
    return view_->gl;
}
const std::string& Viewport::Error() const {
    return view_->error;
}
BaseDraw* Viewport::Handle() const {
    return reinterpret_cast<BaseDraw*>(view_.get());
}
int Viewport::Width() const {
    return view_->settings.width;
}
int Viewport::Height() const {
    return view_->settings.height;
}
void Viewport::SetParameter(Int32 id, Int32 value) {
    view_->parameters[id] = value;
}
BaseObject* Viewport::EditorCamera() const {
    return AsHandle<BaseObject>(view_->editorCamera);
}
void Viewport::SetSceneCamera(BaseObject* camera) {
    view_->sceneCamera = camera ? AsNode(camera)->serial : 0;
}

void Viewport::LookAt(const Vector& eye, const Vector& target) {
    if (!view_->editorCamera) return;
    Vector forward = Normalise(target - eye);
    Vector up(0, 1, 0);
    // When looking along the world Y axis, the cross product would be zero, so Z serves as up
    // instead.
    if (Len(Cross(up, forward)) < 1e-9) up = Vector(0, 0, 1);
    Vector right = Normalise(Cross(up, forward));
    Matrix m;
    m.off = eye;
    m.v1 = right;
    // Up is recomputed from forward and right, so the camera's three axes are perpendicular.
    m.v2 = Cross(forward, right);
    m.v3 = forward;
    view_->editorCamera->mg = m;
}

void Viewport::Frame(const Vector& centre, Float radius) {
    const ViewSettings& s = view_->settings;
    Float horizontal = s.fieldOfView * 0.5;
    // The smaller half-angle decides, so the sphere fits both ways. Distance = radius / sin(half);
    // at 90 degrees on a square view, radius 100 gives about 141.4.
    Float vertical = std::atan(std::tan(horizontal) * s.height / s.width);
    Float half = std::min(horizontal, vertical);
    // A non-positive radius is treated as 1.
    Float distance = (radius > 0.0 ? radius : 1.0) / std::sin(half);
    // The camera looks from above and in front, along the normalised vector (0, 0.7, -1).
    Vector direction = Normalise(Vector(0.0, 0.7, -1.0));
    LookAt(centre + direction * distance, centre);
}

bool Viewport::ObjectBounds(BaseDocument* doc, Vector* min, Vector* max) const {
    SceneBox all;
    for (BaseObject* op : host_.Objects(doc)) {
        Node* n = AsNode(op);
        if (!n->plugin || n->kind != NodeKind::Object) continue;
        Vector centre, half;
        static_cast<ObjectData*>(n->plugin)->GetDimension(op, &centre, &half);
        // Boxes with zero half-size add nothing. The 8 corners of every other box pass through its
        // global matrix, so the bounds enclose rotated boxes too.
        if (half == Vector()) continue;
        for (int corner = 0; corner < 8; ++corner) {
            Vector local(centre.x + (corner & 1 ? half.x : -half.x),
                         centre.y + (corner & 2 ? half.y : -half.y),
                         centre.z + (corner & 4 ? half.z : -half.z));
            all.Extend(n->mg * local);
        }
    }
    // Returns false when no object contributed, leaving min and max unchanged.
    if (!all.valid) return false;
    *min = all.min;
    *max = all.max;
    return true;
}

void Viewport::Clear() {
    if (!view_->gl) return;
    const ViewSettings& s = view_->settings;
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
    glViewport(0, 0, s.width, s.height);
    // Background bytes are scaled to 0..1. The clear bypasses the sRGB curve, so it writes them
    // unchanged.
    glClearColor(s.background[0] / 255.0f, s.background[1] / 255.0f, s.background[2] / 255.0f,
                 s.background[3] / 255.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

Int32 Viewport::DrawObject(BaseObject* op, Int32 pass) {
    Node* n = op ? AsNode(op) : nullptr;
    if (!n || !n->plugin) return 0;
    // The draw help carries the node's document and global matrix for HelpDocument and HelpMatrix.
    DrawHelp help{n->doc, n->mg};
    return static_cast<ObjectData*>(n->plugin)->Draw(op, pass, Handle(),
                                                     reinterpret_cast<BaseDrawHelp*>(&help));
}

void Viewport::DrawDocument(BaseDocument* doc) {
    Clear();
    // Every object is drawn in pass 0, and their results are ignored.
    for (BaseObject* op : host_.Objects(doc)) DrawObject(op, 0);
}

void Viewport::Finish() const {
    if (view_->gl) glFinish();
}

std::vector<std::uint8_t> Viewport::Pixels() const {
    const ViewSettings& s = view_->settings;
    size_t row = static_cast<size_t>(s.width) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<size_t>(s.height));
    // Without GL, this returns a zero-filled buffer of the full size.
    if (!view_->gl) return pixels;
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(pixels.size());
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL rows start at the bottom, so row y of the result is row height - 1 - y of the readback.
    for (int y = 0; y < s.height; ++y)
        std::copy_n(bottomUp.data() + row * static_cast<size_t>(s.height - 1 - y), row,
                    pixels.data() + row * static_cast<size_t>(y));
    return pixels;
}

bool Viewport::Project(const Vector& world, Float* x, Float* y) const {
    float m[16];
    ClipFromObject(*view_, Matrix(), m);
    Float c[4];
    for (int r = 0; r < 4; ++r)
        c[r] = m[r] * world.x + m[4 + r] * world.y + m[8 + r] * world.z + m[12 + r];
    // Points at or behind the camera plane (w <= 0) give false. Pixel y grows downward, matching
    // Pixels; clip (0, 0) maps to the centre.
    if (c[3] <= 0.0) return false;
    *x = (c[0] / c[3] * 0.5 + 0.5) * view_->settings.width;
    *y = (0.5 - c[1] / c[3] * 0.5) * view_->settings.height;
    return true;
}

bool Viewport::ProgramPointSizeOn() const {
    return view_->gl && glIsEnabled(GL_PROGRAM_POINT_SIZE);
}
Float Viewport::PointSize() const {
    return view_->pointSize;
}
const ViewCounters& Viewport::Counters() const {
    return view_->counters;
}

const ProgramRecord* Viewport::Program(BaseObject* op) const {
    // Returns the record of the first factory tagged with this object that the map walk reaches.
    for (const auto& [key, factory] : view_->programs)
        if (factory->node == AsNode(op)) return &factory->record;
    return nullptr;
}

void Viewport::RefuseVertexBuffers(bool refuse) {
    // GetBuffer reads this flag, just as GetFactory and AllocSub read the two below.
    view_->refuseBuffers = refuse;
}
void Viewport::RefuseProgramFactories(bool refuse) {
    view_->refuseFactories = refuse;
}
void Viewport::RefuseSubBuffers(bool refuse) {
    view_->refuseSubBuffers = refuse;
}
void Viewport::AddBrokenLine(const std::string& line) {
    // Each line goes at the end of _pointBody in every vertex shader this view compiles
    // afterwards.
    view_->brokenLines.push_back(line);
}

void SetDocumentTime(BaseDocument* doc, std::int64_t numerator, std::int64_t denominator) {
    if (!doc) return;
    AsDocument(doc)->timeNumerator = numerator;
    AsDocument(doc)->timeDenominator = denominator;
}

}  // namespace headless
