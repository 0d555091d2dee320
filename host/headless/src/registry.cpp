// SPDX-License-Identifier: MIT
#include "registry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "bitmap.h"
#include "feedback.h"
#include "host_state.h"
#include "regular_file.h"
#include "sdk/plugins.h"

namespace headless {

bool Registry::Register(const PluginRegistration& r) {
    // A refused id or an id already present is turned away without changing anything.
    if (refused_.count(r.id)) return false;
    for (const RegisteredPlugin& p : plugins_)
        if (p.id == r.id) return false;  // an id is registered once
    RegisteredPlugin p;
    p.kind = r.kind;
    p.id = r.id;
    p.name = r.name ? r.name : "";
    p.info = r.info;
    p.allocator = r.allocator;
    p.instance = r.instance;
    // hasDescription records whether a description name was given at all, apart from its text.
    p.hasDescription = r.description != nullptr;
    p.description = r.description ? r.description : "";
    p.hasIcon = r.icon != nullptr;
    p.value1 = r.value1;
    p.value2 = r.value2;
    plugins_.push_back(p);
    return true;
}

// A linear search returning the first match. The pointer lives in plugins_, so a later Register
// may move it.
const RegisteredPlugin* Registry::Find(Int32 id) const {
    for (const RegisteredPlugin& p : plugins_)
        if (p.id == id) return &p;
    return nullptr;
}

void Registry::DeleteInstances() {
    for (RegisteredPlugin& p : plugins_) {
        delete p.instance;
        // Nulled after deletion, so a second call deletes nothing twice.
        p.instance = nullptr;
    }
}

void Registry::Clear() {
    plugins_.clear();
    refused_.clear();
    FreeResources();
}

namespace {

// The whole file; false with the reason in error when it cannot be read.
bool ReadFile(const std::filesystem::path& p, std::string* out, std::string* error) {
    std::string what;
    // A non-empty what means the path exists but is no regular file. The message then reads, for
    // example, "x: is a folder, not a resource file".
    const int fd = OpenRegularFile(p.string(), &what);
    if (fd < 0)
        return *error = p.string() + ": " +
                        (what.empty() ? "cannot be read" : what + ", not a resource file"),
               false;
    out->clear();
    char buffer[1 << 16];
    ssize_t n = 0;
    // Keeps reading while data comes or a read is interrupted (EINTR). It stops at end of file (0)
    // or at any other error (n < 0).
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out->append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // True only when the loop ended at end of file; an error part-way reports the file as
    // unreadable.
    return n == 0 || (*error = p.string() + ": cannot be read", false);
}

// Splits a line into words; "quoted text" is one word (with \" and \\ escapes).
bool Tokenize(const std::string& line, std::vector<std::string>* words, std::string* why) {
    // Spaces, tabs and CRs separate words, and a '#' starting a word ends the line. Inside quotes
    // a backslash takes the next character literally. For example, `12 "a \"b\"" # note` gives the
    // words 12 and a "b".
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            std::string w;
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w += line[i++];
            }
            // The closing quote was never found.
            if (i >= line.size()) return *why = "unterminated text", false;
            ++i;
            words->push_back(w);
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            words->push_back(line.substr(start, i - start));
        }
    }
    return true;
}

bool ToInt(const std::string& s, Int32* out) {
    // Base 10 only. The whole word must be a number that fits Int32, so "", "12x", "1e3" and
    // "3000000000" are all refused.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<Int32>(v);
    return true;
}

// The whole word must parse as a number. out is written even when the result is false.
bool ToReal(const std::string& s, Float* out) {
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return !s.empty() && !*end;
}

const std::set<std::string>& KnownTypes() {
    // The type words a description line may name; the set is built on first use.
    static const std::set<std::string> types{"LONG",   "REAL", "BOOL",       "VECTOR",   "STRING",
                                             "BUTTON", "LINK", "STATICTEXT", "GRADIENT", "SPLINE"};
    return types;
}

ContainerValue Text(const std::string& s) {
    ContainerValue v;
    v.type = ValueType::String;
    v.s = s;
    return v;
}

