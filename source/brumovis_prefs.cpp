// SPDX-License-Identifier: MIT
#include "brumovis_prefs.h"

#include <new>

#include "module_version.h"
#include "object/loading/geo_service.h"
#include "prefs_ids.h"
#include "sdk/memory.h"
#include "update_check.h"

namespace {

// Page texts kept as they are, each under its own entry; an address reads as its default
// until one is stored.
struct TextSetting {
    // Matched against the first level of a DescID, and this is the page's parameter id; entry is
    // the key under which the text is kept in the page's preferences container.
    Int32 param;
    Int32 entry;
    const char* fallback;
};

// FindSetting searches this table in order. The order reference reads as "" until a value is
// stored, and the two service texts read as kDefaultGeoService and kDefaultUpdateService.
constexpr TextSetting kTextSettings[] = {
    {PREFS_PAGE_ORDER_REFERENCE, PREFS_ORDER_REFERENCE, ""},
    {PREFS_PAGE_GEO_SERVICE, PREFS_GEO_SERVICE, kDefaultGeoService},
    {PREFS_PAGE_UPDATE_SERVICE, PREFS_UPDATE_SERVICE, kDefaultUpdateService},
};

// Only the first DescID level is compared. Any id outside the table gives null, the version
// included, so callers must handle the version separately.
const TextSetting* FindSetting(const DescID& id) {
    for (const TextSetting& s : kTextSettings)
        if (s.param == id[0].id) return &s;
    return nullptr;
}

}  // namespace

// Seeds the version entry. An exception or a missing container is ignored, so Init reports success
// even when nothing was seeded.
Bool MyPrefs::Init(GeListNode*) {
    try {
        InitValues(DescID(PREFS_PAGE_VERSION), nullptr);
    } catch (...) {
    }
    return true;
}

// data is cast before the type is known, but it is dereferenced only after the
// MSG_DESCRIPTION_COMMAND test. Every message, the button's included, still goes on to the base
// class.
Bool MyPrefs::Message(GeListNode* node, Int32 type, void* data) {
    try {
        auto* command = static_cast<DescriptionCommand*>(data);
        if (type == MSG_DESCRIPTION_COMMAND && command &&
            command->id[0].id == PREFS_PAGE_CHECK_UPDATE)
            CheckForUpdate();
    } catch (...) {
    }
    return PrefsDialogObject::Message(node, type, data);
}

// The description must load before the version is seeded and the flag is set. A null description
// or a failed load returns false without asking the base class.
Bool MyPrefs::GetDDescription(GeListNode* node, Description* description, Int32& flags) {
    try {
        if (!description || !description->LoadDescription(String("Prefsmyprefs"))) return false;
        InitValues(DescID(PREFS_PAGE_VERSION), description);
        flags |= DESCFLAGS_DESC_LOADED;
    } catch (...) {
        return false;
    }
    return PrefsDialogObject::GetDDescription(node, description, flags);
}

// The version is read with no fallback, and the table's texts are read with their fallbacks. Any
// other id, and every id when the container is missing, is answered by the base class.
Bool MyPrefs::GetDParameter(GeListNode* node, const DescID& id, GeData& value, Int32& flags) {
    try {
        BaseContainer* prefs = GetPrefsContainer();
        const TextSetting* setting = FindSetting(id);
        if (prefs && id[0].id == PREFS_PAGE_VERSION) {
            value = GeData(prefs->GetString(PREFS_VERSION));
        } else if (prefs && setting) {
            value = GeData(prefs->GetString(setting->entry, String(setting->fallback)));
        } else {
            return PrefsDialogObject::GetDParameter(node, id, value, flags);
        }
        flags |= DESCFLAGS_DESC_LOADED;
        return true;
    } catch (...) {
        return false;
    }
}

// Routes ids the same way GetDParameter does, so a value that is written can be read back under
// the same entry.
Bool MyPrefs::SetDParameter(GeListNode* node, const DescID& id, const GeData& value, Int32& flags) {
    try {
        BaseContainer* prefs = GetPrefsContainer();
        const TextSetting* setting = FindSetting(id);
        if (prefs && id[0].id == PREFS_PAGE_VERSION) {
            prefs->SetString(PREFS_VERSION, value.GetString());
        } else if (prefs && setting) {
            prefs->SetString(setting->entry, value.GetString());
        } else {
            return PrefsDialogObject::SetDParameter(node, id, value, flags);
        }
        flags |= DESCFLAGS_DESC_LOADED;
        // Reached only after one of this page's own entries was stored; the base-class path
        // returns before this.
        PrefsWritten();
        return true;
    } catch (...) {
        return false;
    }
}

// The answer is always the base class's; the version rewrite happens as a side effect each time
// the host asks.
Bool MyPrefs::GetDEnabling(GeListNode* node, const DescID& id, Int32 flags) {
    try {
        // The version field always shows this module's version, whatever was typed in it.
        if (id[0].id == PREFS_PAGE_VERSION && node)
            node->SetParameter(DescID(PREFS_PAGE_VERSION), GeData(String(kModuleVersion)), 0);
    } catch (...) {
    }
    return PrefsDialogObject::GetDEnabling(node, id, flags);
}

// Only the version id is seeded, with kModuleVersion. Other ids return true and leave the
// container alone; the answer is false only when there is no container.
Bool MyPrefs::InitValues(const DescID& id, Description* description) {
    BaseContainer* prefs = GetPrefsContainer();
    if (!prefs) return false;
    if (id[0].id == PREFS_PAGE_VERSION)
        InitPrefsValue(prefs, PREFS_VERSION, String(kModuleVersion), description, id);
    return true;
}

// Placement new builds the page in zeroed host memory.
NodeData* AllocPrefsPage() {
    void* memory = HostAllocClear(sizeof(MyPrefs), "brumovis_prefs", 241);
    if (!memory) return nullptr;
    return new (memory) MyPrefs;
}

// The result of RegisterPrefPlugin is not checked.
Bool RegisterPrefsPage() {
    constexpr Int32 kSortPosition = 10000060;
    RegisterPrefPlugin(ID_PREFS_PAGE, AllocPrefsPage, GeLoadString(10003), String("BrumovisPrefs"),
                       0, kSortPosition);
    return true;
}

// The first call creates an empty sub-container under ID_PREFS_PAGE, and later calls find that
// one.
BaseContainer* GetPrefsContainer() {
    BaseContainer* world = GetWorldContainerInstance();
    if (!world) return nullptr;
    if (BaseContainer* prefs = world->GetContainerInstance(ID_PREFS_PAGE)) return prefs;
    AutoContainer empty;
    if (!empty.get()) return nullptr;
    world->SetContainer(ID_PREFS_PAGE, *empty);
    // Fetched from the world container again rather than taking empty's pointer, because empty
    // lives only in this scope.
    return world->GetContainerInstance(ID_PREFS_PAGE);
}
