// SPDX-License-Identifier: MIT
// Module entry: registers every plug-in in a fixed order and prints the version line.

#include "brumovis_prefs.h"
#include "module_version.h"
#include "object/draw/program_tables.h"
#include "object/recorded_batches.h"
#include "object/rerenderobject.h"
#include "object/timer_message.h"
#include "object/voxel/voxel_post.h"
#include "sdk/feedback.h"
#include "sdk/module_entry.h"
#include "sdk/plugins.h"
#include "shader/brumovis_shader.h"
#include "videopost/render_record_buffer.h"
#include "videopost/vprenderrecord.h"

namespace {

// Registration results are ignored: one plug-in failing, also through a refused allocation
// for its texts, leaves it unavailable and the others registered.
void Register(Bool (*registration)()) {
    try {
        registration();
    } catch (...) {
    }
}

// One version line per start, whatever the registrations met. Its text needs memory: a
// refused allocation is tried once more.
void PrintVersionLine() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            GePrint(String("Brumovis Version ") + String(kModuleVersion) + String(" installed..."));
            return;
        } catch (...) {
        }
    }
}

}  // namespace

Bool ModuleStart() {
    Register(RegisterPointObject);
    Register(RegisterRenderRecord);
    Register(RegisterRayShader);
    Register(RegisterVoxelRender);
    Register(RegisterTimerMessage);
    Register(RegisterPrefsPage);
    PrintVersionLine();
    return true;
}

Bool ModuleMessage(Int32 id, void*) {
    switch (id) {
        case 0:
            return true;
        case 1:
            return InitModuleResource();
        default:
            return false;
    }
}

void ModuleEnd() {
    FreePointProgramTables();
    FreeRenderRecordBuffer();
    DropRecordedBatches(nullptr);  // host memory: released while the host still runs
}
