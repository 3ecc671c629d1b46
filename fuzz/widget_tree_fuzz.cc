// libFuzzer target: the widget tree under handlers. The input is a program: it makes widgets
// (frames of its own and every kind the widget classes make) in a host's workspace, attaches
// event handlers and layout and draw hooks that run short action lists, and drives the tree
// with frames, mouse, arrow and key input and dispatched events. The actions add, move,
// reorder, hide, remove and release widgets (the one an event is about, its parent, its
// sibling, any other), move the focus, open and close modals, change handler lists, dispatch
// nested events, lay out and make debug UI items, all while a dispatch, a layout pass, a draw
// walk or a focus change is running.
//
// Switches (TSR_FUZZ_OFF):
//   "layout_release"  actions that remove, move or release widgets are left out of update
//                     handlers and layout hooks;
//   "focus_steal"     focus-lost handlers leave the focus and the modals alone;
//   "draw_hooks"      widgets change nothing while they are drawn;
//   "dbgui"           no debug UI items;
//   "dbgui_remove"    no removal of debug UI items (by index, or by a new default window that
//                     takes the old one's items out);
//   "dbgui_ids"       ids pushed by actions are popped again, and the id stack is not checked
//                     at the start of a frame;
//   "console_kind"    no consoles among the widgets made (a console holds its filter controls
//                     with counted references, so one moved below its own control is never
//                     freed and shows as a leak).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/ui_fuzz_host.h"
#include "fuzz/ui_fuzz_support.h"
#include "host/ui_host.h"
#include "system/log/log.h"
#include "widgets/classes/widget_class.h"
#include "widgets/console/console_widget.h"
#include "widgets/core/widget_weak_ref.h"
#include "widgets/dbgui/dbgui.h"
#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/text/text_widget.h"

namespace tsr {
namespace {

constexpr size_t kMaxSteps = 256;
constexpr size_t kMaxWidgets = 48;
constexpr size_t kMaxHandlers = 32;
constexpr size_t kMaxActionsPerList = 4;
// Actions of one input, nested or not: handlers that trigger each other end here.
constexpr uint32_t kActionBudget = 2000;
constexpr int kMaxNesting = 16;
constexpr int kMaxFrames = 8;
constexpr int kWidth = fuzz::kHostWidth;
constexpr int kHeight = fuzz::kHostHeight;

enum class Op : uint8_t {
  kAddChild,
  kRemove,
  kRelease,
  kReparent,
  kZOrder,
  kVisible,
  kEnabled,
  kFocus,
  kModal,
  kInvalidate,
  kUpdate,
  kHandlers,
  kDispatch,
  kCapture,
  kDebugUi,
  kCount
};

struct Action {
  Op op = Op::kInvalidate;
  uint8_t target = 0;  // who: see TreeRun::Target
  uint8_t a = 0;
  uint8_t b = 0;
};
using ActionList = std::vector<Action>;

// Why actions run: what they may do depends on it.
enum class Occasion { kTop, kEvent, kUpdateEvent, kFocusLost, kLayoutHook, kDrawHook };

ActionList ReadActions(fuzz::FuzzBytes& in) {
  ActionList actions(1 + in.Below(kMaxActionsPerList));
  for (Action& action : actions) {
    action.op = static_cast<Op>(in.Byte() % static_cast<uint8_t>(Op::kCount));
    action.target = in.Byte();
    action.a = in.Byte();
    action.b = in.Byte();
  }
  return actions;
}

class TreeRun;
TreeRun* g_run = nullptr;

void RunActions(const ActionList& actions, Widget* self, Occasion occasion);

// A frame that takes the focus and runs its hooks' actions while it is measured, laid out and
// drawn.
class FuzzFrame : public FrameWidget {
  TSR_TYPED_ITEM(FuzzFrame, FrameWidget);

