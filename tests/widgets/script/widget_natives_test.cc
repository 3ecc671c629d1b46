// The natives of the script class "Widget", called the way a script call reaches them.

#include "widgets/script/widget_natives.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "script/callbacks/callback_table.h"
#include "script/callbacks/script_callback.h"
#include "script/interpreter/bytecode.h"
#include "script/values/value_rules.h"
#include "scriptapi/color/color_api.h"
#include "support/script/native_call.h"
#include "support/script/script_assembler.h"
#include "widget_script_fixture.h"
#include "widgets/core/widget_flags.h"
#include "widgets/script/color_objects.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

using test::NativeCall;

// Calls the natives of the script class Widget with script-style arguments and checks the effect
// on real widgets, their handlers, layout queue and callback tables. Most tests build a NativeCall
// through Call, pass the receiver as the first object argument, and read the result variable
// afterwards. The two lifetime tests instead call the bound native directly with a script variable
// as receiver, so that script code run by the native can empty that variable in the middle of the
// call. There a weak reference tracker tells when the widget is really gone.
class WidgetNativesTest : public test::WidgetScriptTest {
 protected:
  NativeCall Call(const char* name, VarType* result_type = nullptr) {
    return NativeCall(m_, widget_class_, name, result_type);
  }
  RefPtr<Widget> NamedFrame(const char* name, int32_t z_order = 0) {
    return test::MakeFrame(name, z_order);
  }
};

TEST_F(WidgetNativesTest, EveryNativeIsBoundAndNewWidgetsGetTheWidgetClass) {
  // The total is fixed on purpose: adding or removing a native of this class means changing this
  // number too.
  EXPECT_EQ(widget_class_->functions.Count(), 52u);
  EXPECT_EQ(GetWidgetScriptClass(), widget_class_);
  RefPtr<Widget> frame = NamedFrame("Panel0");
  EXPECT_EQ(frame->GetClass(), widget_class_);
  EXPECT_EQ(WidgetOfInstance(frame.Get()), frame.Get());

  // The formatted instance: class name, address, and the name when there is one.
  char text[128];
  widget_class_->FormatInstance(frame.Get(), text, sizeof(text));
  char address[32];
  // The address is padded to sixteen upper case hex digits, so 0x1234 would appear as
  // <0x0000000000001234>. The cast makes the argument match the %llX format on every platform.
  std::snprintf(address, sizeof(address), "<0x%016llX>",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frame.Get())));
  EXPECT_EQ(std::string(text), std::string("Widget") + address + " { Name: 'Panel0' }");
  // With an empty name the whole braces part is left out, not printed with empty quotes.
  frame->SetName("");
  widget_class_->FormatInstance(frame.Get(), text, sizeof(text));
  EXPECT_EQ(std::string(text), std::string("Widget") + address);
}

TEST_F(WidgetNativesTest, AWidgetObjectAScriptMadeIsNoWidget) {
  // `new Widget` in a script: the VM makes the object, but no widget stands behind it.
  RefPtr<ManagedInstance> made =
      MakeInstanceRef(CreateInstance(m_.module(), widget_class_, true, nullptr));
  ASSERT_NE(made, nullptr);
  // This is the test that tells the two kinds of object apart: both have the class Widget, but
  // only one made in C++ as a Widget is answered here.
  EXPECT_EQ(WidgetOfInstance(made.Get()), nullptr);
  // The calls must return without touching the object as if it were a widget, since it has no name
  // or other widget state.
  Call("SetName").Object(widget_class_, made.Get()).OwnedText("x").Run();
  NativeCall name = Call("GetName", vm()->stringType);
  name.Object(widget_class_, made.Get()).Run();
  // A null string pointer and an empty string both count as no name.
  const char* got = static_cast<const char*>(name.result()->value.pointer);
  EXPECT_STREQ(got != nullptr ? got : "", "");  // no widget took the name
  char text[128];
  widget_class_->FormatInstance(made.Get(), text, sizeof(text));
  EXPECT_EQ(std::string(text).find("Name"), std::string::npos);
  made.Release();  // deleted as the plain object it is
}

