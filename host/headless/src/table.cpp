// SPDX-License-Identifier: MIT
// The host's side of the function table: each entry unwraps the module's handle and acts on
// the current host's state.

#include <algorithm>
#include <cstring>

#include "conversions.h"
#include "feedback.h"
#include "generator.h"
#include "geometry.h"
#include "host_state.h"
#include "libraries/custom_data.h"
#include "memory/memory.h"
#include "render/ray_work.h"
#include "render/render_commands.h"
#include "render/render_job.h"
#include "sdk/plugins.h"
#include "stream.h"
#include "threads.h"

namespace headless {
namespace {

Container* AsContainer(BaseContainer* bc) {
    return reinterpret_cast<Container*>(bc);
}
const Container* AsContainer(const BaseContainer* bc) {
    return reinterpret_cast<const Container*>(bc);
}
BaseContainer* AsBc(Container* c) {
    return reinterpret_cast<BaseContainer*>(c);
}

// ---- containers

BaseContainer* ContainerCreate() {
    return AsBc(new Container);
}
void ContainerDestroy(BaseContainer* bc) {
    delete AsContainer(bc);
}
void ContainerCopy(BaseContainer* dst, const BaseContainer* src) {
    if (dst && src && dst != src) *AsContainer(dst) = *AsContainer(src);
}

Bool ContainerGet(const BaseContainer* bc, Int32 id, HostValue* out) {
    const ContainerValue* v = bc ? AsContainer(bc)->Find(id) : nullptr;
    if (!v) return false;
    *out = HostValue{};
    out->type = v->type;
    out->i = v->i;
    out->f = v->f;
    out->v = v->v;
    out->s = v->s.c_str();
    out->link = v->type == ValueType::Link ? AsHandle(FindNode(v->link)) : nullptr;
    out->customType = v->custom ? v->custom->Type() : 0;
    out->custom = v->custom.get();
    return true;
}

ContainerValue FromHost(const HostValue& h) {
    ContainerValue v;
    v.type = h.type;
    switch (h.type) {
        case ValueType::Int32:
            v.i = h.i;
            break;
        case ValueType::Bool:
            v.i = h.i ? 1 : 0;
            break;
        case ValueType::Float:
            v.f = h.f;
            break;
        case ValueType::Vector:
            v.v = h.v;
            break;
        case ValueType::String:
            v.s = h.s ? h.s : "";
            break;
        case ValueType::Link:
            v.link = h.link ? AsNode(h.link)->serial : 0;
            break;
        case ValueType::CustomData:
            if (h.custom && AsCustom(h.custom)->Type() == h.customType)
                v.custom = AsCustom(h.custom)->Clone();
            else
                v.type = ValueType::None;
            break;
        default:
            v.type = ValueType::None;
            break;
    }
    return v;
}

void ContainerSet(BaseContainer* bc, Int32 id, const HostValue* value) {
    if (!bc || !value) return;
    ContainerValue v = FromHost(*value);
    if (v.type != ValueType::None) AsContainer(bc)->Set(id, std::move(v));
}

BaseContainer* ContainerSub(BaseContainer* bc, Int32 id) {
    ContainerValue* v = bc ? AsContainer(bc)->Find(id) : nullptr;
    return v && v->type == ValueType::Container ? AsBc(v->sub.get()) : nullptr;
}

void ContainerSetSub(BaseContainer* bc, Int32 id, const BaseContainer* src) {
    if (!bc || !src) return;
    ContainerValue v;
    v.type = ValueType::Container;
    v.sub = std::make_unique<Container>(*AsContainer(src));
    AsContainer(bc)->Set(id, std::move(v));
}

Bool ContainerRemove(BaseContainer* bc, Int32 id) {
    return bc && AsContainer(bc)->Remove(id);
}

// ---- nodes

Int32 NodeType(const GeListNode* n) {
    return n ? AsNode(n)->type : 0;
}

Bool NodeIsInstanceOf(const GeListNode* n, Int32 type) {
    if (!n) return false;
    const Node* node = AsNode(n);
    if (node->type == type) return true;
    return type == Obase && node->kind == NodeKind::Object;
}

NodeData* NodeDataOf(GeListNode* n) {
    return n ? AsNode(n)->plugin : nullptr;
}
BaseContainer* NodeContainer(GeListNode* n) {
    return n ? AsBc(&AsNode(n)->data) : nullptr;
}
BaseDocument* NodeDocument(GeListNode* n) {
    return n && AsNode(n)->doc ? reinterpret_cast<BaseDocument*>(AsNode(n)->doc) : nullptr;
}
GeListNode* NodeUp(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->owner) : nullptr;
}
GeListNode* NodeDown(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->children.first) : nullptr;
}
GeListNode* NodeNext(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->next) : nullptr;
}
GeListNode* NodePred(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->pred) : nullptr;
}

