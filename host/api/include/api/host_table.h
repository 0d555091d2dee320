// SPDX-License-Identifier: MIT
#pragma once
// The function table the host hands to a module at set-up. Every call the module makes
// into the host goes through it; handles are opaque pointers to host objects, which the
// SDK presents as the classes of sdk/*.h. Texts cross as zero-terminated 8-bit text.

#include "draw_api.h"
#include "host_types.h"
#include "libraries.h"
#include "pixel_records.h"
#include "plugin_records.h"
#include "ray_records.h"
#include "render_records.h"

class BaseContainer;
class GeListNode;
class BaseDocument;
class BaseObject;
class BaseTag;
class RenderData;
class BaseVideoPost;
class BaseSceneHook;
class HyperFile;
class Description;
class BaseBitmap;
class BrowseFiles;
class NodeData;
class BaseDraw;
class AliasTrans;
class AtomArray;
class SplineLengthData;
class BaseShader;
class HierarchyHelp;
class BaseThread;

constexpr Int32 kHostApiVersion = 14000;

// One typed value of a container or parameter.
struct HostValue {
    ValueType type = ValueType::None;
    Int32 i = 0;
    Float f = 0.0;
    Vector v;
    const char* s = nullptr;  // String: borrowed, valid until the owner changes
    GeListNode* link = nullptr;
    Int32 customType = 0;    // CustomData: the custom data type
    void* custom = nullptr;  // CustomData: borrowed from the owner (a container copies it)
};

// Kinds of scalar values of the scene-file stream.
enum class StreamKind : Int32 {
    Int32 = 1,    // Int32
    Word = 2,     // UInt16
    Real = 3,     // 64-bit real
    LReal = 4,    // 64-bit real through the double-precision operation
    Vector = 5,   // 3 x 64-bit
    LVector = 6,  // 3 x 64-bit, double-precision operation
    LMatrix = 7,  // 12 x 64-bit, offset first
};

struct HostMemoryApi {
    void* (*alloc)(Int64 bytes, Bool clear, const char* file, Int32 line);  // null on refusal
    void* (*realloc)(void* p, Int64 bytes, const char* file, Int32 line);   // null: p untouched
    void (*release)(void* p);                                               // accepts null
};

struct HostContainerApi {
    BaseContainer* (*create)();
    void (*destroy)(BaseContainer* bc);
    void (*copyFrom)(BaseContainer* dst, const BaseContainer* src);
    Bool (*get)(const BaseContainer* bc, Int32 id, HostValue* out);  // false when absent
    void (*set)(BaseContainer* bc, Int32 id, const HostValue* value);
    BaseContainer* (*subContainer)(BaseContainer* bc, Int32 id);  // null when absent
    void (*setSubContainer)(BaseContainer* bc, Int32 id, const BaseContainer* src);
    Bool (*remove)(BaseContainer* bc, Int32 id);
};

struct HostTextApi {
    // Real to text: digitsBefore -1 chooses automatically, digitsAfter -1 the default.
    Int32 (*fromReal)(Float v, Int32 digitsBefore, Int32 digitsAfter, Bool exponent, char fill,
                      char* out, Int32 capacity);
    Float (*toReal)(const char* text, Bool* error);
    Int32 (*toInt32)(const char* text, Bool* error);
};

struct HostNodeApi {
    Int32 (*type)(const GeListNode* n);
    Bool (*isInstanceOf)(const GeListNode* n, Int32 type);
    NodeData* (*nodeData)(GeListNode* n);
    BaseContainer* (*container)(GeListNode* n);  // null for nodes without one
    BaseDocument* (*document)(GeListNode* n);
    GeListNode* (*up)(GeListNode* n);
    GeListNode* (*down)(GeListNode* n);
    GeListNode* (*next)(GeListNode* n);
    GeListNode* (*pred)(GeListNode* n);
    void (*insertUnder)(GeListNode* n, GeListNode* parent, Bool last);
    void (*remove)(GeListNode* n);
    Bool (*message)(GeListNode* n, Int32 id, void* data);
    const char* (*name)(const GeListNode* n);
    void (*setName)(GeListNode* n, const char* name);
    Bool (*setParameter)(GeListNode* n, const DescID* id, const HostValue* value, Int32 flags);
    GeListNode* (*clone)(GeListNode* n, Int32 flags);  // a free node, or null
    void (*free)(GeListNode* n);                       // removes it first
    // objects and tags
    BaseObject* (*allocObject)(Int32 type);
    void (*matrix)(const GeListNode* n, Matrix* out);
    void (*setMatrix)(GeListNode* n, const Matrix* m);
    BaseTag* (*firstTag)(BaseObject* op);
    BaseTag* (*tag)(BaseObject* op, Int32 type);
    BaseTag* (*makeTag)(BaseObject* op, Int32 type);
    void (*setEditorMode)(BaseObject* op, Int32 kind, Int32 mode);
};

