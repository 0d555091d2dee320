// SPDX-License-Identifier: MIT
#pragma once
// The host's evaluation of generators: before it draws, renders or converts a document it
// asks every generator object for its objects and keeps the answer as the object's cache,
// together with the change counts the answer was built from.

#include "node.h"

namespace headless {

// What a generator is handed while the host evaluates it.
struct Hierarchy {
    Document* doc = nullptr;
    BaseThread* thread = nullptr;
};

// Asks every generator of doc for its objects, in tree order. Objects a generator inserts,
// moves or frees while it runs are safe: each generator is looked up again before its turn.
void EvaluateDocument(Document* doc);
// Asks one generator (in doc) for its objects and keeps the answer as its cache.
void EvaluateGenerator(Node* op, Document* doc);

// Marks a change of a node's data or of its matrix.
inline void TouchData(Node* n) {
    ++n->dataCount;
}
inline void TouchMatrix(Node* n) {
    ++n->matrixCount;
}

// The table's calls on generators and their caches.
HostGeneratorApi GeneratorApi();

}  // namespace headless
