// SPDX-License-Identifier: MIT
#pragma once
// The editor view an object draws into, and the per-object draw context of one drawing.

#include "container.h"
#include "host_access.h"
#include "nodes.h"

class BaseDraw {
  public:
    BaseDraw() = delete;
    void DrawHandle(const Vector& position, Int32 kind, Int32 flags) {
        Host().draw.drawHandle(this, &position, kind, flags);
    }
    // A view parameter (1888: whether objects draw in it); an empty value when unknown.
    GeData GetParameterData(Int32 id) {
        HostValue v;
        return Host().view.parameter(this, id, &v) ? GeData::FromHost(v) : GeData();
    }
    void SetPointSize(Float size) { Host().view.setPointSize(this, size); }
    BaseObject* GetSceneCamera(BaseDocument* doc) { return Host().view.sceneCamera(this, doc); }
    BaseObject* GetEditorCamera() { return Host().view.editorCamera(this); }
    void SetMatrix_Matrix(BaseObject* op, const Matrix& m) { Host().view.setMatrix(this, op, &m); }
};

class BaseDrawHelp {
  public:
    BaseDrawHelp() = delete;
    BaseDocument* GetDocument() { return Host().view.helpDocument(this); }
    Matrix GetMg() {
        Matrix m;
        Host().view.helpMatrix(this, &m);
        return m;
    }
};

// Object state 2: whether the editor shows the object.
inline Int32 GetObjectState(BaseObject* op, Int32 state) {
    return Host().view.objectState(op, state);
}

// A document's current time in seconds (0 when the denominator is 0).
inline Float GetDocumentTime(BaseDocument* doc) {
    Int64 num = 0, den = 0;
    Host().view.documentTime(doc, &num, &den);
    return den == 0 ? 0.0 : static_cast<Float>(num) / static_cast<Float>(den);
}
