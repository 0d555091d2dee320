// SPDX-License-Identifier: MIT
#pragma once
// What a generator object uses while the host evaluates it: the hierarchy help, its cache
// and change state, and the operations it runs on the objects it makes.

#include "nodes.h"

class BaseThread;

enum : Int32 { DIRTYFLAGS_DATA = 2, DIRTYFLAGS_MATRIX = 4 };

// Handed to a generator for one evaluation.
class HierarchyHelp {
  public:
    HierarchyHelp() = delete;
    BaseDocument* GetDocument() { return Host().generator.hhDocument(this); }
    BaseThread* GetThread() { return Host().generator.hhThread(this); }
};

// True when op changed (in the ways flags name) since its cache was built.
inline Bool IsDirty(BaseObject* op, Int32 flags) {
    return Host().generator.isDirty(op, flags);
}
// True when op's cache must be rebuilt.
inline Bool CheckCache(BaseObject* op, HierarchyHelp* hh) {
    return Host().generator.checkCache(op, hh);
}
// op's current cache, or null.
inline BaseObject* GetCache(BaseObject* op, HierarchyHelp* hh) {
    return Host().generator.cache(op, hh);
}
// Copies src's tags onto dst; true on success.
inline Bool CopyTagsTo(BaseObject* src, BaseObject* dst, Int32 visible, Int32 variable,
                       Int32 hierarchical, void* aliasTable) {
    return Host().generator.copyTags(src, dst, visible, variable, hierarchical, aliasTable);
}
// Runs the execution operation of op's own plug-in.
inline void ExecuteObject(BaseObject* op, BaseDocument* doc, BaseThread* bt, Int32 priority,
                          Int32 flags) {
    Host().generator.execute(op, doc, bt, priority, flags);
}