void NodeInsertUnder(GeListNode* n, GeListNode* parent, Bool last) {
    if (!n || !parent || n == parent) return;
    Node* p = AsNode(parent);
    for (Node* up = p; up; up = up->owner)
        if (up == AsNode(n)) return;  // never under its own subtree
    Link(AsNode(n), &p->children, p, p->doc, last);
}

void NodeRemove(GeListNode* n) {
    if (n) Unlink(AsNode(n));
}

Bool NodeMessage(GeListNode* n, Int32 id, void* data) {
    return n && SendNodeMessage(AsNode(n), id, data);
}
const char* NodeName(const GeListNode* n) {
    return n ? AsNode(n)->name.c_str() : "";
}
void NodeSetName(GeListNode* n, const char* name) {
    if (n) AsNode(n)->name = name ? name : "";
}

// Writes the parameter, then tells the node which parameter changed, as the host's
// attribute manager does after every change.
Bool NodeSetParameter(GeListNode* n, const DescID* id, const HostValue* value, Int32) {
    if (!n || !id || !value || id->depth < 1) return false;
    ContainerValue v = FromHost(*value);
    if (v.type == ValueType::None) return false;
    // A preference page keeps its values itself.
    if (!WritePageParameter(AsNode(n), id, value)) {
        AsNode(n)->data.Set(id->level[0].id, std::move(v));
        TouchData(AsNode(n));
    }
    Current().changePending = true;
    DescriptionCheckUpdate du;
    du.descid = id;
    du.doc = NodeDocument(n);
    SendNodeMessage(AsNode(n), MSG_DESCRIPTION_CHECKUPDATE, &du);
    return true;
}

Node* CloneTree(const Node* src, Int32 flags);

Node* CloneOne(const Node* src, Int32 flags) {
    Node* dst =
        src->plugin ? CreatePluginNode(src->kind, src->type) : new Node(src->kind, src->type);
    if (!dst) return nullptr;
    dst->name = src->name;
    dst->data = src->data;
    dst->mg = src->mg;
    dst->editorMode = src->editorMode;
    if (src->content && !(dst->content = src->content->Copy())) {
        Destroy(dst);
        return nullptr;
    }
    if (src->plugin && !src->plugin->CopyTo(dst->plugin, AsHandle(const_cast<Node*>(src)),
                                            AsHandle(dst), flags, nullptr)) {
        Destroy(dst);
        return nullptr;
    }
    return dst;
}

Node* CloneTree(const Node* src, Int32 flags) {
    Node* dst = CloneOne(src, flags);
    if (!dst) return nullptr;
    for (const Node* t = src->tags.first; t; t = t->next) {
        Node* tag = CloneOne(t, flags);
        if (!tag) return Destroy(dst), nullptr;
        Link(tag, &dst->tags, dst, nullptr, true);
    }
    for (const Node* c = src->children.first; c; c = c->next) {
        Node* child = CloneTree(c, flags);
        if (!child) return Destroy(dst), nullptr;
        Link(child, &dst->children, dst, nullptr, true);
    }
    return dst;
}

GeListNode* NodeClone(GeListNode* n, Int32 flags) {
    if (!n || AsNode(n)->kind == NodeKind::Document) return nullptr;
    return AsHandle(CloneTree(AsNode(n), flags));
}

void NodeFree(GeListNode* n) {
    if (n && AsNode(n)->kind != NodeKind::Document) Destroy(AsNode(n));
}

BaseObject* AllocObject(Int32 type) {
    return AsHandle<BaseObject>(CreateObjectNode(type));
}

void NodeMatrix(const GeListNode* n, Matrix* out) {
    *out = n ? AsNode(n)->mg : Matrix{};
}
void NodeSetMatrix(GeListNode* n, const Matrix* m) {
    if (n && m) {
        AsNode(n)->mg = *m;
        TouchMatrix(AsNode(n));
    }
}

