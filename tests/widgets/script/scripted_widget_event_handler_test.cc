// Scripted event handlers and components on the real interpreter: script bodies answer the
// widget events, attached widgets keep their handlers alive, and the registrators link the
// handler, component and WidgetType classes.

#include "widgets/script/scripted_widget_event_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "script/natives/call_into_script.h"
#include "script/natives/result_writers.h"
#include "script/types/script_types.h"
#include "script/values/value_rules.h"
#include "support/process/capture_log.h"
#include "widget_script_fixture.h"
#include "widgets/events/widget_event.h"
#include "widgets/script/scripted_widget_component.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"
#include "widgets/workspace/workspace_widget_class.h"

namespace tsr {
namespace {

class ScriptedHandlerTest : public test::WidgetScriptTest {
 protected:
  ScriptedHandlerTest() {
    DeclareHandlerMethods();
    clicker_ = Derive(handler_class_, "Clicker");
    parent_ = test::MakeFrame("parent");
    child_ = test::MakeFrame("child");
    parent_->AddChild(child_.Get());
    parent_->AddHandler(&parent_handler_);
  }
  ~ScriptedHandlerTest() override { parent_->RemoveHandler(&parent_handler_); }

  RefPtr<ManagedInstance> NewHandler(Class* type) {
    return MakeInstanceRef(type->NewInstance(false));
  }
  ScriptedWidgetEventHandler* AsHandler(const RefPtr<ManagedInstance>& instance) {
    return ScriptedWidgetEventHandler::FromInstance(instance.Get());
  }
  bool Click() {
    WidgetEventClick click(child_.Get(), 3, 4);
    return child_->DispatchEvent(click);
  }