struct HostDocumentApi {
    BaseDocument* (*active)();
    BaseObject* (*firstObject)(BaseDocument* doc);
    void (*insertObject)(BaseDocument* doc, BaseObject* op, BaseObject* parent);
    Bool (*startUndo)(BaseDocument* doc);
    Bool (*addUndo)(BaseDocument* doc, Int32 type, GeListNode* n, Int32 last);
    Bool (*endUndo)(BaseDocument* doc);
    void (*multiMessage)(BaseDocument* doc, Int32 route, Int32 id, void* data);
    RenderData* (*activeRenderData)(BaseDocument* doc);
    BaseVideoPost* (*firstVideoPost)(RenderData* rd);
    void (*insertVideoPostLast)(RenderData* rd, BaseVideoPost* vp);
    BaseVideoPost* (*allocVideoPost)(Int32 type);
    BaseSceneHook* (*findSceneHook)(BaseDocument* doc, Int32 id);
};

struct HostStreamApi {
    Bool (*write)(HyperFile* hf, StreamKind kind, const void* value);
    Bool (*read)(HyperFile* hf, StreamKind kind, void* value);
    Bool (*writeArray)(HyperFile* hf, const void* data, Int32 typeCode, Int32 elementSize,
                       Int64 count);
    // Fails unless the stored type code, element size and count are the ones asked for.
    Bool (*readArray)(HyperFile* hf, void* data, Int32 typeCode, Int32 elementSize, Int64 count);
    Int64 (*remaining)(const HyperFile* hf);  // bytes a reader may still take
    BaseDocument* (*document)(const HyperFile* hf);
};

struct HostFeedbackApi {
    void (*print)(const char* line);
    void (*statusText)(const char* text);
    void (*statusBar)(Int32 percent);
    void (*statusSpin)();
    void (*statusClear)();
    void (*messageDialog)(const char* text);
    Bool (*questionDialog)(const char* text);
    // flags 0 load, 1 save, 2 folder. The answer is host memory the caller releases.
    char* (*fileSelect)(Int32 type, Int32 flags, const char* title, const char* forceSuffix);
    BrowseFiles* (*browseAlloc)();
    void (*browseFree)(BrowseFiles* bf);
    void (*browseInit)(BrowseFiles* bf, const char* folder, Int32 flags);
    Bool (*browseNext)(BrowseFiles* bf);
    Bool (*browseIsFolder)(const BrowseFiles* bf);
    const char* (*browseName)(const BrowseFiles* bf);
};

struct HostPluginApi {
    Bool (*registerPlugin)(const PluginRegistration* reg);
    Bool (*initResource)(const char* resourceFolder);
    const char* (*resourceString)(Int32 id);  // null when absent
    Bool (*loadDescription)(Description* desc, Int32 nodeType, const char* name);
    BaseContainer* (*descriptionParameter)(Description* desc, const DescID* id);
    BaseBitmap* (*bitmapAlloc)();
    Bool (*bitmapLoad)(BaseBitmap* bmp, const char* path);
    void (*bitmapFree)(BaseBitmap* bmp);
    void (*freeResource)();
    BaseContainer* (*worldPreferences)();  // the host's world preferences container
    void (*callCommand)(Int32 id, Int32 subId);
    void (*eventAdd)();
};

struct HostDrawApi {
    void (*drawHandle)(BaseDraw* bd, const Vector* position, Int32 kind, Int32 flags);
};