BaseTag* FirstTag(BaseObject* op) {
    return op ? AsHandle<BaseTag>(AsNode(op)->tags.first) : nullptr;
}

BaseTag* TagOfType(BaseObject* op, Int32 type) {
    for (Node* t = op ? AsNode(op)->tags.first : nullptr; t; t = t->next)
        if (t->type == type) return AsHandle<BaseTag>(t);
    return nullptr;
}

BaseTag* MakeTag(BaseObject* op, Int32 type) {
    if (!op) return nullptr;
    Node* tag = new Node(NodeKind::Tag, type);
    Link(tag, &AsNode(op)->tags, AsNode(op), AsNode(op)->doc, true);
    return AsHandle<BaseTag>(tag);
}

void SetEditorMode(BaseObject* op, Int32 kind, Int32 mode) {
    if (op && kind == 0) AsNode(op)->editorMode = mode;
}

// ---- documents

BaseDocument* ActiveDoc() {
    return reinterpret_cast<BaseDocument*>(Current().active);
}

BaseObject* FirstObject(BaseDocument* doc) {
    return doc ? AsHandle<BaseObject>(AsDocument(doc)->objects.first) : nullptr;
}

void InsertObject(BaseDocument* doc, BaseObject* op, BaseObject* parent) {
    if (!doc || !op) return;
    if (parent)
        NodeInsertUnder(op, parent, true);
    else
        Link(AsNode(op), &AsDocument(doc)->objects, nullptr, AsDocument(doc), true);
}

Bool StartUndo(BaseDocument* doc) {
    HostState& s = Current();
    if (!doc || s.failStartUndo || AsDocument(doc)->undoOpen) return false;
    AsDocument(doc)->undo.emplace_back();
    AsDocument(doc)->undoOpen = true;
    return true;
}

Bool AddUndo(BaseDocument* doc, Int32 type, GeListNode* n, Int32) {
    if (!doc || !n || Current().failAddUndo || !AsDocument(doc)->undoOpen) return false;
    const Node* node = AsNode(n);
    AsDocument(doc)->undo.back().steps.push_back({type, node->serial, node->type, node->name});
    return true;
}

Bool EndUndo(BaseDocument* doc) {
    if (!doc || !AsDocument(doc)->undoOpen) return false;
    AsDocument(doc)->undo.back().closed = true;
    AsDocument(doc)->undoOpen = false;
    return true;
}

void SendToTree(Node* n, Int32 id, void* data) {
    for (; n; n = n->next) {
        SendNodeMessage(n, id, data);
        for (Node* t = n->tags.first; t; t = t->next) SendNodeMessage(t, id, data);
        SendToTree(n->children.first, id, data);
    }
}

void MultiMessage(BaseDocument* doc, Int32, Int32 id, void* data) {
    if (!doc) return;
    Document* d = AsDocument(doc);
    SendToTree(d->objects.first, id, data);
    SendToTree(d->renderData.first, id, data);
    for (Node* h : d->hooks) SendNodeMessage(h, id, data);
}

RenderData* ActiveRenderData(BaseDocument* doc) {
    return doc ? AsHandle<RenderData>(AsDocument(doc)->activeRenderData) : nullptr;
}

BaseVideoPost* FirstVideoPost(RenderData* rd) {
    return rd ? AsHandle<BaseVideoPost>(AsNode(rd)->children.first) : nullptr;
}

void InsertVideoPostLast(RenderData* rd, BaseVideoPost* vp) {
    if (rd && vp) Link(AsNode(vp), &AsNode(rd)->children, AsNode(rd), AsNode(rd)->doc, true);
}

BaseVideoPost* AllocVideoPost(Int32 type) {
    return AsHandle<BaseVideoPost>(CreatePluginNode(NodeKind::VideoPost, type));
}

BaseSceneHook* FindSceneHook(BaseDocument* doc, Int32 id) {
    if (!doc) return nullptr;
    for (Node* h : AsDocument(doc)->hooks)
        if (h->type == id) return AsHandle<BaseSceneHook>(h);
    return nullptr;
}

// ---- stream