  Class* clicker_;
  RefPtr<Widget> parent_;
  RefPtr<Widget> child_;
  std::vector<std::string> log_;
  test::RecordingHandler parent_handler_{&log_, "parent", false};
};

TEST_F(ScriptedHandlerTest, TheClickResultDecidesWhetherTheEventBubbles) {
  for (const int32_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    Class* type = Derive(handler_class_, answer ? "Handles" : "Passes");
    Variable* clicks = Counter("clicks");
    Override(type, "OnClick", answer, clicks);
    RefPtr<ManagedInstance> handler = NewHandler(type);
    child_->AddHandler(AsHandler(handler));
    log_.clear();
    EXPECT_EQ(Click(), answer != 0);
    EXPECT_EQ(clicks->value.i, 1);
    // The parent hears of the click only when the script did not handle it.
    EXPECT_EQ(log_.empty(), answer != 0);
    child_->RemoveHandler(AsHandler(handler));
  }
}

TEST_F(ScriptedHandlerTest, AnOnEventAnswerSuppressesTheTypedCall) {
  Variable* clicks = Counter("clicks");
  Variable* events = Counter("events");
  Override(clicker_, "OnClick", 1, clicks);
  Override(clicker_, "OnEvent", 1, events);
  RefPtr<ManagedInstance> handler = NewHandler(clicker_);
  child_->AddHandler(AsHandler(handler));
  EXPECT_TRUE(Click());
  EXPECT_EQ(events->value.i, 1);
  EXPECT_EQ(clicks->value.i, 0);
  child_->RemoveHandler(AsHandler(handler));
}

TEST_F(ScriptedHandlerTest, AttachedWidgetsHoldTheHandlerUntilTheLastDetach) {
  Variable* detaches = Counter("detaches");
  Override(clicker_, "HandlerDeattached", 0, detaches);
  RefPtr<ManagedInstance> handler = NewHandler(clicker_);
  RefPtr<WeakPtrTracker> tracker(handler->GetWeakRef());
  ScriptedWidgetEventHandler* part = AsHandler(handler);
  parent_->AddHandler(part);
  child_->AddHandler(part);
  EXPECT_EQ(handler->RefCount(), 3);
  handler.Release();  // only the two widgets hold it now
  parent_->RemoveHandler(part);
  EXPECT_EQ(detaches->value.i, 1);
  ASSERT_NE(tracker->target, nullptr);
  EXPECT_EQ(static_cast<ManagedInstance*>(part)->RefCount(), 1);
  child_->RemoveHandler(part);
  EXPECT_EQ(detaches->value.i, 2);
  EXPECT_EQ(tracker->target, nullptr);
}

// Each attachment of a scripted handler holds a reference. A widget that goes with the handler
// still attached gives them back without calling the script, and removing a handler attached
// twice detaches once but gives back both: otherwise the handler and its module never go.
TEST_F(ScriptedHandlerTest, AWidgetThatGoesOrDropsAHandlerAttachedTwiceLetsGoOfBothReferences) {
  Variable* detaches = Counter("detaches");
  Override(clicker_, "HandlerDeattached", 0, detaches);
  RefPtr<ManagedInstance> handler = NewHandler(clicker_);
  RefPtr<Widget> doomed = test::MakeFrame("doomed");
  doomed->AddHandler(AsHandler(handler));
  doomed->AddHandler(AsHandler(handler));  // twice: two references
  EXPECT_EQ(handler->RefCount(), 3);
  RefPtr<WeakPtrTracker> tracker(handler->GetWeakRef());
  doomed.Release();
  EXPECT_EQ(handler->RefCount(), 1);
  EXPECT_EQ(detaches->value.i, 0);
  // Removed while attached twice: one detach call, both references given back.
  RefPtr<Widget> kept = test::MakeFrame("kept");
  kept->AddHandler(AsHandler(handler));
  kept->AddHandler(AsHandler(handler));
  kept->RemoveHandler(AsHandler(handler));
  EXPECT_EQ(handler->RefCount(), 1);
  EXPECT_EQ(detaches->value.i, 1);
  handler.Release();
  EXPECT_EQ(tracker->target, nullptr);
}

// A handler whose OnEvent drops the script's last reference to it still finishes the event: it
// goes on to the typed method and goes away only after that.
TEST_F(ScriptedHandlerTest, AHandlerReleasedByItsOwnOnEventFinishesTheEvent) {
  Variable* holder = m_.module()->NewVariable(clicker_, VAR_STRONG, 1, true, "holder");
  holder->value.pointer = nullptr;
  {
    RefPtr<ManagedInstance> made = NewHandler(clicker_);
    AssignObjectValue(holder, holder, made.Get());
  }
  auto* handler = static_cast<ManagedInstance*>(holder->value.pointer);
  RefPtr<WeakPtrTracker> tracker(handler->GetWeakRef());
  Variable* clicks = Counter("clicks");
  Override(clicker_, "OnClick", 1, clicks);
  OverrideWith(clicker_, "OnEvent", [&](test::ScriptAssembler& a, Funct* body) {
    a.One(OP_RELEASE, a.Record(holder));
    a.LoadImm(a.Record(body->result), 0);
  });
  WidgetEventClick click(child_.Get(), 3, 4);
  EXPECT_TRUE(ScriptedWidgetEventHandler::FromInstance(handler)->OnEvent(click));
  EXPECT_EQ(clicks->value.i, 1);
  EXPECT_EQ(tracker->target, nullptr);
}

TEST_F(ScriptedHandlerTest, AMissingMethodAnswersFalse) {
  // A class of its own without any method: whatever index the process cached, the call finds
  // nothing there.
  auto* empty = new ScriptedWidgetEventHandlerClass(
      m_.module(), "Empty", sizeof(ScriptedWidgetEventHandler), vm()->managedRootClass);
  m_.module()->AddType(empty, 0);
  RefPtr<ManagedInstance> handler = NewHandler(empty);
  WidgetEventClick click(child_.Get(), 1, 2);
  WidgetEventKeyDown key(child_.Get());
  EXPECT_FALSE(AsHandler(handler)->OnEvent(click));
  EXPECT_FALSE(AsHandler(handler)->OnKeyDown(key));
}

// The handler methods declared with the parameter lists the scripts give them: the further
// values of item selections and scroll offers included. Declared in the order of the method
// table, so the indices the process caches are the same as for the other tests.
class ScriptedHandlerPayloadTest : public test::WidgetScriptTest {
 protected:
  ScriptedHandlerPayloadTest() {
    for (const char* name : ScriptedWidgetEventHandler::kMethodNames) {
      Funct* method = m_.AddMethod(handler_class_, name, FUNC_SCRIPT);
      m_.SetResult(method, vm()->intType);
      m_.AddParam(method, widget_class_, 0, "w");
      for (VarType* type : ParamTypes(name)) m_.AddParam(method, type, 0, "v");
    }
    widget_ = test::MakeFrame("sender");
  }

