// SPDX-License-Identifier: MIT
#include "object/loading/load_status.h"

#include "sdk/feedback.h"

// The percent goes to the status bar as given; nothing here clamps it.
void ShowLoadPercent(Int32 percent) {
    StatusSetBar(percent);
}

// For example, done 1200 and total 5000 read "Loading : 1200 of 5000".
void ShowLoadProgress(Int64 done, Int64 total) {
    StatusSetText(String("Loading : ") + String::IntToString(done) + String(" of ") +
                  String::IntToString(total));
}

void ClearLoadStatus() {
    StatusClear();
}

void ShowLoadOutOfMemory(const String& path) {
    StatusSetText(String("Not enough memory to load ") + path);
}