struct HostRenderApi {
    void (*transformColor)(const Vector* in, Int32 mode, Vector* out);
};

struct HostPrefsApi {
    // The preference-value initialisation of a page. With a description, value becomes the
    // default of parameter paramId there; without one, value is written under entry of bc
    // only when nothing of its type is stored there.
    void (*initValue)(BaseContainer* bc, Int32 entry, const HostValue* value, Description* desc,
                      Int32 paramId);
    // Called after writing a world preference: the host keeps the preferences.
    void (*written)();
};

// The render side a video post reaches during its stage calls.
struct HostRenderStageApi {
    Bool (*testBreak)(BaseThread* bt);  // true when the user asked the render to stop
    // A render's record by number (0: its RenderParameters), or null.
    void* (*volumeRecord)(VolumeData* vd, Int32 which);
    void (*initRenderRecord)(InitRenderRecord* rec);  // fills the host's defaults
    BaseObject* (*renderCamera)(BaseDocument* doc);   // the render view's scene camera, or null
};

// Custom data values of the libraries (gradients, spline curves).
struct HostCustomDataApi {
    void* (*alloc)(Int32 type);  // a new value, or null when its library is missing
    void (*free)(Int32 type, void* data);
};

// Copies that keep their links among themselves, and shaders' render preparation.
struct HostCloneApi {
    AliasTrans* (*aliasAlloc)();
    void (*aliasFree)(AliasTrans* at);
    GeListNode* (*cloneWith)(GeListNode* n, Int32 flags, AliasTrans* at);  // a free copy, or null
    void (*aliasTranslate)(AliasTrans* at);  // links to the originals now name their copies
    Int32 (*shaderInitRender)(BaseShader* sh, const InitRenderRecord* rec);  // 0 = ready
    void (*shaderFreeRender)(BaseShader* sh);
};

// A modelling command's record. The result array belongs to the record; the objects in it
// are free objects that whoever takes them frees.
struct ModelingCommandRecord {
    BaseDocument* doc = nullptr;
    BaseObject* op = nullptr;
    BaseContainer* settings = nullptr;
    Int32 mode = 0;
    Int32 flags = 0;
    AtomArray* result = nullptr;
};

enum : Int32 { MCOMMAND_CURRENTSTATETOOBJECT = 245 };

// Object arrays, modelling commands and the deformed copies of objects.
struct HostModelingApi {
    AtomArray* (*arrayAlloc)();
    void (*arrayFree)(AtomArray* a);
    Bool (*arrayAppend)(AtomArray* a, GeListNode* n);
    Int32 (*arrayCount)(const AtomArray* a);
    GeListNode* (*arrayGet)(const AtomArray* a, Int32 index);
    Bool (*command)(Int32 id, ModelingCommandRecord* rec);
    BaseObject* (*deformCache)(BaseObject* op);  // the deformed copy, or null
    // The spline length measurer: lengths along one segment and the spline parameter at a
    // fraction of its length.
    SplineLengthData* (*lengthAlloc)();
    void (*lengthFree)(SplineLengthData* sld);
    Bool (*lengthInit)(SplineLengthData* sld, BaseObject* spline, Int32 segment);
    Float (*length)(SplineLengthData* sld);
    Float (*uniformToNatural)(SplineLengthData* sld, Float fraction);
    // The spline's point (object space) at a parameter 0 to 1 within a segment.
    Vector (*splinePoint)(BaseObject* spline, Float t, Int32 segment);
};

// Point objects and variable tags (points 5600, segments 5672, vertex maps 5682, ...).
struct HostGeometryApi {
    BaseObject* (*allocPolygon)(Int32 pointCount, Int32 polygonCount);  // null on refusal
    BaseObject* (*allocSpline)(Int32 pointCount, Int32 splineType);     // null on refusal
    Int32 (*splineType)(BaseObject* op);
    // A variable tag of count entries inserted after pred (first when pred is null); null
    // when the type has no fixed entry size or the host refuses the memory.
    BaseTag* (*makeVariableTag)(BaseObject* op, Int32 type, Int32 count, BaseTag* pred);
    void* (*tagData)(BaseTag* tag);  // the entries, writable; null for an empty or plain tag
    Int32 (*tagCount)(BaseTag* tag);
};

