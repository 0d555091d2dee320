// SPDX-License-Identifier: MIT
// Module entry: registers every plug-in in a fixed order and prints the version line.

#include "brumovis_prefs.h"
#include "module_version.h"
#include "object/recorded_batches.h"
#include "object/rerenderobject.h"
#include "object/timer_message.h"
#include "object/voxel_post.h"
#include "program_tables.h"
#include "sdk/feedback.h"
#include "sdk/module_entry.h"
#include "sdk/plugins.h"
#include "shader/brumovis_shader.h"
#include "videopost/render_record_buffer.h"
#include "videopost/vprenderrecord.h"

Bool ModuleStart() {
    // Registration results are ignored: one plug-in failing leaves the others available.
    RegisterPointObject();
    RegisterRenderRecord();
    RegisterRayShader();
    RegisterVoxelRender();
    RegisterTimerMessage();
    RegisterPrefsPage();
    GePrint(String("Brumovis Version ") + String(kModuleVersion) + String(" installed..."));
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