Bool StreamWrite(HyperFile* hf, StreamKind kind, const void* v) {
    return hf && AsStream(hf)->Write(kind, v);
}
Bool StreamRead(HyperFile* hf, StreamKind kind, void* v) {
    return hf && AsStream(hf)->Read(kind, v);
}
Bool StreamWriteArray(HyperFile* hf, const void* d, Int32 code, Int32 size, Int64 count) {
    return hf && AsStream(hf)->WriteArray(d, code, size, count);
}
Bool StreamReadArray(HyperFile* hf, void* d, Int32 code, Int32 size, Int64 count) {
    return hf && AsStream(hf)->ReadArray(d, code, size, count);
}
Int64 StreamRemaining(const HyperFile* hf) {
    return hf ? AsStream(hf)->Remaining() : 0;
}
BaseDocument* StreamDocument(const HyperFile* hf) {
    return hf ? AsStream(hf)->Document() : nullptr;
}

// ---- feedback

FolderListing* AsListing(BrowseFiles* b) {
    return reinterpret_cast<FolderListing*>(b);
}
const FolderListing* AsListing(const BrowseFiles* b) {
    return reinterpret_cast<const FolderListing*>(b);
}

// ---- plug-ins and resources

Bool RegisterPlugin(const PluginRegistration* r) {
    return r && Current().registry.Register(*r);
}

Bool InitResource(const char* folder) {
    std::string error;
    if (Current().registry.LoadResources(folder ? folder : "", &error)) return true;
    Print(Current().feedback, error.c_str());
    return false;
}

Bool LoadDescription(Description* desc, Int32 nodeType, const char* name) {
    if (!desc) return false;
    HostState& s = Current();
    std::string resource;
    if (name) {
        resource = name;
    } else if (const RegisteredPlugin* p = s.registry.Find(nodeType); p && p->hasDescription) {
        resource = p->description;
    }
    const DescriptionResource* r = s.registry.Description(resource);
    if (!r) return false;
    auto* d = reinterpret_cast<DescriptionImpl*>(desc);
    d->params = r->params;
    d->loaded = true;
    return true;
}

BaseContainer* DescriptionParameter(Description* desc, const DescID* id) {
    if (!desc || !id || id->depth < 1) return nullptr;
    for (DescriptionParam& p : reinterpret_cast<DescriptionImpl*>(desc)->params)
        if (p.id == id->level[0].id) return AsBc(&p.settings);
    return nullptr;
}

struct Bitmap {
    bool loaded = false;
};

BaseBitmap* BitmapAlloc() {
    return reinterpret_cast<BaseBitmap*>(new Bitmap);
}
void BitmapFree(BaseBitmap* b) {
    delete reinterpret_cast<Bitmap*>(b);
}
Bool BitmapLoad(BaseBitmap* b, const char* path);

void CallCommand(Int32 id, Int32 sub) {
    HostState& s = Current();
    s.commands.emplace_back(id, sub);
    if (s.commandHandler) s.commandHandler(id, sub);
    RunRenderCommand(s, id);
}

void DrawHandle(BaseDraw* bd, const Vector* p, Int32 kind, Int32 flags) {
    if (bd && p) reinterpret_cast<View*>(bd)->handles.push_back({*p, kind, flags});
}

}  // namespace

Bool LoadBitmapFile(const char* path);

namespace {
Bool BitmapLoad(BaseBitmap* b, const char* path) {
    if (!b) return false;
    reinterpret_cast<Bitmap*>(b)->loaded = LoadBitmapFile(path);
    return reinterpret_cast<Bitmap*>(b)->loaded;
}
}  // namespace

AliasTrans* AliasAlloc();
void AliasFree(AliasTrans* at);
GeListNode* CloneWith(GeListNode* n, Int32 flags, AliasTrans* at);
void AliasTranslate(AliasTrans* at);
Int32 ShaderInitRender(BaseShader* sh, const InitRenderRecord* rec);
void ShaderFreeRender(BaseShader* sh);
AtomArray* ArrayAlloc();
void ArrayFree(AtomArray* a);
Bool ArrayAppend(AtomArray* a, GeListNode* n);
Int32 ArrayCount(const AtomArray* a);
GeListNode* ArrayGet(const AtomArray* a, Int32 i);
Bool ModelingCommand(Int32 id, ModelingCommandRecord* rec);
BaseObject* ObjectDeformCache(BaseObject* op);
SplineLengthData* LengthAlloc();
void LengthFree(SplineLengthData* sld);
Bool LengthInit(SplineLengthData* sld, BaseObject* spline, Int32 segment);
Float SegmentLength(SplineLengthData* sld);
Float UniformToNatural(SplineLengthData* sld, Float fraction);
Vector SplinePoint(BaseObject* spline, Float t, Int32 segment);