// The host's evaluation of generators.
struct HostGeneratorApi {
    Bool (*isDirty)(BaseObject* op, Int32 flags);             // changed since its cache was built
    Bool (*checkCache)(BaseObject* op, HierarchyHelp* hh);    // true: the cache must be rebuilt
    BaseObject* (*cache)(BaseObject* op, HierarchyHelp* hh);  // the current cache, or null
    BaseDocument* (*hhDocument)(HierarchyHelp* hh);
    BaseThread* (*hhThread)(HierarchyHelp* hh);
    // Copies src's tags onto dst; the flags choose visible, variable and hierarchical tags.
    Bool (*copyTags)(BaseObject* src, BaseObject* dst, Int32 visible, Int32 variable,
                     Int32 hierarchical, void* aliasTable);
    // Runs the execution operation of a built-in object's own plug-in.
    void (*execute)(BaseObject* op, BaseDocument* doc, BaseThread* bt, Int32 priority, Int32 flags);
};

// The host's libraries by id.
struct HostLibraryApi {
    // A library's function table and its size in bytes; null (and 0 bytes) when the host
    // has no library of that id.
    const void* (*find)(Int32 id, Int64* bytes);
};

// The ray work a video post's volumetric and shadow calls reach, on a render thread.
struct HostRayApi {
    Int32 (*threadIndex)(VolumeData* vd);     // the render thread's index; -1 on the stage thread
    Int32 (*threadCount)(VolumeData* vd);     // render threads of the render
    VolumeRay* (*volumeRay)(VolumeData* vd);  // the ray being shaded
    // The light falling on a point; shadow calls may run inside it, on the calling thread.
    void (*illuminate)(VolumeData* vd, const IlluminationRecord* rec, Vector* light1,
                       Vector* light2);
};

// Threads: ids, a lock word, and core messages delivered on the host's main thread.
struct HostThreadApi {
    Int32 (*currentId)();       // the calling thread's id; never -1
    void (*lock)(Int32* word);  // waits until the word is free, then takes it
    void (*unlock)(Int32* word);
    // Queues core message id for every message plug-in; the host's main thread delivers it
    // at its next round of events. Callable from any thread.
    void (*mainThreadEvent)(Int32 id);
};

// A running render as its video posts see it.
struct HostRenderContextApi {
    void* (*record)(Render* render, Int32 which);  // RENDERRECORD_*, or null
    // The eye ray through screen point (x, y), in pixels; false when the render has no camera.
    Bool (*ray)(Render* render, Float x, Float y, HostRay* out);
    const PixelHit* (*surfaceHit)(VolumeData* vd);  // null outside the per-pixel call
};

struct HostTable {
    Int32 apiVersion;
    HostMemoryApi memory;
    HostContainerApi container;
    HostTextApi text;
    HostNodeApi node;
    HostDocumentApi document;
    HostStreamApi stream;
    HostFeedbackApi feedback;
    HostPluginApi plugin;
    HostDrawApi draw;
    HostRenderApi render;
    HostPrefsApi prefs;
    HostViewApi view;
    HostGlBufferApi glBuffer;
    HostGlProgramApi glProgram;
    HostLibraryApi library;
    HostRenderStageApi renderStage;
    HostCustomDataApi customData;
    HostCloneApi clone;
    HostModelingApi modeling;
    HostGeometryApi geometry;
    HostGeneratorApi generator;
    HostRayApi rays;
    HostThreadApi thread;
    HostRenderContextApi renderContext;
};

// The host's actions on the module's single entry c4d_main(action, p1, p2, p3).
enum : Int32 {
    C4DPL_INIT_SYS = 1,  // p1: const HostTable*, p2: the module's folder (const char*)
    C4DPL_INIT = 2,      // start: register plug-ins
    C4DPL_MESSAGE = 3,   // p1: message id (intptr_t), p2: data
    C4DPL_END = 4,
};
using ModuleEntry = Int32 (*)(Int32 action, void* p1, void* p2, void* p3);
