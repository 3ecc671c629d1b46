#pragma once
// Small widget kinds for the widget tests: a container that takes any number of children with
// its own slot kind, its class, and a handler that records what it sees.

#include <string>
#include <vector>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/events/widget_event_handler.h"

namespace tsr::test {

class TestSlot : public WidgetSlot {
  TSR_TYPED_ITEM(TestSlot, WidgetSlot);

 public:
  void LoadFromSource(const BaseContainer* source) override { ++loads; }
  bool IsSizeToContent() const override { return false; }

  int loads = 0;
};

class OtherSlot : public WidgetSlot {
  TSR_TYPED_ITEM(OtherSlot, WidgetSlot);

 public:
  void LoadFromSource(const BaseContainer* source) override {}
  bool IsSizeToContent() const override { return false; }
};

class TestFrame : public Widget {
  TSR_TYPED_ITEM(TestFrame, Widget);

 public:
  ~TestFrame() override {
    if (destroyed != nullptr) ++*destroyed;
  }
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new TestSlot()); }
  uint32_t GetChildSlotTypeId() const override { return TestSlot::kClassHash; }
  bool OnChildAdd(WidgetEventChildAdd& event) override {
    ++own_child_adds;
    return own_answer;
  }

  int own_child_adds = 0;
  bool own_answer = false;
  // Counts the destruction when set.
  int* destroyed = nullptr;
};

class TestFrameClass : public WidgetClass {
  TSR_TYPED_ITEM(TestFrameClass, WidgetClass);

 public:
  using WidgetClass::WidgetClass;

  uint32_t GetWidgetTypeId() const override { return TestFrame::kClassHash; }
  const char* GetWidgetTypeName() const override { return "TestFrame"; }
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }
  Widget* CreateWidget() override { return new TestFrame(); }
};

// A frame with a name, held by the caller.
inline RefPtr<Widget> MakeFrame(const char* name = "", int32_t z_order = 0) {
  RefPtr<Widget> frame(new TestFrame());
  frame->SetName(name);
  frame->SetZOrder(z_order);
  return frame;
}

// Records the events it is offered ("<kind> <widget name>") into a shared log.
class RecordingHandler : public WidgetEventHandler {
 public:
  RecordingHandler(std::vector<std::string>* log, std::string label, bool answer)
      : log_(log), label_(std::move(label)), answer_(answer) {}

  bool OnEvent(WidgetEvent& event) override {
    log_->push_back(label_ + ":" + event.GetClassName().c_str() + ":" +
                    (event.widget ? event.widget->GetName() : "-"));
    return answer_;
  }
  void HandlerAttached(Widget* widget) override { ++attached; }
  void HandlerDeattached(Widget* widget) override { ++detached; }

  int attached = 0;
  int detached = 0;

 private:
  std::vector<std::string>* log_;
  std::string label_;
  bool answer_;
};

}  // namespace tsr::test