void FillTable(HostTable* t) {
    t->apiVersion = kHostApiVersion;
    FillViewTable(&t->view);
    FillGlBufferTable(&t->glBuffer);
    FillGlProgramTable(&t->glProgram);
    FillLibraryTable(&t->library);
    t->memory = {memory::Alloc, memory::Realloc, memory::Release};
    t->container = {ContainerCreate, ContainerDestroy, ContainerCopy,   ContainerGet,
                    ContainerSet,    ContainerSub,     ContainerSetSub, ContainerRemove};
    t->text = {RealToText, TextToReal, TextToInt32};
    t->node = {NodeType,   NodeIsInstanceOf, NodeDataOf,  NodeContainer, NodeDocument,
               NodeUp,     NodeDown,         NodeNext,    NodePred,      NodeInsertUnder,
               NodeRemove, NodeMessage,      NodeName,    NodeSetName,   NodeSetParameter,
               NodeClone,  NodeFree,         AllocObject, NodeMatrix,    NodeSetMatrix,
               FirstTag,   TagOfType,        MakeTag,     SetEditorMode};
    t->document = {ActiveDoc,           FirstObject,      InsertObject,
                   StartUndo,           AddUndo,          EndUndo,
                   MultiMessage,        ActiveRenderData, FirstVideoPost,
                   InsertVideoPostLast, AllocVideoPost,   FindSceneHook};
    t->stream = {StreamWrite,     StreamRead,      StreamWriteArray,
                 StreamReadArray, StreamRemaining, StreamDocument};
    t->feedback = {
        [](const char* l) { Print(Current().feedback, l); },
        [](const char* text) { StatusText(Current().feedback, text); },
        [](Int32 p) { StatusBar(Current().feedback, p); },
        [] { StatusSpin(Current().feedback); },
        [] { StatusClear(Current().feedback); },
        [](const char* text) { Message(Current().feedback, text); },
        [](const char* text) { return Question(Current().feedback, text); },
        [](Int32 type, Int32 flags, const char* title, const char* force) {
            return FileSelect(Current().feedback, type, flags, title, force);
        },
        [] { return reinterpret_cast<BrowseFiles*>(BrowseAlloc()); },
        [](BrowseFiles* b) { BrowseFree(AsListing(b)); },
        [](BrowseFiles* b, const char* folder, Int32) { BrowseInit(AsListing(b), folder); },
        [](BrowseFiles* b) { return BrowseNext(AsListing(b)); },
        [](const BrowseFiles* b) { return BrowseIsFolder(AsListing(b)); },
        [](const BrowseFiles* b) { return BrowseName(AsListing(b)); },
    };
    t->plugin = {RegisterPlugin,
                 InitResource,
                 [](Int32 id) { return Current().registry.String(id); },
                 LoadDescription,
                 DescriptionParameter,
                 BitmapAlloc,
                 BitmapLoad,
                 BitmapFree,
                 [] { Current().registry.FreeResources(); },
                 [] { return AsBc(&Current().worldPreferences); },
                 CallCommand,
                 [] { Current().changePending = true; }};
    t->draw = {DrawHandle};
    t->render = {
        [](const Vector* in, Int32 mode, Vector* out) { *out = TransformColour(*in, mode); }};
    t->thread = {CurrentThreadId, LockWord, UnlockWord, QueueMainThreadEvent};
    t->renderContext = {RenderContextRecord, RenderContextRay, PixelSurfaceHit};
    t->renderStage = {RenderTestBreak, RenderVolumeRecord, RenderInitRecordDefaults, RenderCamera};
    t->rays = {RayThreadIndex, RayThreadCount, RayOfVolume, RayIlluminate};
    t->customData = {CustomAlloc, CustomFree};
    t->modeling = {ArrayAlloc,      ArrayFree,         ArrayAppend, ArrayCount, ArrayGet,
                   ModelingCommand, ObjectDeformCache, LengthAlloc, LengthFree, LengthInit,
                   SegmentLength,   UniformToNatural,  SplinePoint};
    t->clone = {AliasAlloc,     AliasFree,        CloneWith,
                AliasTranslate, ShaderInitRender, ShaderFreeRender};
    FillGeometryApi(&t->geometry);
    FillGeneratorApi(&t->generator);
    t->prefs = {PrefsInitValue, PrefsWritten};
}

}  // namespace headless