TEST_F(WidgetNativesTest, ColorIntRoundTripsThroughTheFloatColour) {
  RefPtr<Widget> frame = NamedFrame("a");
  // The top byte is alpha, followed by red, green and blue: 0x80FF0000 gives alpha 128/255, red 1
  // and no green or blue. Reading it back must restore 0x80 exactly, so the conversion to float
  // and back may not lose a step.
  Call("SetColorInt")
      .Object(widget_class_, frame.Get())
      .Int(static_cast<int32_t>(0x80FF0000u))
      .Run();
  EXPECT_FLOAT_EQ(frame->GetColor().r, 1.0f);
  EXPECT_FLOAT_EQ(frame->GetColor().g, 0.0f);
  EXPECT_FLOAT_EQ(frame->GetColor().b, 0.0f);
  EXPECT_FLOAT_EQ(frame->GetColor().a, 128.0f / 255.0f);
  NativeCall get = Call("GetColorInt", vm()->intType);
  get.Object(widget_class_, frame.Get()).Run();
  EXPECT_EQ(static_cast<uint32_t>(get.result()->value.i), 0x80FF0000u);
}

TEST_F(WidgetNativesTest, ColorObjectsAreTheScriptApisColour) {
  ASSERT_NE(color_class_, nullptr);
  RefPtr<Widget> frame = NamedFrame("a");
  RefPtr<Widget> other = NamedFrame("b");
  // The alpha of 2 lies outside the usual range on purpose: it must arrive and come back
  // unclamped.
  RefPtr<ManagedInstance> color = NewColor(0.25f, 0.5f, 0.75f, 2.0f);
  const auto channels = [](const WidgetColor& c) { return std::vector<float>{c.r, c.g, c.b, c.a}; };
  const std::vector<float> kSet{0.25f, 0.5f, 0.75f, 2.0f};

  Call("SetColor").Object(widget_class_, frame.Get()).Object(color_class_, color.Get()).Run();
  EXPECT_EQ(channels(frame->GetColor()), kSet);
  // Null and objects that are no colour leave the colour alone.
  Call("SetColor").Object(widget_class_, frame.Get()).Object(color_class_, nullptr).Run();
  Call("SetColor").Object(widget_class_, frame.Get()).Object(widget_class_, other.Get()).Run();
  EXPECT_EQ(channels(frame->GetColor()), kSet);

  // The result variable is made strong so that it holds the new colour object, which nothing else
  // refers to.
  NativeCall get = Call("GetColor", color_class_).StrongResult();
  get.Run(frame.Get());
  const auto* made = dynamic_cast<const API::Color*>(get.ResultObject());
  ASSERT_NE(made, nullptr);
  // The getter makes a fresh object, so a script that changes it does not change the object once
  // passed to SetColor.
  EXPECT_NE(made, color.Get());
  EXPECT_EQ(made->GetClass(), color_class_);
  EXPECT_EQ((std::vector<float>{made->r, made->g, made->b, made->a}), kSet);
  // Drops the reference the strong result holds; without this the colour made by the getter would
  // stay alive.
  get.result()->ClearValue(get.result());
}

// A context whose "Color" is a script class of its own cannot make the engine's colour; without
// a context the linked class makes it.
TEST_F(WidgetNativesTest, NewColoursNeedTheNativeColourClassOfTheContext) {
  // The child context has its own class under the name Color, so the lookup there finds that one
  // before the engine's.
  RefPtr<ScriptContext> other = ScriptContext::CreateChild(m_.root());
  other->AddType(
      new ManagedClass(other.Get(), "Color", sizeof(ManagedScriptInstance), vm()->managedRootClass),
      0);
  const WidgetColor rgba{1, 2, 3, 4};
  // The class found by name is not the native one, and the answer is null rather than an object of
  // the wrong layout.
  EXPECT_EQ(NewScriptColor(other.Get(), rgba), nullptr);
  for (ScriptContext* context :
       {static_cast<ScriptContext*>(m_.module()), static_cast<ScriptContext*>(nullptr)}) {
    // MakeInstanceRef takes charge of the new object, so it goes at the end of each pass.
    RefPtr<ManagedInstance> made = MakeInstanceRef(NewScriptColor(context, rgba));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClass(), color_class_);
    WidgetColor back{};
    ASSERT_TRUE(ReadScriptColor(made.Get(), back));
    EXPECT_EQ((std::vector<float>{back.r, back.g, back.b, back.a}),
              (std::vector<float>{1, 2, 3, 4}));
  }
}