ContainerValue Real(Float f) {
    ContainerValue v;
    v.type = ValueType::Float;
    v.f = f;
    return v;
}

// Options after the label: MIN x, MAX x, STEP x, UNIT u, HIDE, SECRET, READONLY,
// CYCLE v "label" ...
bool ParseOptions(const std::vector<std::string>& w, size_t i, Container* settings,
                  std::string* why) {
    // Options are read left to right from index i, and any unknown word fails the whole line.
    while (i < w.size()) {
        const std::string& key = w[i++];
        Float f = 0;
        if (key == "MIN" || key == "MAX" || key == "STEP") {
            if (i >= w.size() || !ToReal(w[i], &f)) return *why = key + " needs a number", false;
            // MIN, MAX and STEP are each stored as a Float under their own key.
            Int32 slot = key == "MIN" ? DESC_MIN : key == "MAX" ? DESC_MAX : DESC_STEP;
            settings->Set(slot, Real(f));
            ++i;
        } else if (key == "UNIT") {
            if (i >= w.size()) return *why = "UNIT needs a name", false;
            settings->Set(DESC_UNIT, Text(w[i++]));
        } else if (key == "HIDE" || key == "SECRET" || key == "READONLY") {
            // Each flag option is stored as a Bool set to 1.
            ContainerValue v;
            v.type = ValueType::Bool;
            v.i = 1;
            Int32 slot = key == "HIDE"     ? DESC_HIDE_KEY
                         : key == "SECRET" ? DESC_SECRET
                                           : DESC_READONLY;
            settings->Set(slot, v);
        } else if (key == "CYCLE") {
            ContainerValue cycle;
            cycle.type = ValueType::Container;
            cycle.sub = std::make_unique<Container>();
            Int32 value = 0;
            // Pairs are taken while the next word is an integer with a word after it. `CYCLE 0
            // "Off" 1 "On" HIDE` stores {0: Off, 1: On} and then reads HIDE as an option. A CYCLE
            // with no pairs stores an empty sub-container.
            while (i + 1 < w.size() && ToInt(w[i], &value)) {
                cycle.sub->Set(value, Text(w[i + 1]));
                i += 2;
            }
            settings->Set(DESC_CYCLE, std::move(cycle));
        } else {
            return *why = "unknown option " + key, false;
        }
    }
    return true;
}

}  // namespace

bool ParseDescription(const std::string& text, const std::string& where, DescriptionResource* out,
                      std::string* error) {
    std::istringstream in(text);
    std::string line, why;
    std::vector<std::string> w;
    // Lines are numbered from 1 for the "where:line: reason" message.
    for (int number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& reason) {
            *error = where + ":" + std::to_string(number) + ": " + reason;
            return false;
        };
        if (!Tokenize(line, &w, &why)) return fail(why);
        // Empty lines, comment lines and GROUP lines add no parameter.
        if (w.empty() || w[0] == "GROUP") continue;
        DescriptionParam p;
        if (w.size() < 4) return fail("expected: ID SYMBOL TYPE \"label\" [options]");
        if (!ToInt(w[0], &p.id)) return fail("bad id " + w[0]);
        if (!KnownTypes().count(w[2])) return fail("unknown type " + w[2]);
        // An id may appear once per file. Parameters from earlier lines stay in out when a later
        // line fails.
        for (const DescriptionParam& q : out->params)
            if (q.id == p.id) return fail("id " + w[0] + " given twice");
        // The symbol, type word and label become the first three settings; options follow.
        p.settings.Set(DESC_IDENT, Text(w[1]));
        p.settings.Set(DESC_TYPE, Text(w[2]));
        p.settings.Set(DESC_NAME, Text(w[3]));
        if (!ParseOptions(w, 4, &p.settings, &why)) return fail(why);
        out->params.push_back(std::move(p));
    }
    return true;
}

