// SPDX-License-Identifier: MIT
#pragma once
// The editor view an object draws into.

#include "host_access.h"

class BaseDraw {
public:
    BaseDraw() = delete;
    void DrawHandle(const Vector& position, Int32 kind, Int32 flags) {
        Host().draw.drawHandle(this, &position, kind, flags);
    }
};