// NaN passes every clamp: an opacity that is not a number is refused where the script hands it
// in, and the widget keeps its own.
TEST_F(WidgetNativesTest, SetOpacityRefusesValuesThatAreNotNumbers) {
  RefPtr<Widget> frame = NamedFrame("a");
  // A valid value that differs from the usual extremes serves as the baseline: a bad value that
  // was clamped to 0 or 1 instead of refused would show.
  Call("SetOpacity").Object(widget_class_, frame.Get()).Float(0.25f).Run();
  EXPECT_EQ(frame->GetOpacity(), 0.25f);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    Call("SetOpacity").Object(widget_class_, frame.Get()).Float(bad).Run();
    EXPECT_EQ(frame->GetOpacity(), 0.25f) << bad;
    // The widget's own setter must refuse the same values, so C++ callers are covered as well as
    // scripts.
    frame->SetOpacity(bad);
    EXPECT_EQ(frame->GetOpacity(), 0.25f) << bad;
  }
}

TEST_F(WidgetNativesTest, FlagChangesInvalidateTheLayoutOnlyForVisibilityAndEnabling) {
  struct Case {
    const char* native;
    uint32_t initial;
    uint32_t bits;
    bool invalidates;
  };
  // A layout request needs a real change of a relevant bit. Setting VISIBLE on a visible widget or
  // clearing it on a hidden one queues nothing, and neither does changing DIRTY, even while
  // VISIBLE is set.
  const Case kCases[] = {
      {"SetFlags", 0, WidgetFlags::VISIBLE, true},
      {"SetFlags", WidgetFlags::VISIBLE, WidgetFlags::VISIBLE, false},
      {"SetFlags", 0, WidgetFlags::DIRTY, false},
      {"SetFlags", 0, WidgetFlags::DISABLED, true},
      {"ClearFlags", WidgetFlags::VISIBLE, WidgetFlags::VISIBLE, true},
      {"ClearFlags", 0, WidgetFlags::VISIBLE, false},
      {"ClearFlags", WidgetFlags::VISIBLE | WidgetFlags::DIRTY, WidgetFlags::DIRTY, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.native) + " " + std::to_string(c.bits));
    RefPtr<WorkspaceWidget> workspace(new WorkspaceWidget());
    RefPtr<Widget> frame = NamedFrame("f");
    workspace->AddChild(frame.Get());
    // Empties the queue of what AddChild put there, so it does not blur the count taken below.
    workspace->ProcessLayoutQueue();
    // Clears whatever flags a new frame starts with, so the widget has exactly the initial flags
    // of the case.
    frame->ClearFlags(~0u);
    frame->SetFlags(c.initial);
    // Counted after the flags are prepared, because those changes may queue work of their own;
    // only growth caused by the native is judged.
    const uint32_t queued = workspace->GetLayoutQueue().Count();
    NativeCall call = Call(c.native, vm()->intType);
    call.Object(widget_class_, frame.Get()).Int(static_cast<int32_t>(c.bits)).Run();
    // The native answers the flags as they were before the change. Clearing DIRTY from VISIBLE and
    // DIRTY, for example, still answers both bits.
    EXPECT_EQ(static_cast<uint32_t>(call.result()->value.i), c.initial);
    EXPECT_EQ(workspace->GetLayoutQueue().Count() > queued, c.invalidates);
    const bool set = std::string(c.native) == "SetFlags";
    EXPECT_EQ(frame->GetFlags() & c.bits, set ? c.bits : 0u);
  }
}

