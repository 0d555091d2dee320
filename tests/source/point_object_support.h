// SPDX-License-Identifier: MIT
#pragma once
// A host document with one point-cloud object, driven as the host drives it: buttons
// pressed with the file dialog answered, parameters changed by the user.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "module_host.h"
#include "object/point_object_ids.h"
#include "object/rerenderobject.h"
#include "object/timer_message.h"
#include "prefs_ids.h"

class PointObjectTest : public ModuleHostTest {
  protected:
    void SetUp() override {
        PendingCommand = 0;
        ModuleHostTest::SetUp();
        // A coded file writes PCLOUD_EPSG, whose lookup would leave the machine: off here.
        AutoContainer prefs;
        prefs->SetString(PREFS_GEO_SERVICE, "");
        host->WorldPreferences()->SetContainer(ID_PREFS_PAGE, *prefs);
        op = host->CreateObject(doc, ID_POINT_OBJECT);
        ASSERT_NE(op, nullptr);
    }

    static BrumovisObject& Object(BaseObject* node) {
        return *static_cast<BrumovisObject*>(node->GetNodeData());
    }
    BrumovisObject& Object() { return Object(op); }
    PointStore& Store() { return Object().Store(); }
    BaseContainer& Data() { return *op->GetDataInstance(); }

    // Presses a button with the next file dialog answered by path (nullopt cancels).
    void Press(Int32 button, std::optional<std::string> answer = std::nullopt) {
        host->Log().fileAnswers.push_back(answer);
        host->PressButton(op, button);
    }

    void Change(Int32 id, Int32 v) {
        host->ChangeParameter(op, id, Value(ValueType::Int32, [&](HostValue& h) { h.i = v; }));
    }
    void Change(Int32 id, Float v) {
        host->ChangeParameter(op, id, Value(ValueType::Float, [&](HostValue& h) { h.f = v; }));
    }
    void Change(Int32 id, const Vector& v) {
        host->ChangeParameter(op, id, Value(ValueType::Vector, [&](HostValue& h) { h.v = v; }));
    }
    void Change(Int32 id, const char* v) {
        host->ChangeParameter(op, id, Value(ValueType::String, [&](HostValue& h) { h.s = v; }));
    }

    Int32 BlockCount() {
        Int32 n = 0;
        for (Int32 g = 0; g < Store().groups.GetCount(); ++g)
            n += Store().groups[g].blocks.GetCount();
        return n;
    }
    PointBlock& Block(Int32 index) { return *Store().BlockAt(index); }
    std::string Text(Int32 id) { return Data().GetString(id).c_str(); }

    BaseObject* op = nullptr;

  private:
    template <class Fill>
    static HostValue Value(ValueType type, Fill fill) {
        HostValue h;
        h.type = type;
        fill(h);
        return h;
    }
};