  std::vector<VarType*> ParamTypes(const char* name) {
    VarType* const i = vm()->intType;
    VarType* const f = vm()->floatType;
    if (std::strcmp(name, "OnItemSelected") == 0) return {i, i, i, i, i, i};
    if (std::strcmp(name, "OnNeedScroll") == 0) return {i, i, f, f, f, f};
    return {i, i, i};
  }

  // A class whose `name` body copies every argument after the widget into seen_ and answers 1.
  Class* Recorder(const char* name) {
    const std::string class_name = "Recorder" + std::to_string(++recorders_);
    Class* type = Derive(handler_class_, m_.module()->InternString(class_name.c_str()));
    const int32_t index = type->FindFunctionIndex(name);
    EXPECT_GE(index, 0) << name;
    Funct* inherited = type->functions[static_cast<uint32_t>(index)];
    Funct* body = m_.module()->NewFunct(FUNC_SCRIPT | FUNC_METHOD, name);
    for (uint32_t p = 0; p < inherited->paramCount; ++p) {
      m_.AddParam(body, inherited->variables[p]->GetType(), 0, "p");
    }
    m_.SetResult(body, vm()->intType);
    test::ScriptAssembler a(m_.module());
    for (uint32_t p = 1; p < body->paramCount; ++p) {
      VarType* param_type = body->variables[p]->GetType();
      Variable* cell = m_.module()->NewVariable(param_type, 0, 1, true, "seen");
      seen_.push_back({cell, param_type == vm()->floatType});
      a.Two(OP_MOV4, a.Local(static_cast<uint16_t>(p), body->variables[p]), a.Record(cell));
    }
    a.LoadImm(a.Record(body->result), 1);
    a.Return();
    a.Finish(body);
    type->functions[static_cast<uint32_t>(index)] = body;
    return type;
  }

  std::vector<double> Seen() const {
    std::vector<double> values;
    for (const auto& [cell, is_float] : seen_) {
      values.push_back(is_float ? static_cast<double>(cell->value.f) : cell->value.i);
    }
    return values;
  }

