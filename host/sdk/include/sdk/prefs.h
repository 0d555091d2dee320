// SPDX-License-Identifier: MIT
#pragma once
// Preference pages: a plug-in's page in the host's preferences window, whose values live in
// the host's world preferences, and the host's helpers for keeping them there.

#include "container.h"
#include "plugins.h"

class PrefsDialogObject : public NodeData {
  public:
    // The page's own value initialisation, for one parameter; desc may be null.
    virtual Bool InitValues(const DescID&, Description* /*desc*/) { return true; }
    // Parameter read and write: false leaves the value to the host (the node's container).
    virtual Bool GetDParameter(GeListNode*, const DescID&, GeData& /*value*/, Int32& /*flags*/) {
        return false;
    }
    virtual Bool SetDParameter(GeListNode*, const DescID&, const GeData& /*value*/,
                               Int32& /*flags*/) {
        return false;
    }
    // Whether a parameter can be edited now.
    virtual Bool GetDEnabling(GeListNode*, const DescID&, Int32 /*flags*/) { return true; }
    Bool GetDDescription(GeListNode*, Description*, Int32&) override { return false; }

    // What the host calls, in plain records. A text read comes back in host memory, which
    // the host releases.
    virtual Bool HostReadParameter(GeListNode* node, const DescID* id, HostValue* out);
    virtual Bool HostWriteParameter(GeListNode* node, const DescID* id, const HostValue* value);
};

// Registers a preference page (plug-in type 35); parent 0 puts it at the top level.
Bool RegisterPrefPlugin(Int32 id, NodeAllocator allocator, const String& name,
                        const String& description, Int32 parent, Int32 sortId);

// The host's preference-value initialisation of a text entry (see HostPrefsApi).
inline void InitPrefsValue(BaseContainer* bc, Int32 entry, const String& value, Description* desc,
                           const DescID& paramId) {
    GeData data(value);
    HostValue v = data.Value();
    Host().prefs.initValue(bc, entry, &v, desc, paramId[0].id);
}

// Tells the host that a world preference was written.
inline void PrefsWritten() {
    Host().prefs.written();
}
