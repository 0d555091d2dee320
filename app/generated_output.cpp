// SPDX-License-Identifier: MIT
#include "generated_output.h"

#include "headless/libraries.h"

namespace app {
namespace {

// A stored integer parameter named by its description symbol, or fallback.
Int32 IntegerParameter(headless::Host& host, BaseObject* op, const std::string& symbol,
                       Int32 fallback) {
    Int32 id = 0;
    for (const headless::ParameterInfo& d : host.Describe(op))
        if (d.ident == symbol) id = d.id;
    for (const headless::ParameterValue& p : host.Parameters(op))
        if (p.id == id && p.type == ValueType::Int32) return p.i;
    return fallback;
}

Int32 ParameterId(headless::Host& host, BaseObject* op, const std::string& symbol) {
    for (const headless::ParameterInfo& d : host.Describe(op))
        if (d.ident == symbol) return d.id;
    return 0;
}

// The particle outputs answer the host with a null object; their particles live in the
// linked group of the document's particle system, or in the emitter under the object.
std::string ParticleOutput(headless::Host& host, BaseObject* op) {
    Int32 mode = IntegerParameter(host, op, "PCLOUD_OUTPUT_MODE", 0);
    BaseDocument* doc = host.ActiveDocument();
    if (mode == 4) {
        GeListNode* group =
            headless::LinkTarget(op, ParameterId(host, op, "PCLOUD_PARTICLE_GROUP"));
        if (group)
            return "particles " + std::to_string(headless::GroupParticles(doc, group).size());
    }
    std::vector<BaseObject*> children = host.Children(op);
    if (mode == 5 && !children.empty() && headless::IsEmitter(children.front())) {
        size_t filled = 0;
        for (const headless::XpParticleView& p : headless::EmitterOf(children.front()).particles)
            filled += p.written ? 1 : 0;
        return "emitter " + std::to_string(filled);
    }
    return "none 0";
}

}  // namespace

std::string GeneratedOutput(headless::Host& host, BaseObject* op) {
    BaseObject* out = host.GeneratedObjects(op);
    if (!out) return "none 0";
    switch (host.NodeType(out)) {
        case Opolygon:
            return "polygon " + std::to_string(headless::ObjectPointCount(out));
        case Ospline:
            return "spline " + std::to_string(headless::ObjectPointCount(out));
        case Ohair:
            return "hair " + std::to_string(headless::HairGuidesOf(out).guideCount);
        default:
            return ParticleOutput(host, op);
    }
}

}  // namespace app