 public:
  bool IsFocusableByDefault() const override { return true; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override {
    RunActions(measure_hook, this, Occasion::kLayoutHook);
    return FrameWidget::Measure(available, constraint_flags);
  }
  void ArrangeChildren() override {
    RunActions(arrange_hook, this, Occasion::kLayoutHook);
    FrameWidget::ArrangeChildren();
  }
  void OnLayoutUpdated() override { RunActions(layout_hook, this, Occasion::kLayoutHook); }
  void Draw(WidgetDrawContext* context) override {
    RunActions(draw_hook, this, Occasion::kDrawHook);
  }

  ActionList measure_hook;
  ActionList arrange_hook;
  ActionList layout_hook;
  ActionList draw_hook;
};

// Runs its actions for the events it listens to and answers as it was told.
class FuzzHandler : public WidgetEventHandler {
 public:
  FuzzHandler(uint8_t listens_to, bool answer, ActionList actions)
      : listens_to_(listens_to), answer_(answer), actions_(std::move(actions)) {}

  bool OnEvent(WidgetEvent& event) override {
    const uint64_t type = event.GetTypeKey();
    Occasion occasion = Occasion::kEvent;
    if (type == WidgetEventUpdate::kClassHash) occasion = Occasion::kUpdateEvent;
    if (type == WidgetEventFocusLost::kClassHash) occasion = Occasion::kFocusLost;
    // Listening to one kind: the low bits pick which, 0 listens to all.
    if (listens_to_ % 8 != 0 && KindOf(type) != listens_to_ % 8) return false;
    RunActions(actions_, event.widget, occasion);
    return answer_;
  }

 private:
  static uint8_t KindOf(uint64_t type) {
    if (type == WidgetEventUpdate::kClassHash) return 1;
    if (type == WidgetEventFocus::kClassHash) return 2;
    if (type == WidgetEventFocusLost::kClassHash) return 3;
    if (type == WidgetEventChildAdd::kClassHash) return 4;
    if (type == WidgetEventChildRemove::kClassHash) return 5;
    if (type == WidgetEventMouseMove::kClassHash || type == WidgetEventClick::kClassHash ||
        type == WidgetEventMouseButtonDown::kClassHash ||
        type == WidgetEventMouseButtonUp::kClassHash) {
      return 6;
    }
    return 7;
  }

  uint8_t listens_to_;
  bool answer_;
  ActionList actions_;
};

class TreeRun {
 public:
  explicit TreeRun(const fuzz::FuzzSwitches& switches)
      : layout_release_(switches.On("layout_release")),
        focus_steal_(switches.On("focus_steal")),
        draw_hooks_(switches.On("draw_hooks")),
        dbgui_(switches.On("dbgui")),
        dbgui_remove_(switches.On("dbgui_remove")),
        dbgui_ids_(switches.On("dbgui_ids")),
        console_kind_(switches.On("console_kind")),
        host_(fuzz::SharedUiHost()) {
    g_run = this;
    Remember(&host_.GetWorkspace());
  }

  ~TreeRun() {
    // Widgets first (the host's workspace holds the tree), then the handlers they may name.
    for (RefPtr<Widget>& hold : holds_) hold.Release();
    host_.GetWorkspace().RemoveAllHandlers();
    while (Widget* child = host_.GetWorkspace().GetFirstChild()) child->RemoveFromHierarchy();
    // Roots other than the workspace: frames made without a parent.
    for (const WidgetWeakRef& ref : widgets_) {
      if (Widget* widget = ref.Get();
          widget != nullptr && widget->GetParent() == nullptr && widget != &host_.GetWorkspace()) {
        widget->RemoveAllHandlers();
        widget->RemoveFromHierarchy();
      }
    }
    g_run = nullptr;
  }

  void Run(fuzz::FuzzBytes& in) {
    for (size_t step = 0; step < kMaxSteps && !in.Done(); ++step) Step(in);
  }

  void Actions(const ActionList& actions, Widget* self, Occasion occasion) {
    if (actions.empty() || nesting_ >= kMaxNesting) return;
    ++nesting_;
    for (const Action& action : actions) {
      if (budget_ == 0) break;
      --budget_;
      if (Allowed(action.op, occasion)) Do(action, self, occasion);
    }
    --nesting_;
  }

 private:
  // ---- The program's steps ----

