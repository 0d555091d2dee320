// SPDX-License-Identifier: MIT
#pragma once
// The module's page in the host's preferences window: the version text, the button that
// checks for a newer version, and the settings the update check and the geo lookup read.
// Every value lives in the module's sub-container of the world preferences.

#include "sdk/prefs.h"

// Parameters of the page's description "Prefsmyprefs".
enum : Int32 {
    PREFS_PAGE_VERSION = 1000,          // text, kept under PREFS_VERSION
    PREFS_PAGE_ORDER_REFERENCE = 1001,  // text, kept under PREFS_ORDER_REFERENCE
    PREFS_PAGE_CHECK_UPDATE = 1007,     // button: runs the update check
    PREFS_PAGE_GEO_SERVICE = 1010,      // text, kept under PREFS_GEO_SERVICE
    PREFS_PAGE_UPDATE_SERVICE = 1011,   // text, kept under PREFS_UPDATE_SERVICE
};

class MyPrefs : public PrefsDialogObject {
  public:
    Bool Init(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, Int32& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, Int32& flags) override;
    Bool GetDEnabling(GeListNode* node, const DescID& id, Int32 flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value,
                       Int32& flags) override;
    Bool InitValues(const DescID& id, Description* description) override;
};

// A new page in host memory, or null when the host refuses it.
NodeData* AllocPrefsPage();
// Registers the page (plug-in type 35); true whatever the host answers.
Bool RegisterPrefsPage();
// The module's sub-container of the world preferences, made empty when missing; null only
// when the host cannot provide it.
BaseContainer* GetPrefsContainer();
