// SPDX-License-Identifier: MIT
// Scene files: a header (magic, version, body length, CRC-32 of the body) and a body in the
// stream's encoding: the document's container, its objects with their tags and children,
// and its render settings with their video posts. A node's own data is a length-prefixed
// run of bytes that its plug-in wrote; links are stored as node numbers in file order.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "headless/memory_control.h"
#include "host_state.h"
#include "memory/large_blocks.h"
#include "regular_file.h"
#include "scene/checked_read.h"
#include "scene/file_sink.h"
#include "scene/node_data_place.h"
#include "scene/stream.h"
#include "sdk/plugins.h"

namespace headless {
namespace {

constexpr char kMagic[8] = {'B', 'R', 'U', 'M', 'S', 'C', 'N', '1'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 8 + 4 + 8 + 4;
constexpr int kMaxDepth = 256;
constexpr std::size_t kMaxName = 1 << 16;

// Where plug-in nodes' own data lies in the file (offset, size) by serial, handed to the
// host once the whole file went well.
struct KeptData {
    std::vector<std::pair<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>> places;

    void Add(std::uint64_t serial, std::uint64_t offset, std::uint64_t size) {
        places.push_back({serial, {offset, size}});
    }
    void Keep(HostState& s, const std::string& path, const FileStamp& stamp) const {
        for (const auto& [serial, place] : places)
            s.nodeData[serial] = NodeDataPlace{path, stamp, place.first, place.second, nullptr};
    }
};

// What a plug-in's failed read or write lacked, when the host's allocator refused it memory.
std::string ShortOf(const RefusalWatch& memory) {
    return memory.Refused() ? ": not enough memory" : "";
}

// The cause a failed call left in errno, as it follows "cannot be written".
std::string Cause(int error) {
    return error ? std::string(": ") + std::strerror(error) : std::string();
}

struct Writer {
    FileSink& sink;
    Stream out;
    std::unordered_map<std::uint64_t, Int32> numbers;  // node serial -> number in file order
    KeptData kept;
    std::string error;
};

void Number(Node* n, std::unordered_map<std::uint64_t, Int32>* numbers) {
    for (; n; n = n->next) {
        numbers->emplace(n->serial, static_cast<Int32>(numbers->size()));
        Number(n->tags.first, numbers);
        Number(n->children.first, numbers);
    }
}

bool PutContainer(Writer& w, const Container& c) {
    if (!w.out.PutInt32(static_cast<Int32>(c.Entries().size()))) return false;
    for (const Container::Entry& e : c.Entries()) {
        const ContainerValue& v = e.value;
        if (!w.out.PutInt32(e.id) || !w.out.PutInt32(static_cast<Int32>(v.type))) return false;
        bool ok = true;
        switch (v.type) {
            case ValueType::Int32:
            case ValueType::Bool:
                ok = w.out.PutInt32(v.i);
                break;
            case ValueType::Float:
                ok = w.out.PutReal(v.f);
                break;
            case ValueType::Vector:
                ok = w.out.PutVector(v.v);
                break;
            case ValueType::String:
                ok = w.out.PutText(v.s);
                break;
            case ValueType::Link: {
                auto it = w.numbers.find(v.link);
                ok = w.out.PutInt32(it == w.numbers.end() ? -1 : it->second);
                break;
            }
            case ValueType::Container:
                ok = PutContainer(w, *v.sub);
                break;
            case ValueType::CustomData:
                ok = w.out.PutInt32(v.custom->Type()) && v.custom->Write(w.out);
                break;
            default:
                ok = false;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool PutNodes(Writer& w, Node* first, BaseDocument* doc);

bool PutNode(Writer& w, Node* n, BaseDocument* doc) {
    if (!w.out.PutInt32(static_cast<Int32>(n->kind)) || !w.out.PutInt32(n->type) ||
        !w.out.PutText(n->name) || !w.out.PutMatrix(n->mg) || !w.out.PutInt32(n->editorMode) ||
        !PutContainer(w, n->data) || !w.out.PutInt32(n->plugin ? 1 : 0))
        return false;
    if (n->plugin) {
        if (!w.out.OpenBlob()) return false;
        const std::uint64_t start = w.sink.BodyBytes();
        Stream own = Stream::Writer(&w.sink, doc);  // straight into the file after the length
        const RefusalWatch memory;
        if (!n->plugin->Write(AsHandle(n), AsHyperFile(&own)) || own.Failed()) {
            if (!w.sink.Failed())
                w.error = "object \"" + n->name + "\" could not be written" + ShortOf(memory);
            return false;
        }
        if (!w.out.CloseBlob()) return false;
        w.kept.Add(n->serial, kHeaderSize + start, w.sink.BodyBytes() - start);
    }
    return PutNodes(w, n->tags.first, doc) && PutNodes(w, n->children.first, doc);
}

bool PutNodes(Writer& w, Node* first, BaseDocument* doc) {
    Int32 count = 0;
    for (Node* n = first; n; n = n->next) ++count;
    if (!w.out.PutInt32(count)) return false;
    for (Node* n = first; n; n = n->next)
        if (!PutNode(w, n, doc)) return false;
    return true;
}

// A link value waiting for its node: found again by container and id, since a container's
// entries move as it grows. Containers themselves stay put (documents, nodes and sub-container
// values own them through pointers) and no id repeats within a container.
struct PendingLink {
    Container* container;
    Int32 id;
    Int32 number;  // node number in file order, -1 for none
};

struct Reader {
    Stream in;
    Document* doc;
    std::vector<Node*> nodes;  // in file order
    std::vector<PendingLink> links;
    KeptData kept;
    std::string error;
    const std::uint8_t* file;  // the whole file, header first
};

bool Fail(Reader& r, const std::string& why) {
    if (r.error.empty()) r.error = why;
    return false;
}

bool GetContainer(Reader& r, Container* c, int depth) {
    Int32 count = 0;
    if (depth > kMaxDepth) return Fail(r, "containers nested too deeply");
    if (!r.in.GetInt32(&count) || count < 0) return Fail(r, "bad container");
    for (Int32 k = 0; k < count; ++k) {
        Int32 id = 0, type = 0;
        if (!r.in.GetInt32(&id) || !r.in.GetInt32(&type)) return Fail(r, "bad container entry");
        ContainerValue v;
        v.type = static_cast<ValueType>(type);
        bool ok = true;
        switch (v.type) {
            case ValueType::Int32:
            case ValueType::Bool:
                ok = r.in.GetInt32(&v.i);
                break;
            case ValueType::Float:
                ok = r.in.GetReal(&v.f);
                break;
            case ValueType::Vector:
                ok = r.in.GetVector(&v.v);
                break;
            case ValueType::String:
                ok = r.in.GetText(&v.s, SIZE_MAX);
                break;
            case ValueType::Link:
                ok = r.in.GetInt32(&v.i);
                break;
            case ValueType::Container:
                v.sub = std::make_unique<Container>();
                ok = GetContainer(r, v.sub.get(), depth + 1);
                break;
            case ValueType::CustomData: {
                Int32 customType = 0;
                ok = r.in.GetInt32(&customType) && (v.custom = MakeCustomData(customType)) &&
                     v.custom->Read(r.in);
                break;
            }
            default:
                return Fail(r, "unknown value type " + std::to_string(type));
        }
        if (!ok) return Fail(r, "bad container value");
        // A repeated id would replace a value, and with it any sub-container a pending link is in.
        const bool link = v.type == ValueType::Link;
        const Int32 number = v.i;
        if (!c->Add(id, std::move(v)))
            return Fail(r, "container entry " + std::to_string(id) + " repeated");
        if (link) r.links.push_back({c, id, number});
    }
    return true;
}

Node* MakeNode(Reader& r, NodeKind kind, Int32 type) {
    bool plain = kind == NodeKind::Tag || kind == NodeKind::RenderData;
    if (!plain && (kind == NodeKind::Object || kind == NodeKind::VideoPost)) {
        if (kind == NodeKind::Object) {
            if (Node* n = CreateObjectNode(type)) return n;
        } else if (Node* n = CreatePluginNode(kind, type)) {
            return n;
        }
        Fail(r, "the scene needs object type " + std::to_string(type) +
                    ", which this host cannot make");
        return nullptr;
    }
    if (!plain) {
        Fail(r, "bad node kind");
        return nullptr;
    }
    return new Node(kind, type);
}

bool GetNodes(Reader& r, NodeList* list, Node* owner, int depth, NodeKind expected);

bool GetNode(Reader& r, NodeList* list, Node* owner, int depth, NodeKind expected) {
    Int32 kind = 0, type = 0, hasData = 0;
    if (!r.in.GetInt32(&kind) || !r.in.GetInt32(&type)) return Fail(r, "bad node");
    if (kind != static_cast<Int32>(expected)) return Fail(r, "node of an unexpected kind");
    Node* n = MakeNode(r, expected, type);
    if (!n) return false;
    Link(n, list, owner, r.doc, true);  // owned by the document from here on
    r.nodes.push_back(n);
    if (!r.in.GetText(&n->name, kMaxName) || !r.in.GetMatrix(&n->mg) ||
        !r.in.GetInt32(&n->editorMode))
        return Fail(r, "bad node");
    n->data.Clear();
    if (!GetContainer(r, &n->data, 0) || !r.in.GetInt32(&hasData))
        return Fail(r, "bad node settings");
    if (hasData != 0 && hasData != 1) return Fail(r, "bad node");
    if (hasData) {
        const std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        if (!r.in.GetBlob(&bytes, &size)) return Fail(r, "bad node data");
        if (!n->plugin) return Fail(r, "data for a node without a plug-in");
        Stream own = Stream::Reader(bytes, size, reinterpret_cast<BaseDocument*>(r.doc));
        const RefusalWatch memory;
        if (!n->plugin->Read(AsHandle(n), AsHyperFile(&own), 0))
            return Fail(r, "object \"" + n->name + "\" could not be read" + ShortOf(memory));
        r.kept.Add(n->serial, static_cast<std::uint64_t>(bytes - r.file), size);
    }
    return GetNodes(r, &n->tags, n, depth + 1, NodeKind::Tag) &&
           GetNodes(r, &n->children, n, depth + 1,
                    expected == NodeKind::RenderData ? NodeKind::VideoPost : expected);
}

bool GetNodes(Reader& r, NodeList* list, Node* owner, int depth, NodeKind expected) {
    Int32 count = 0;
    if (depth > kMaxDepth) return Fail(r, "objects nested too deeply");
    if (!r.in.GetInt32(&count) || count < 0) return Fail(r, "bad node count");
    for (Int32 k = 0; k < count; ++k)
        if (!GetNode(r, list, owner, depth, expected)) return false;
    return true;
}

bool ResolveLinks(Reader& r) {
    for (const PendingLink& pending : r.links) {
        const Int32 number = pending.number;
        if (number < -1 || number >= static_cast<Int32>(r.nodes.size())) return Fail(r, "bad link");
        ContainerValue* value = pending.container->Find(pending.id);
        if (!value || value->type != ValueType::Link) continue;  // a plug-in's read replaced it
        value->i = 0;
        value->link = number >= 0 ? r.nodes[static_cast<size_t>(number)]->serial : 0;
    }
    return true;
}

template <class T>
void PutLE(std::string* s, T v) {
    s->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The body goes straight to a file beside the target, which is renamed over the target only
// when everything was written, so a failed save never leaves half a file.
bool WriteSceneFile(HostState& s, Document* doc, const std::string& path, std::string* error) {
    const std::string temp = path + ".partial";
    FileSink sink;
    Writer w{sink, Stream::Writer(&sink), {}, {}, {}};
    Number(doc->objects.first, &w.numbers);
    Number(doc->renderData.first, &w.numbers);
    auto* bdoc = reinterpret_cast<BaseDocument*>(doc);
    std::string what;  // a pipe or a device in the scratch file's place
    bool ok = sink.Open(temp, kHeaderSize, &what) && PutContainer(w, doc->data) &&
              PutNodes(w, doc->objects.first, bdoc) && PutNodes(w, doc->renderData.first, bdoc);
    if (ok) {
        std::string header(kMagic, sizeof kMagic);
        PutLE<std::uint32_t>(&header, kVersion);
        PutLE<std::uint64_t>(&header, sink.BodyBytes());
        PutLE<std::uint32_t>(&header, sink.Crc());
        ok = sink.Finish(header.data(), header.size());
    }
    if (!ok) {
        const bool unwritten = sink.Failed();
        sink.Finish(nullptr, 0);
        // Refused for what it is: it was never ours to remove.
        if (!what.empty())
            return *error = path + ": cannot be written: " + temp + " " + what, false;
        std::remove(temp.c_str());
        *error = path + ": " +
                 (unwritten && w.error.empty() ? "cannot be written" + Cause(sink.Cause())
                  : w.error.empty()            ? "the scene could not be written"
                                               : w.error);
        return false;
    }
    FileStamp stamp;
    if (int fd = OpenRegularFile(temp, nullptr); fd >= 0) {  // a pipe put in its place: none
        stamp = FileStamp::Of(fd);
        close(fd);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot be written" + Cause(errno);
        std::remove(temp.c_str());
        return false;
    }
    w.kept.Keep(s, path, stamp);
    return true;
}

// The whole file, read into memory of its size, and the CRC of its body. Anything but a
// regular file (a folder, a device, a pipe) is refused by what it is.
bool ReadSceneBytes(const std::string& path, std::unique_ptr<memory::ByteBuffer>* bytes,
                    FileStamp* stamp, std::uint32_t* bodyCrc, std::string* error) {
    std::string what;
    struct ClosedAtEnd {
        int fd;
        ~ClosedAtEnd() {
            if (fd >= 0) close(fd);
        }
    } file{OpenRegularFile(path, &what)};
    if (!what.empty()) return *error = path + ": " + what + ", not a scene file", false;
    if (file.fd < 0) return *error = path + ": cannot be opened", false;
    *stamp = FileStamp::Of(file.fd);
    auto buffer = std::make_unique<memory::ByteBuffer>(static_cast<std::size_t>(stamp->size));
    if (!buffer->Ok()) return *error = path + ": not enough memory to open the scene", false;
    CheckedRead read;
    if (!ReadWithCrc(file.fd, buffer->Data(), buffer->Size(), kHeaderSize, &read))
        return *error = path + ": cannot be read", false;
    stamp->size = read.got;  // a file cut short while it was read is judged by what it gave
    *bodyCrc = read.crc;
    *bytes = std::move(buffer);
    return true;
}

Document* ReadSceneFile(HostState& s, const std::string& path, std::string* error) {
    std::unique_ptr<memory::ByteBuffer> buffer;
    FileStamp stamp;
    std::uint32_t bodyCrc = 0;
    if (!ReadSceneBytes(path, &buffer, &stamp, &bodyCrc, error)) return nullptr;
    const std::uint8_t* file = buffer->Data();
    const std::size_t size = static_cast<std::size_t>(stamp.size);
    if (size < kHeaderSize || std::memcmp(file, kMagic, sizeof kMagic) != 0)
        return *error = path + ": not a scene file", nullptr;
    std::uint32_t version = 0, crc = 0;
    std::uint64_t length = 0;
    std::memcpy(&version, file + 8, 4);
    std::memcpy(&length, file + 12, 8);
    std::memcpy(&crc, file + 20, 4);
    if (version != kVersion)
        return *error =
                   path + ": scene file version " + std::to_string(version) + " is not supported",
               nullptr;
    if (length != size - kHeaderSize)
        return *error = path + ": the scene file is cut short or too long", nullptr;
    const std::uint8_t* body = file + kHeaderSize;
    if (bodyCrc != crc) return *error = path + ": the scene file is damaged (checksum)", nullptr;

    // Build the document; on any failure it goes away whole.
    auto doc = std::make_unique<Document>();
    Reader r{Stream::Reader(body, static_cast<std::size_t>(length),
                            reinterpret_cast<BaseDocument*>(doc.get())),
             doc.get(),
             {},
             {},
             {},
             {},
             file};
    bool ok = GetContainer(r, &doc->data, 0) &&
              GetNodes(r, &doc->objects, nullptr, 0, NodeKind::Object) &&
              GetNodes(r, &doc->renderData, nullptr, 0, NodeKind::RenderData) && ResolveLinks(r);
    if (ok && !r.in.AtEnd()) ok = Fail(r, "trailing data");
    if (!ok) return *error = path + ": " + r.error, nullptr;
    doc->activeRenderData = doc->renderData.first;
    if (!doc->activeRenderData) {
        auto* rd = new Node(NodeKind::RenderData, 110304);
        Link(rd, &doc->renderData, nullptr, doc.get(), true);
        doc->activeRenderData = rd;
    }
    AddSceneHooks(s, doc.get());
    r.kept.Keep(s, path, stamp);
    return doc.release();
}

}  // namespace

// Memory running out while the body is built leaves the target file as it was.
bool SaveSceneFile(HostState& s, Document* doc, const std::string& path, std::string* error) {
    try {
        return WriteSceneFile(s, doc, path, error);
    } catch (const std::bad_alloc&) {
        *error = path + ": not enough memory to save the scene";
    } catch (const std::exception& e) {
        *error = path + ": cannot be written (" + e.what() + ")";
    }
    std::remove((path + ".partial").c_str());
    return false;
}

Document* LoadSceneFile(HostState& s, const std::string& path, std::string* error) {
    try {
        return ReadSceneFile(s, path, error);
    } catch (const std::bad_alloc&) {
        *error = path + ": not enough memory to open the scene";
    } catch (const std::exception& e) {
        *error = path + ": cannot be read (" + e.what() + ")";
    }
    return nullptr;
}

}  // namespace headless