  void Step(fuzz::FuzzBytes& in) {
    switch (in.Byte() % 9) {
      case 0:
      case 1:
        MakeWidget(Target(in.Byte(), nullptr), in.Byte(), &in);
        break;
      case 2:
        AttachHandler(in);
        break;
      case 3:
        SetHook(in);
        break;
      case 4: {
        const ActionList actions = ReadActions(in);
        Actions(actions, nullptr, Occasion::kTop);
        break;
      }
      case 5:
        Frame();
        break;
      case 6:
        Input(in);
        break;
      case 7:
        Dispatch(Target(in.Byte(), nullptr), in.Byte());
        break;
      case 8:
        if (Widget* widget = Target(in.Byte(), nullptr)) widget->Update();
        break;
    }
  }

  void AttachHandler(fuzz::FuzzBytes& in) {
    Widget* widget = Target(in.Byte(), nullptr);
    const uint8_t listens_to = in.Byte();
    const bool answer = in.Bit();
    ActionList actions = ReadActions(in);
    if (widget == nullptr || handlers_.size() >= kMaxHandlers) return;
    handlers_.push_back(std::make_unique<FuzzHandler>(listens_to, answer, std::move(actions)));
    widget->AddHandler(handlers_.back().get());
  }

  void SetHook(fuzz::FuzzBytes& in) {
    auto* frame = ItemCast<FuzzFrame>(Target(in.Byte(), nullptr));
    const uint8_t which = in.Byte();
    ActionList actions = ReadActions(in);
    if (frame == nullptr) return;
    ActionList* hooks[] = {&frame->measure_hook, &frame->arrange_hook, &frame->layout_hook,
                           &frame->draw_hook};
    *hooks[which % 4] = std::move(actions);
  }

  void Frame() {
    if (frames_ >= kMaxFrames) return;
    ++frames_;
    DbgUI::NewFrame();
    // Ids pushed in one frame must not change the ids of the next.
    if (dbgui_ids_) TSR_FUZZ_CHECK(DbgUI::GetIdStack().IsEmpty());
    host_.OnFrame();
  }

  void Input(fuzz::FuzzBytes& in) {
    const int x = static_cast<int>(in.Below(kWidth));
    const int y = static_cast<int>(in.Below(kHeight));
    switch (in.Byte() % 5) {
      case 0:
        host_.OnMouseMove(x, y);
        break;
      case 1:
        host_.OnMouseButton(in.Byte() % 3, in.Bit(), x, y);
        break;
      case 2:
        host_.OnArrow(static_cast<platform::UiArrow>(in.Byte() % 4));
        break;
      case 3:
        host_.OnKey(in.Byte(), in.Bit());
        break;
      case 4:
        host_.OnChar(in.Byte());
        break;
    }
  }

  // ---- Widgets ----

  // A frame of ours (kind below 4), or a widget of one of the manager's kinds, under `parent`
  // (the workspace when null). Reads the frame's rectangle from `in` when given.
  Widget* MakeWidget(Widget* parent, uint8_t kind, fuzz::FuzzBytes* in) {
    if (widgets_.size() >= kMaxWidgets) return nullptr;
    if (parent == nullptr) parent = &host_.GetWorkspace();
    WidgetManager& manager = host_.GetManager();
    RefPtr<Widget> made;
    if (kind % 8 < 4 || manager.GetWidgetClassCount() == 0) {
      made = RefPtr<Widget>(new FuzzFrame());
      made->SetFlags(WidgetFlags::VISIBLE);
      made->SetZOrder(kind / 64);
      WidgetSlotPtr slot;
      if (in != nullptr) {
        slot.reset(new FrameWidgetSlot(in->Below(kWidth), in->Below(kHeight), in->Below(kWidth),
                                       in->Below(kHeight)));
      }
      // Now and then a root of its own, outside the workspace.
      if (kind % 8 == 3) {
        manager.AddRootWidget(made.Get());
      } else {
        parent->AddChild(made.Get(), slot);
      }
    } else {
      WidgetClass* widget_class =
          manager.GetWidgetClass((kind / 8) % manager.GetWidgetClassCount());
      if (!console_kind_ && widget_class->GetWidgetTypeId() == ConsoleWidget::kClassHash) {
        return nullptr;
      }
      made = manager.CreateWidget(widget_class->GetWidgetTypeId(), parent, nullptr,
                                  WidgetFlags::VISIBLE, nullptr, kind / 64);
      if (auto* text = ItemCast<TextWidget>(made.Get())) text->SetText("fuzz");
    }
    if (!made) return nullptr;
    Remember(made.Get());
    return made.Get();
  }

