// SPDX-License-Identifier: MIT
#pragma once
// What the framework's c4d_main calls in the module.

#include "host_access.h"

Bool ModuleStart();
Bool ModuleMessage(Int32 id, void* data);
void ModuleEnd();

extern "C" Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3);
