// SPDX-License-Identifier: MIT
#pragma once
// The feedback calls behind the host table.

#include "api/host_table.h"

namespace headless {

class Feedback;
struct FolderListing;

void Print(Feedback& f, const char* line);
void StatusText(Feedback& f, const char* text);
void StatusBar(Feedback& f, Int32 percent);
void StatusSpin(Feedback& f);
void StatusClear(Feedback& f);
char* FileSelect(Feedback& f, Int32 type, Int32 flags, const char* title, const char* forceSuffix);
void Message(Feedback& f, const char* text);
void Message(Feedback& f, const char* text);
Bool Question(Feedback& f, const char* text);

FolderListing* BrowseAlloc();
void BrowseFree(FolderListing* l);
void BrowseInit(FolderListing* l, const char* folder);
Bool BrowseNext(FolderListing* l);
Bool BrowseIsFolder(const FolderListing* l);
const char* BrowseName(const FolderListing* l);

// The table's feedback calls: console, status bar, dialogs and folder listing.
HostFeedbackApi FeedbackApi();

}  // namespace headless