  void Remember(Widget* widget) {
    widgets_.emplace_back(widget);
    holds_.emplace_back(widget);
  }

  // Who an action means: 0 the widget it runs for, 1 its parent, 2 its next sibling, 3 its
  // first child, else one of the widgets made (it may be dead: null).
  Widget* Target(uint8_t who, Widget* self) {
    switch (who % 8) {
      case 0:
        if (self != nullptr) return self;
        break;
      case 1:
        if (self != nullptr) return self->GetParent();
        break;
      case 2:
        if (self != nullptr) return self->GetNextSibling();
        break;
      case 3:
        if (self != nullptr) return self->GetFirstChild();
        break;
      default:
        break;
    }
    return widgets_[(who / 8) % widgets_.size()].Get();
  }

  bool IsWorkspace(const Widget* widget) { return widget == &host_.GetWorkspace(); }

  // ---- Actions ----

  bool Allowed(Op op, Occasion occasion) const {
    const bool changes_tree = op == Op::kRemove || op == Op::kRelease || op == Op::kReparent ||
                              op == Op::kZOrder || op == Op::kAddChild;
    if (!layout_release_ && changes_tree &&
        (occasion == Occasion::kUpdateEvent || occasion == Occasion::kLayoutHook)) {
      return false;
    }
    if (!focus_steal_ && occasion == Occasion::kFocusLost &&
        (op == Op::kFocus || op == Op::kModal)) {
      return false;
    }
    if (!draw_hooks_ && occasion == Occasion::kDrawHook) return false;
    if (!dbgui_ && op == Op::kDebugUi) return false;
    return true;
  }

  void Do(const Action& action, Widget* self, Occasion occasion) {
    Widget* target = Target(action.target, self);
    switch (action.op) {
      case Op::kAddChild:
        if (target != nullptr) MakeWidget(target, action.a, nullptr);
        break;
      case Op::kRemove:
        if (target != nullptr && !IsWorkspace(target)) target->RemoveFromHierarchy();
        break;
      case Op::kRelease:
        // Drops the run's own reference: the widget's last one when the tree lets it go too.
        if (target != nullptr && !IsWorkspace(target)) Release(target);
        break;
      case Op::kReparent:
        if (Widget* parent = Target(action.a, self);
            target != nullptr && parent != nullptr && !IsWorkspace(target)) {
          parent->AddChild(target);
        }
        break;
      case Op::kZOrder:
        if (target != nullptr && !IsWorkspace(target)) target->SetZOrder(action.a % 4);
        break;
      case Op::kVisible:
        if (target != nullptr) target->SetVisible((action.a & 1) != 0);
        break;
      case Op::kEnabled:
        if (target != nullptr) target->SetEnabled((action.a & 1) != 0);
        break;
      case Op::kFocus:
        host_.GetWorkspace().SetFocusedWidget((action.a & 1) != 0 ? target : nullptr,
                                              (action.b & 1) != 0);
        break;
      case Op::kModal:
        if (target == nullptr || IsWorkspace(target)) break;
        if ((action.a & 1) != 0) {
          host_.GetWorkspace().AddModal(target, Target(action.b, self));
        } else {
          host_.GetWorkspace().RemoveModal(target);
        }
        break;
      case Op::kInvalidate:
        if (target != nullptr) target->InvalidateLayout();
        break;
      case Op::kUpdate:
        if (target != nullptr) target->Update();
        break;
      case Op::kHandlers:
        ChangeHandlers(target, action.a);
        break;
      case Op::kDispatch:
        Dispatch(target, action.a);
        break;
      case Op::kCapture:
        host_.GetManager().SetMouseCapture((action.a & 1) != 0 ? target : nullptr);
        break;
      case Op::kDebugUi:
        DebugUi(action, target);
        break;
      case Op::kCount:
        break;
    }
  }