bool ParseStrings(const std::string& text, const std::string& where,
                  std::map<Int32, std::string>* out, std::string* error) {
    std::istringstream in(text);
    std::string line, why;
    std::vector<std::string> w;
    for (int number = 1; std::getline(in, line); ++number) {
        Int32 id = 0;
        if (!Tokenize(line, &w, &why)) {
            *error = where + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        if (w.empty()) continue;
        // Every non-empty line must be exactly an integer id and one word. A repeated id replaces
        // the earlier text, and lines read before a failure stay in out.
        if (w.size() != 2 || !ToInt(w[0], &id)) {
            *error = where + ":" + std::to_string(number) + ": expected: ID \"text\"";
            return false;
        }
        (*out)[id] = w[1];
    }
    return true;
}

bool Registry::LoadResources(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::map<Int32, std::string> strings;
    std::map<std::string, DescriptionResource> descriptions;
    std::string text;
    fs::path root(folder);
    // strings.txt is required. The description folder is optional: when it is missing, ec is set
    // and the loop sees no entries.
    if (!ReadFile(root / "strings.txt", &text, error)) return false;
    if (!ParseStrings(text, (root / "strings.txt").string(), &strings, error)) return false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "description", ec)) {
        // Only .desc files count, each stored under its file name without the extension, so
        // light.desc becomes "light".
        if (entry.path().extension() != ".desc") continue;
        DescriptionResource d;
        if (!ReadFile(entry.path(), &text, error) ||
            !ParseDescription(text, entry.path().string(), &d, error))
            return false;
        descriptions[entry.path().stem().string()] = std::move(d);
    }
    // The current resources are replaced only when every file parsed, so a failure keeps the
    // previous set.
    strings_ = std::move(strings);
    descriptions_ = std::move(descriptions);
    return true;
}

void Registry::FreeResources() {
    strings_.clear();
    descriptions_.clear();
}

// Null for an unknown id. The pointer is valid until the resources are freed or loaded again.
const char* Registry::String(Int32 id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? nullptr : it->second.c_str();
}

const DescriptionResource* Registry::Description(const std::string& name) const {
    auto it = descriptions_.find(name);
    return it == descriptions_.end() ? nullptr : &it->second;
}

namespace {

Bool RegisterPlugin(const PluginRegistration* r) {
    // A null registration is refused.
    return r && Current().registry.Register(*r);
}

Bool InitResource(const char* folder) {
    std::string error;
    // A null folder gives an empty root, so paths like strings.txt are taken relative to the
    // working directory. A failure is printed to the feedback.
    if (Current().registry.LoadResources(folder ? folder : "", &error)) return true;
    Print(Current().feedback, error.c_str());
    return false;
}

Bool LoadDescription(Description* desc, Int32 nodeType, const char* name) {
    if (!desc) return false;
    HostState& s = Current();
    std::string resource;
    // An explicit name wins; otherwise the description name the node type registered is used.
    if (name) {
        resource = name;
    } else if (const RegisteredPlugin* p = s.registry.Find(nodeType); p && p->hasDescription) {
        resource = p->description;
    }
    const DescriptionResource* r = s.registry.Description(resource);
    // When no resource matches, false is returned and desc is left as it was.
    if (!r) return false;
    auto* d = reinterpret_cast<DescriptionImpl*>(desc);
    // The description gets its own copy of the parameters, so edits to it leave the resource
    // unchanged.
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

}  // namespace

HostPluginApi PluginApi() {
    // Each entry reaches the host state through Current() when it is called, not when the table is
    // built. eventAdd only marks a change as pending.
    return {
        .registerPlugin = RegisterPlugin,
        .initResource = InitResource,
        .resourceString = [](Int32 id) { return Current().registry.String(id); },
        .loadDescription = LoadDescription,
        .descriptionParameter = DescriptionParameter,
        .bitmapAlloc = BitmapAlloc,
        .bitmapLoad = BitmapLoad,
        .bitmapFree = BitmapFree,
        .freeResource = [] { Current().registry.FreeResources(); },
        .worldPreferences = [] { return AsBc(&Current().worldPreferences); },
        .callCommand = CallCommand,
        .eventAdd = [] { Current().changePending = true; },
    };
}

}  // namespace headless
