// SPDX-License-Identifier: MIT
#pragma once
// Table entries for threads, and for a running render's records, rays and pixel hits.

#include <vector>

#include "api/host_table.h"

namespace headless {

struct HostState;

Int32 CurrentThreadId();
void LockWord(Int32* word);
void UnlockWord(Int32* word);
void QueueMainThreadEvent(Int32 id);
// The queued main-thread events, oldest first; the queue is left empty.
std::vector<Int32> TakeMainThreadEvents(HostState& s);

void* RenderContextRecord(Render* render, Int32 which);
Bool RenderContextRay(Render* render, Float x, Float y, HostRay* out);
const PixelHit* PixelSurfaceHit(VolumeData* vd);

}  // namespace headless