  void Release(Widget* widget) {
    for (size_t i = 0; i < widgets_.size(); ++i) {
      if (widgets_[i].Get() == widget) holds_[i].Release();
    }
  }

  void ChangeHandlers(Widget* widget, uint8_t how) {
    if (widget == nullptr || handlers_.empty()) return;
    FuzzHandler* handler = handlers_[(how / 4) % handlers_.size()].get();
    switch (how % 4) {
      case 0:
        widget->AddHandler(handler);
        break;
      case 1:
        widget->RemoveHandler(handler);
        break;
      case 2:
        widget->RemoveAllHandlers();
        break;
      case 3:
        // The workspace's handlers run for every event that bubbles up.
        host_.GetWorkspace().AddHandler(handler);
        break;
    }
  }

  void Dispatch(Widget* widget, uint8_t kind) {
    if (widget == nullptr) return;
    switch (kind % 8) {
      case 0: {
        WidgetEventUpdate event(widget);
        widget->DispatchEvent(event);
        break;
      }
      case 1: {
        WidgetEventClick event(widget, 1, 1);
        widget->DispatchEvent(event);
        break;
      }
      case 2: {
        WidgetEventMouseMove event(widget, kind, kind);
        widget->DispatchEvent(event);
        break;
      }
      case 3: {
        WidgetEventController event(widget, static_cast<ControlID>(kind / 8 % 13), 1);
        widget->DispatchEvent(event);
        break;
      }
      case 4: {
        WidgetEventKeyDown event(widget, 0, 0, kind);
        widget->DispatchEvent(event);
        break;
      }
      case 5: {
        WidgetEventChildAdd event(widget, widget->GetFirstChild());
        widget->DispatchEvent(event);
        break;
      }
      case 6: {
        WidgetEventResize event(widget);
        widget->DispatchEvent(event);
        break;
      }
      case 7: {
        WidgetEventMouseWheel event(widget);
        widget->DispatchEvent(event);
        break;
      }
    }
  }

  void DebugUi(const Action& action, Widget* target) {
    static const char* const kNames[] = {"a", "b", "#c", "%1"};
    const char* name = kNames[action.b % 4];
    switch (action.a % 8) {
      case 0:
      case 1:
        DbgUI::Text(-1, "%s %d", name, action.b);
        break;
      case 2:
        DbgUI::PushIdInt(action.b);
        if (!dbgui_ids_) DbgUI::PopId();
        break;
      case 3:
        DbgUI::PopId();
        break;
      case 4:
        DbgUI::Begin(name);
        break;
      case 5:
        DbgUI::End();
        break;
      case 6:
        if (dbgui_remove_) RemoveDebugItem(action.b);
        break;
      case 7:
        if (dbgui_remove_) DbgUI::CreateDefaultWindow(target);
        break;
    }
  }

  // Removing an item by index takes exactly that one out of its window.
  void RemoveDebugItem(uint8_t index) {
    DbgUIWindow& window = DbgUI::CurrentWindow();
    const size_t before = window.items.size();
    DbgUI::RemoveItem(window, index % (before + 1));
    const size_t expected = index % (before + 1) < before ? before - 1 : before;
    TSR_FUZZ_CHECK(DbgUI::CurrentWindow().items.size() == expected);
  }

  const bool layout_release_;
  const bool focus_steal_;
  const bool draw_hooks_;
  const bool dbgui_;
  const bool dbgui_remove_;
  const bool dbgui_ids_;
  const bool console_kind_;
  // The handlers outlive the widgets (the host is emptied before they go).
  std::vector<std::unique_ptr<FuzzHandler>> handlers_;
  UiHost& host_;
  std::vector<WidgetWeakRef> widgets_;
  std::vector<RefPtr<Widget>> holds_;
  uint32_t budget_ = kActionBudget;
  int nesting_ = 0;
  int frames_ = 0;
};

void RunActions(const ActionList& actions, Widget* self, Occasion occasion) {
  if (g_run != nullptr) g_run->Actions(actions, self, occasion);
}

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tsr::fuzz::StartUiFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tsr::fuzz::RunUiFuzzInput<tsr::TreeRun>(data, size);
}
