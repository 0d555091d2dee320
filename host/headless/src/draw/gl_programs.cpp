// SPDX-License-Identifier: MIT
// The GLSL program factory: per view and per object key, it collects a module's uniform
// declarations and lines, wraps them into a complete vertex and fragment program (the
// inputs, "transmatrix", the outputs and the varyings declared here), compiles and links
// them with the driver and hands every message of a failed build to the module's handler.

#include <algorithm>
#include <cstring>
#include <sstream>

#include "host_state.h"
#include "memory/memory.h"

namespace headless {
namespace {

// Builds and runs GLSL programs for modules through a function table. GetFactory creates one
// factory per view and key and fixes its attribute bindings and varyings. The module then calls
// Init, declares uniforms, adds header lines, calls HeaderFinished and adds body lines. Compile
// wraps all of these into vertex and fragment shaders, links them, and replaces the old program
// only on success. At draw time BindPrograms makes the program current, and the Set calls write
// uniforms through handles and record each value. Compiler and linker logs go to the module's
// handler.
constexpr Int32 kVertex = 1;
// Line kinds index the header array as kind - 1, so AddLine accepts only these two values.
constexpr Int32 kFragment = 2;

// Any other type code gives null. AppendUniforms then leaves that uniform out of the source,
// although DeclareUniform still returned its identifier.
const char* UniformType(Int32 code) {
    switch (code) {
        case 0:
            return "float";
        case 2:
            return "vec3";
        case 4:
            return "int";
        default:
            return nullptr;
    }
}

// Texts handed out are host memory the caller releases.
char* HostText(const std::string& text) {
    auto* out = static_cast<char*>(
        memory::Alloc(static_cast<Int64>(text.size()) + 1, false, "glprogram", 1));
    // The terminating zero is copied too. When the allocation fails, the caller gets null.
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

std::string KeyOf(const void* key, Int32 length) {
    return key && length > 0
               ? std::string(static_cast<const char*>(key), static_cast<size_t>(length))
               : std::string();
}

GlProgramFactory* GetFactory(BaseDraw* bd, GeListNode* node, Int32, Int32, const void* key,
                             Int32 length, Int32, Int32, Int32, const GlVaryingRecord* varyings,
                             Int32 varyingCount, const GlAttributeRecord* attributes,
                             Int32 attributeCount, Int32) {
    View* v = bd ? AsView(bd) : nullptr;
    if (!v || !v->gl || !node || v->refuseFactories) return nullptr;
    // A second call with the same key reuses the factory and keeps its bindings; only the node tag
    // is updated.
    std::unique_ptr<ProgramFactoryImpl>& slot = v->programs[KeyOf(key, length)];
    if (!slot) {
        slot = std::make_unique<ProgramFactoryImpl>();
        ProgramFactoryImpl& f = *slot;
        // A null declaration becomes an empty string, which is later written as a lone semicolon
        // inside _pointBody.
        for (Int32 i = 0; i < varyingCount && varyings; ++i)
            f.varyingDeclarations.emplace_back(varyings[i].declaration ? varyings[i].declaration
                                                                       : "");
        for (Int32 i = 0; i < attributeCount && attributes; ++i) {
            const GlAttributeRecord& a = attributes[i];
            AttributeBinding b;
            // A negative index falls back to the record's position in the list. For example, the
            // third record with index -1 gets location 2.
            b.location = static_cast<GLuint>(a.index < 0 ? i : a.index);
            b.components = a.components;
            b.type = static_cast<GLenum>(a.dataType);
            b.offset = a.offset;
            b.stride = a.stride;
            f.bindings.push_back(b);
            // For example, location 0 with a null glslType and the name pos gives "layout(location
            // = 0) in vec3 pos;".
            f.attributeDeclarations.push_back("layout(location = " + std::to_string(b.location) +
                                              ") in " + (a.glslType ? a.glslType : "vec3") + " " +
                                              (a.name ? a.name : "") + ";");
        }
        // bindingList points into bindings, so this works because bindings is filled only here,
        // when the factory is created.
        for (const AttributeBinding& b : f.bindings)
            f.bindingList.push_back(reinterpret_cast<const GlAttributeBinding*>(&b));
    }
    slot->node = AsNode(node);
    return reinterpret_cast<GlProgramFactory*>(slot.get());
}

void Lock(GlProgramFactory* pf) {
    if (pf) AsFactory(pf)->locked = true;
}
void Unlock(GlProgramFactory* pf) {
    if (pf) AsFactory(pf)->locked = false;
}
void BindToView(GlProgramFactory* pf, BaseDraw* bd) {
    // The bound view supplies the object matrix to SetTransform, and the room check and broken
    // lines to Compile. A null draw leaves the factory unbound.
    if (pf) AsFactory(pf)->view = bd ? AsView(bd) : nullptr;
}
Int64 Ready(GlProgramFactory* pf, Int32) {
    // This stays 1 after a later failed Compile, because a failed build keeps the old program.
    return pf && AsFactory(pf)->program ? 1 : 0;
}

void BindPrograms(GlProgramFactory* pf) {
    if (!pf || !AsFactory(pf)->program) return;
    // The record is reset here, so it holds only the values set while this binding lasts.
    AsFactory(pf)->record.sets.clear();
    glUseProgram(AsFactory(pf)->program);
}
void UnbindPrograms(GlProgramFactory*) {
    glUseProgram(0);
}

// A handle names a parameter; its location in the program is looked up once.
Int64 ParameterHandle(GlProgramFactory* pf, Int32, const char* name) {
    // Handles are indices into handleNames, and a repeated name gets the same index back. They
    // therefore stay valid across recompiles, whose locations are looked up afresh.
    if (!pf || !name) return -1;
    std::vector<std::string>& names = AsFactory(pf)->handleNames;
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return it - names.begin();
    names.emplace_back(name);
    return static_cast<Int64>(names.size()) - 1;
}

GLint Location(ProgramFactoryImpl& f, Int64 handle) {
    // This gives -1 without a program or for an unknown handle. GL ignores uniform writes at
    // location -1.
    if (!f.program || handle < 0 || handle >= static_cast<Int64>(f.handleNames.size())) return -1;
    auto it = f.locations.find(handle);
    if (it != f.locations.end()) return it->second;
    GLint location =
        glGetUniformLocation(f.program, f.handleNames[static_cast<size_t>(handle)].c_str());
    // A name the program lacks is cached as -1 too, so it is not queried again until Compile
    // clears the cache.
    f.locations[handle] = location;
    return location;
}

// Each value set is kept with the name it was set under.
void Record(ProgramFactoryImpl& f, Int64 handle, ValueType type, const float* values, int n) {
    ProgramRecord::ValueSet set;
    set.type = type;
    // A value set under an unknown handle is still recorded, with an empty identifier.
    if (handle >= 0 && handle < static_cast<Int64>(f.handleNames.size()))
        set.identifier = f.handleNames[static_cast<size_t>(handle)];
    for (int i = 0; i < n; ++i) set.value[i] = values[i];
    f.record.sets.push_back(set);
}

void SetTransform(GlProgramFactory* pf, Int64 handle) {
    // Without a bound view, nothing is written. Otherwise the object matrix last given through the
    // view table is combined with that view's camera and projection.
    if (!pf || !AsFactory(pf)->view) return;
    float m[16];
    ClipFromObject(*AsFactory(pf)->view, AsFactory(pf)->view->objectMatrix, m);
    glUniformMatrix4fv(Location(*AsFactory(pf), handle), 1, GL_FALSE, m);
}
void SetInt(GlProgramFactory* pf, Int64 handle, Int32 v) {
    if (!pf) return;
    glUniform1i(Location(*AsFactory(pf), handle), v);
    // Int values are kept in the record's float array.
    float f = static_cast<float>(v);
    Record(*AsFactory(pf), handle, ValueType::Int32, &f, 1);
}
void SetFloat(GlProgramFactory* pf, Int64 handle, Float32 v) {
    if (!pf) return;
    glUniform1f(Location(*AsFactory(pf), handle), v);
    Record(*AsFactory(pf), handle, ValueType::Float, &v, 1);
}
void SetFloat3(GlProgramFactory* pf, Int64 handle, const Float32* xyz) {
    if (!pf || !xyz) return;
    glUniform3f(Location(*AsFactory(pf), handle), xyz[0], xyz[1], xyz[2]);
    Record(*AsFactory(pf), handle, ValueType::Vector, xyz, 3);
}

void Attributes(GlProgramFactory* pf, Int32* count, const GlAttributeBinding* const** list) {
    // A null factory, or one with no bindings, gives count 0 and a null list.
    if (!count || !list) return;
    *count = pf ? static_cast<Int32>(AsFactory(pf)->bindingList.size()) : 0;
    *list = pf && *count ? AsFactory(pf)->bindingList.data() : nullptr;
}

void FreeNode(GeListNode* node, Int32) {
    HostState& s = Current();
    if (!node || !s.drawing) return;
    // In every registered view, this deletes the program of each factory tagged with this node and
    // erases that factory, continuing from the iterator erase returns.
    for (View* v : s.drawing->views)
        for (auto it = v->programs.begin(); it != v->programs.end();) {
            if (it->second->node != AsNode(node)) {
                ++it;
                continue;
            }
            if (it->second->program) glDeleteProgram(it->second->program);
            it = v->programs.erase(it);
        }
}

// ---- building

void Init(GlProgramFactory* pf) {
    // Starts a new build by dropping the header lines and the whole record, including its lines
    // and uniforms. The linked program, bindings and cached locations are kept.
    if (!pf) return;
    ProgramFactoryImpl& f = *AsFactory(pf);
    f.headerDone = false;
    f.header[0].clear();
    f.header[1].clear();
    f.record = ProgramRecord();
}
// Accepted and ignored, as is FurtherRequest.
void RequestParameters(GlProgramFactory*, UInt64, UInt64) {}
void FurtherRequest(GlProgramFactory*, Int32, Int32, Int32, Int32) {}
void SetErrorHandler(GlProgramFactory* pf, GlErrorHandler handler) {
    if (pf) AsFactory(pf)->errorHandler = handler;
}
char* Text(GlProgramFactory*) {
    // The caller releases this text, like every text handed out here.
    return HostText("#version 330 core");
}

char* DeclareUniform(GlProgramFactory* pf, Int32 kind, Int32 type, const char* name) {
    // Even on bad input, the caller receives a host text to release.
    if (!pf || !name) return HostText("");
    ProgramFactoryImpl& f = *AsFactory(pf);
    // The identifier is _u, the uniform's index, an underscore and the name. For example, a third
    // uniform named size becomes _u2_size, so two declarations of one name stay distinct.
    ProgramRecord::Uniform u{kind, type, name,
                             "_u" + std::to_string(f.record.uniforms.size()) + "_" + name};
    f.record.uniforms.push_back(u);
    return HostText(u.identifier);
}

void AddLine(GlProgramFactory* pf, Int32 kind, const char* line) {
    if (!pf || !line || (kind != kVertex && kind != kFragment)) return;
    ProgramFactoryImpl& f = *AsFactory(pf);
    // Lines added before HeaderFinished go into that stage's header, which follows the uniforms.
    // Later lines go into the body, in the order they were added.
    if (f.headerDone)
        f.record.lines.emplace_back(kind, line);
    else
        f.header[kind - 1].emplace_back(line);
}

char* Identifier(GlProgramFactory* pf, Int32, Int32, Int32) {
    // The number comes from the uniforms declared so far, for example _v3 after three. This call
    // does not raise that count, so two calls in a row return the same name.
    return HostText(pf ? "_v" + std::to_string(AsFactory(pf)->record.uniforms.size()) : "");
}
void HeaderFinished(GlProgramFactory* pf) {
    if (pf) AsFactory(pf)->headerDone = true;
}

void AppendUniforms(std::ostringstream& out, const ProgramFactoryImpl& f, Int32 kind) {
    for (const ProgramRecord::Uniform& u : f.record.uniforms)
        if (u.kind == kind && UniformType(u.type))
            out << "uniform " << UniformType(u.type) << ' ' << u.identifier << ";\n";
    // Uniform declarations come first, so header lines can use their identifiers.
    for (const std::string& line : f.header[kind - 1]) out << line << '\n';
}

void AppendBody(std::ostringstream& out, const ProgramFactoryImpl& f, Int32 kind) {
    for (const auto& [k, line] : f.record.lines)
        if (k == kind) out << line << '\n';
}

// The module's vertex lines run as a function of their own, so that their "return" ends
// only them; a point that leaves without a size, or with a size of 0, is moved out of the
// clip volume rather than drawn as the driver's smallest point.
std::string VertexSource(const ProgramFactoryImpl& f, const std::vector<std::string>& broken) {
    std::ostringstream out;
    out << "#version 330 core\n";
    for (const std::string& a : f.attributeDeclarations) out << a << '\n';
    // ocolor expands to the stage's colour output. oposition is a plain global that main copies to
    // gl_Position.
    out << "uniform mat4 transmatrix;\nout vec4 _vertexColour;\n#define ocolor _vertexColour\n"
           "vec4 oposition;\n";
    AppendUniforms(out, f, kVertex);
    out << "void _pointBody() {\n";
    for (const std::string& v : f.varyingDeclarations) out << v << ";\n";
    AppendBody(out, f, kVertex);
    // The view's broken lines are appended inside _pointBody, after the module's own lines.
    for (const std::string& line : broken) out << line << '\n';
    // Clip z = 2.0 at w = 1.0 lies beyond the far plane (z/w > 1). Unless the body sets
    // gl_PointSize above 0, the point is clipped.
    out << "}\nvoid main() {\n"
           "gl_PointSize = 0.0;\noposition = vec4(0.0, 0.0, 2.0, 1.0);\nocolor = vec4(0.0);\n"
           "_pointBody();\n"
           "gl_Position = gl_PointSize > 0.0 ? oposition : vec4(0.0, 0.0, 2.0, 1.0);\n}\n";
    return out.str();
}

std::string FragmentSource(const ProgramFactoryImpl& f) {
    std::ostringstream out;
    // The colour from the vertex stage arrives as icolor, and the module writes ocolor, which is
    // colour output 0.
    out << "#version 330 core\nin vec4 _vertexColour;\n#define icolor _vertexColour\n"
           "layout(location = 0) out vec4 _fragmentColour;\n#define ocolor _fragmentColour\n";
    AppendUniforms(out, f, kFragment);
    out << "void main() {\n";
    AppendBody(out, f, kFragment);
    out << "}\n";
    return out.str();
}

// Hands each line of a compiler or linker log to the module's handler.
void Report(const ProgramFactoryImpl& f, const std::string& log) {
    // Without a handler, logs are dropped. Each non-empty line is passed with a null first
    // argument.
    if (!f.errorHandler) return;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) f.errorHandler(nullptr, line.c_str());
}

GLuint CompileShader(const ProgramFactoryImpl& f, GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The string is sized from GL's reported length, which includes the terminator. Passing c_str
    // hands on only the text before it.
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
    Report(f, log.c_str());
    glDeleteShader(shader);
    // 0 tells Compile that this stage failed.
    return 0;
}

GLuint Link(const ProgramFactoryImpl& f, GLuint vertex, GLuint fragment) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // After linking, the program keeps its executable even without the shaders, which Compile then
    // deletes.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
    Report(f, log.c_str());
    glDeleteProgram(program);
    return 0;
}

Bool Compile(GlProgramFactory* pf) {
    if (!pf) return false;
    ProgramFactoryImpl& f = *AsFactory(pf);
    // A factory bound to a view asks RoomToDraw for that view, and an unbound one asks GlRoomFor.
    // Without room, Compile fails before the driver is involved.
    if (f.view ? !RoomToDraw(*f.view, kGlCompileRoom) : !GlRoomFor(kGlCompileRoom)) return false;
    const std::vector<std::string> none;
    f.record.vertexSource = VertexSource(f, f.view ? f.view->brokenLines : none);
    f.record.fragmentSource = FragmentSource(f);
    GLuint vertex = CompileShader(f, GL_VERTEX_SHADER, f.record.vertexSource);
    // Each step runs only if the one before it succeeded, so a failed build reports only the first
    // failing step.
    GLuint fragment = vertex ? CompileShader(f, GL_FRAGMENT_SHADER, f.record.fragmentSource) : 0;
    GLuint program = vertex && fragment ? Link(f, vertex, fragment) : 0;
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    // A failed build keeps any previous program. A successful one deletes the old program and
    // takes its place.
    if (!program) return false;
    if (f.program) glDeleteProgram(f.program);
    f.program = program;
    f.record.compiled = true;
    // Cached locations belonged to the old program, so they are looked up again on next use.
    f.locations.clear();
    if (f.view) ++f.view->counters.programsCompiled;
    return true;
}

}  // namespace

HostGlProgramApi GlProgramApi() {
    return {
        .get = GetFactory,
        .lock = Lock,
        .unlock = Unlock,
        .bindToView = BindToView,
        .ready = Ready,
        .bindPrograms = BindPrograms,
        .unbindPrograms = UnbindPrograms,
        .parameterHandle = ParameterHandle,
        .setTransform = SetTransform,
        .setInt = SetInt,
        .setFloat = SetFloat,
        .setFloat3 = SetFloat3,
        .attributes = Attributes,
        .free = FreeNode,
        .init = Init,
        .requestParameters = RequestParameters,
        .furtherRequest = FurtherRequest,
        .setErrorHandler = SetErrorHandler,
        .text = Text,
        .declareUniform = DeclareUniform,
        .addLine = AddLine,
        .identifier = Identifier,
        .headerFinished = HeaderFinished,
        .compile = Compile,
    };
}

}  // namespace headless