  struct SeenCell {
    Variable* cell;
    bool is_float;
  };
  RefPtr<Widget> widget_;
  std::vector<SeenCell> seen_;
  int recorders_ = 0;
};

template <typename Event, typename... Fields>
std::function<bool(Widget*)> Raise(Fields... fields) {
  return [=](Widget* widget) {
    Event event(widget, fields...);
    return widget->DispatchEvent(event);
  };
}

TEST_F(ScriptedHandlerPayloadTest, ScriptsReceiveTheRecordFieldsInRecordOrder) {
  struct Case {
    const char* method;
    std::function<bool(Widget*)> raise;
    std::vector<double> expected;  // x, y, then the fields
  };
  const Case cases[] = {
      {"OnClick", Raise<WidgetEventClick>(3, 4, 2), {3, 4, 2}},
      {"OnKeyDown", Raise<WidgetEventKeyDown>(0, 0, 0x41u), {0, 0, 0x41}},
      {"OnKeyPress", Raise<WidgetEventKeyPress>(0, 0, 0x1F600u), {0, 0, 0x1F600}},
      {"OnChange", Raise<WidgetEventChange>(7, 8, uint8_t{1}), {7, 8, 1}},
      {"OnChange", Raise<WidgetEventChange>(7, 8, uint8_t{0}), {7, 8, 0}},
      // A cleared selection: no new cell, the previous one kept.
      {"OnItemSelected", Raise<WidgetEventItemSelected>(0, 0, -1, -1, 2, 3), {0, 0, -1, -1, 2, 3}},
      {"OnNeedScroll",
       Raise<WidgetEventNeedScroll>(0, 0, 0.25f, 0.5f, 0.75f, 1.0f),
       {0, 0, 0.25, 0.5, 0.75, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    seen_.clear();
    RefPtr<ManagedInstance> handler = MakeInstanceRef(Recorder(c.method)->NewInstance(false));
    auto* part = ScriptedWidgetEventHandler::FromInstance(handler.Get());
    widget_->AddHandler(part);
    EXPECT_TRUE(c.raise(widget_.Get()));
    EXPECT_EQ(Seen(), c.expected);
    widget_->RemoveHandler(part);
  }
}

TEST_F(ScriptedHandlerTest, ComponentsWithArgumentConstructorsAreAbstractAndReportedOnCreation) {
  auto* plain = static_cast<ScriptedWidgetComponentClass*>(Derive(component_class_, "Plain"));
  auto* needs_arg =
      static_cast<ScriptedWidgetComponentClass*>(Derive(component_class_, "NeedsArg"));
  Funct* constructor = m_.AddMethod(needs_arg, "NeedsArg", FUNC_SCRIPT);
  m_.AddParam(constructor, vm()->intType, 0, "size");
  needs_arg->constructorIndex = static_cast<uint16_t>(needs_arg->FindFunctionIndex("NeedsArg") + 1);

  EXPECT_FALSE(plain->IsAbstract());
  EXPECT_TRUE(needs_arg->IsAbstract());
  EXPECT_TRUE(needs_arg->IsA(WidgetComponentClass::kClassHash));

  for (ScriptedWidgetComponentClass* type : {plain, needs_arg}) {
    WidgetEventHandler* component = nullptr;
    const std::string log = test::CaptureLog([&] { component = type->CreateComponent(nullptr); });
    ASSERT_NE(component, nullptr);
    const bool reported =
        log.find("WidgetComponent 'NeedsArg' has no suitable constructor (arg-less) to call") !=
        std::string::npos;
    EXPECT_EQ(reported, type == needs_arg) << log;
    auto* handler = static_cast<ScriptedWidgetEventHandler*>(component);
    EXPECT_EQ(handler->GetClass(), static_cast<Class*>(type));
    MakeInstanceRef(handler);  // nothing else holds it: goes with this reference
  }
}

// Answers a fixed list of widget classes.
class ClassListManager : public WidgetManager {
 public:
  uint32_t GetWidgetClassCount() override { return static_cast<uint32_t>(classes.size()); }
  WidgetClass* GetWidgetClass(uint32_t index) override { return classes[index]; }
  std::vector<WidgetClass*> classes;
};

TEST(WidgetScriptLinkTest, HandlerClassesMustBeDeclaredAndWidgetTypesGetTheClassHashes) {
  test::ScriptModule m;
  ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
  ScriptedWidgetEventHandlerClassRegistrator.Declare(args);
  ScriptedWidgetComponentClassRegistrator.Declare(args);

  // Still native-only: the script never declared them.
  std::string log = test::CaptureLog([&] {
    EXPECT_FALSE(ScriptedWidgetEventHandlerClassRegistrator.Link(args));
    EXPECT_FALSE(ScriptedWidgetComponentClassRegistrator.Link(args));
  });
  EXPECT_NE(log.find("Missing script declaration of class 'ScriptedWidgetEventHandler'"),
            std::string::npos);
  EXPECT_NE(log.find("Missing script declaration of class 'ScriptedWidgetComponent'"),
            std::string::npos);
  for (const char* name : {"ScriptedWidgetEventHandler", "ScriptedWidgetComponent"}) {
    m.module()->FindClass(name)->typeFlags &= ~TYPE_NATIVE;
  }
  EXPECT_TRUE(ScriptedWidgetEventHandlerClassRegistrator.Link(args));
  EXPECT_TRUE(ScriptedWidgetComponentClassRegistrator.Link(args));
  EXPECT_EQ(GetLinkedScriptedWidgetComponentClass()->GetBaseClass(),
            GetLinkedScriptedWidgetEventHandlerClass());

  // Without WidgetType: logged, and the link goes on.
  ClassListManager manager;
  log = test::CaptureLog([&] { EXPECT_TRUE(WidgetClassesRegistrator.Link(args)); });
  EXPECT_NE(log.find("Error in script binding: class 'WidgetType' declaration is missing in "
                     "script!"),
            std::string::npos);

  Class* widget_type = m.AddClass("WidgetType");
  Variable* workspace_id =
      m.AddMember(widget_type, "WorkspaceWidgetTypeID", m.root()->intType, VAR_STATIC);
  Variable* other_id = m.AddMember(widget_type, "OtherTypeID", m.root()->intType, VAR_STATIC);
  other_id->value.bits = 77;
  WorkspaceWidgetClass workspace_class("WorkspaceWidgetClass", nullptr);
  test::TestFrameClass frame_class("TestFrameClass", nullptr);
  manager.classes = {&frame_class, &workspace_class};
  EXPECT_TRUE(WidgetClassesRegistrator.Link(args));
  EXPECT_EQ(workspace_id->value.bits, uint64_t{WorkspaceWidget::kClassHash});
  EXPECT_EQ(other_id->value.bits, 77u);
}

}  // namespace
}  // namespace tsr