TEST_F(WidgetNativesTest, TreeNativesKeepZOrderAndRefuseCycles) {
  RefPtr<Widget> root = NamedFrame("root");
  RefPtr<Widget> c = NamedFrame("c", 2);
  RefPtr<Widget> a = NamedFrame("a", 0);
  RefPtr<Widget> b = NamedFrame("b", 1);
  // Added in the order c, a, b with z orders 2, 0, 1, so neither insertion order nor its reverse
  // would give the expected a, b, c.
  for (Widget* child : {c.Get(), a.Get(), b.Get()}) {
    Call("AddChild").Object(widget_class_, root.Get()).Object(widget_class_, child).Run();
  }
  std::vector<std::string> order;
  NativeCall first = Call("GetChildren", widget_class_);
  first.Object(widget_class_, root.Get()).Run();
  // Walks the children as a script does: GetChildren answers the first one, GetSibling the next,
  // and null ends the list.
  for (Instance* at = first.ResultObject(); at != nullptr;) {
    order.emplace_back(WidgetOfInstance(at)->GetName());
    NativeCall next = Call("GetSibling", widget_class_);
    next.Object(widget_class_, at).Run();
    at = next.ResultObject();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

  // The root is an ancestor of a: adding it below a would make a cycle.
  Call("AddChild").Object(widget_class_, a.Get()).Object(widget_class_, root.Get()).Run();
  // The refused call must leave both ends as they were: the root gets no parent, a gets no child,
  // and a still hangs below the root.
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(a->GetFirstChild(), nullptr);
  NativeCall parent = Call("GetParent", widget_class_);
  parent.Object(widget_class_, a.Get()).Run();
  EXPECT_EQ(parent.ResultObject(), root.Get());
}

TEST_F(WidgetNativesTest, GetHandlerAnswersNullOutsideTheAttachedHandlers) {
  RefPtr<Widget> frame = NamedFrame("f");
  RefPtr<ManagedInstance> handler = MakeInstanceRef(handler_class_->NewInstance(false));
  std::vector<std::string> log;
  test::RecordingHandler native_handler(&log, "native", false);
  frame->AddHandler(&native_handler);
  // Attached after the native handler, so the script handler has index 1 and the native one index
  // 0.
  Call("AddHandler").Object(widget_class_, frame.Get()).Object(handler_class_, handler.Get()).Run();
  NativeCall count = Call("GetNumHandlers", vm()->intType);
  count.Object(widget_class_, frame.Get()).Run();
  EXPECT_EQ(count.result()->value.i, 2);

  // Indices -1 and 2 lie outside the two attached handlers. Index 0 is valid but belongs to a
  // handler with no script object behind it, so a script gets null for it too.
  const struct {
    int32_t index;
    Instance* expected;
  } kCases[] = {{-1, nullptr}, {0, nullptr}, {1, handler.Get()}, {2, nullptr}};
  for (const auto& c : kCases) {
    NativeCall get = Call("GetHandler", handler_class_);
    StoreInstance(get.result(), *get.result(), handler.Get());  // must be overwritten
    get.Object(widget_class_, frame.Get()).Int(c.index).Run();
    EXPECT_EQ(get.ResultObject(), c.expected) << c.index;
  }
  // FindHandler: by the handler's class or one of its bases, null for an unrelated class.
  const struct {
    VarType* type;
    Instance* expected;
  } kFinds[] = {{handler_class_, handler.Get()},
                {vm()->managedRootClass, handler.Get()},
                {component_class_, nullptr}};
  for (const auto& c : kFinds) {
    NativeCall find = Call("FindHandler", handler_class_);
    find.Object(widget_class_, frame.Get()).Type(c.type).Run();
    EXPECT_EQ(find.ResultObject(), c.expected) << c.type->name;
  }
  Call("RemoveHandler")
      .Object(widget_class_, frame.Get())
      .Object(handler_class_, handler.Get())
      .Run();
  // The native handler is a local declared after the frame and is destroyed before it, so it has
  // to be detached first or the frame would keep a dangling pointer.
  frame->RemoveHandler(&native_handler);
  EXPECT_EQ(frame->GetHandlerCount(), 0u);
}

// EmitCallback runs script callbacks out of the widget's own table: a callback that drops the
// script's last reference to the widget must not free the table the emit still walks.
TEST_F(WidgetNativesTest, EmitCallbackSurvivesACallbackThatReleasesTheWidget) {
  Variable* holder = m_.module()->NewVariable(widget_class_, VAR_STRONG, 1, true, "holder");
  // Cleared first because the assignment below treats the variable as one that may already hold an
  // object.
  holder->value.pointer = nullptr;
  RefPtr<Widget> frame = NamedFrame("dropped");
  AssignObjectValue(holder, holder, frame.Get());
  // The tracker can be asked after the widget is deleted: its target turns null at that moment,
  // and it does not keep the widget alive.
  RefPtr<WeakPtrTracker> tracker(frame->GetWeakRef());
  frame.Release();  // the script's variable holds it alone

  // A global function that counts its calls and lets go of the widget.
  Funct* drop = m_.module()->NewFunct(FUNC_SCRIPT, m_.module()->InternString("Drop"));
  drop->result = vm()->voidResult;
  Variable* calls = Counter("calls");
  test::ScriptAssembler a(m_.module());
  a.One(OP_INC, a.Record(calls));
  // The first run drops the last script reference to the widget. The second run finds the variable
  // already empty.
  a.One(OP_RELEASE, a.Record(holder));
  a.Return();
  a.Finish(drop);
  m_.module()->AddGlobalFunction(drop);
  // Drop was just added at the end, so the function count is its position counted from one.
  const FunctionRef ref{m_.module(), nullptr, static_cast<uint16_t>(m_.module()->functions.Count()),
                        0};
  constexpr int32_t kEvent = 7;
  // Passing true creates the table when the widget has none yet.
  CallbackTable* table =
      WidgetOfInstance(static_cast<Instance*>(holder->value.pointer))->GetCallbackTable(true);
  table->AddCallback(kEvent, &ref);
  // The same function is registered twice for one event, so the table still has an entry to run
  // after the first callback has released the widget.
  table->AddCallback(kEvent, &ref);

  Funct* emit = test::BoundFunction(widget_class_, "EmitCallback");
  ASSERT_NE(emit, nullptr);
  Variable* result = m_.module()->NewVariable(vm()->boolType, 0, 1, true, "r");
  Variable* event = m_.module()->NewVariable(vm()->intType, 0, 1, true, "e");
  event->value.i = kEvent;
  // The holder itself is passed as the receiver, so the callback empties the very variable the
  // native was called with. Only a reference taken by the native can keep the widget alive from
  // then on.
  test::CallNative(reinterpret_cast<ScriptNative>(emit->code), emit, {holder, event}, result);
  EXPECT_EQ(calls->value.i, 2);         // the table lived on for the second callback
  EXPECT_EQ(tracker->target, nullptr);  // and went with the widget once the emit was over
}

// AddChild tells the parent's handlers: one that drops the script's last reference to the parent
// must leave it alive until the native is done with it.
TEST_F(WidgetNativesTest, AddChildSurvivesAHandlerThatReleasesTheParent) {
  // The handler methods have to exist before a class is derived and one of them overridden.
  DeclareHandlerMethods();
  Class* dropper = Derive(handler_class_, "Dropper");
  Variable* holder = m_.module()->NewVariable(widget_class_, VAR_STRONG, 1, true, "holder");
  holder->value.pointer = nullptr;
  OverrideWith(dropper, "OnChildAdd", [&](test::ScriptAssembler& a, Funct* body) {
    a.One(OP_RELEASE, a.Record(holder));
    // Answers 0, so the handler does not claim the event.
    a.LoadImm(a.Record(body->result), 0);
  });
  RefPtr<ManagedInstance> handler = MakeInstanceRef(dropper->NewInstance(false));
  RefPtr<Widget> parent = NamedFrame("parent");
  parent->AddHandler(ScriptedWidgetEventHandler::FromInstance(handler.Get()));
  AssignObjectValue(holder, holder, parent.Get());
  RefPtr<WeakPtrTracker> tracker(parent->GetWeakRef());
  parent.Release();  // the script's variable holds it alone
  RefPtr<Widget> child = NamedFrame("child");
  // The child travels in a script variable of its own, because the direct call takes its arguments
  // as variables.
  Variable* child_arg = m_.module()->NewVariable(widget_class_, 0, 1, true, "child");
  child_arg->value.pointer = nullptr;
  StoreInstance(child_arg, *child_arg, child.Get());

  Funct* add = test::BoundFunction(widget_class_, "AddChild");
  ASSERT_NE(add, nullptr);
  test::CallNative(reinterpret_cast<ScriptNative>(add->code), add, {holder, child_arg}, nullptr);
  // Shows that the handler really ran and released the parent during the call; without this the
  // next check would prove little.
  EXPECT_EQ(holder->value.pointer, nullptr);
  EXPECT_EQ(tracker->target, nullptr);  // gone once the native let go of it
  // The child outlives the parent through its own reference, and must not be left pointing at the
  // deleted widget.
  EXPECT_EQ(child->GetParent(), nullptr);
  // Empties the argument so that the module's variable no longer refers to the child when the test
  // ends.
  StoreInstance(child_arg, *child_arg, nullptr);
}

TEST_F(WidgetNativesTest, CallbackNativesWithoutATableAnswerFalse) {
  RefPtr<Widget> frame = NamedFrame("f");
  for (const char* native : {"EmitCallback", "RemoveCallback"}) {
    NativeCall call = Call(native, vm()->boolType);
    // Preset to true, so the natives must actively write false and cannot just leave the result
    // alone.
    call.result()->value.i = 1;
    call.Object(widget_class_, frame.Get()).Int(7).Int(1).Run();
    EXPECT_EQ(call.result()->value.i & 0xFF, 0) << native;
  }
  // Asked with false, which does not create a table: neither native may have made one on the way
  // to its answer.
  EXPECT_EQ(frame->GetCallbackTable(false), nullptr);
}

}  // namespace
}  // namespace tsr
