// The recursive layout pass while update-event handlers change the tree it walks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "widgets/events/widget_event.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/widget_test_kinds.h"

namespace tsr::test {
namespace {

// Runs `action` once, when the update event of the widget it is attached to arrives.
class OnOwnUpdate : public WidgetEventHandler {
 public:
  OnOwnUpdate(Widget* widget, std::function<void()> action)
      : widget_(widget), action_(std::move(action)) {}
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventUpdate::kClassHash) && event.widget == widget_ && action_) {
      std::function<void()> action = std::move(action_);
      action_ = nullptr;
      action();
    }
    return false;
  }

 private:
  Widget* widget_;
  std::function<void()> action_;
};

// A root with the children "a", "b" and "c", held only by the tree, and a handler on the root
// that records the update events that reach it (each child's bubbles up to it).
struct Tree {
  Tree() {
    root->SetFlags(WidgetFlags::VISIBLE);
    root->AddHandler(&recorder);
    for (const char* name : {"a", "b", "c"}) {
      RefPtr<Widget> child = MakeFrame(name, static_cast<int32_t>(children.size()));
      child->SetFlags(WidgetFlags::VISIBLE | WidgetFlags::DIRTY);
      root->AddChild(child.Get());
      children.push_back(child.Get());
      watch.emplace_back(child.Get());
    }
  }
  ~Tree() {
    if (root) root->RemoveHandler(&recorder);
  }
  std::vector<std::string> Updates() const {
    std::vector<std::string> names;
    for (const std::string& entry : log) {
      if (entry.find(":WidgetEventUpdate:") != std::string::npos) {
        names.push_back(entry.substr(entry.rfind(':') + 1));
      }
    }
    return names;
  }

  std::vector<std::string> log;
  RecordingHandler recorder{&log, "root", false};
  RefPtr<Widget> root = MakeFrame("root");
  std::vector<Widget*> children;
  std::vector<WidgetWeakRef> watch;
};

TEST(WidgetLayoutPassTest, HandlersThatDetachOrReleaseWidgetsLeaveThePassWhole) {
  struct Case {
    const char* name;
    // What the update handler of child "a" does; `kept` may hold a widget past its removal.
    std::function<void(Tree& tree, RefPtr<Widget>& kept)> action;
    std::vector<std::string> updates;  // the update events the root saw, by widget
    std::vector<bool> alive;           // a, b, c after the pass
  };
  const Case cases[] = {
      {"releases itself",
       [](Tree& t, RefPtr<Widget>&) { t.children[0]->RemoveFromHierarchy(); },
       {"a", "b", "c", "root"},
       {false, true, true}},
      {"detaches itself, still held",
       [](Tree& t, RefPtr<Widget>& kept) {
         kept = RefPtr<Widget>(t.children[0]);
         t.children[0]->RemoveFromHierarchy();
       },
       {"a", "b", "c", "root"},
       {true, true, true}},
      {"releases the next sibling",
       [](Tree& t, RefPtr<Widget>&) { t.children[1]->RemoveFromHierarchy(); },
       {"a", "c", "root"},
       {true, false, true}},
      {"releases the container whose pass runs",
       [](Tree& t, RefPtr<Widget>&) { t.root.Release(); },
       {"a", "b", "c", "root"},
       {false, false, false}},
  };
  WidgetManager manager;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    RefPtr<Widget> kept;
    OnOwnUpdate handler(tree.children[0], [&] { c.action(tree, kept); });
    tree.children[0]->AddHandler(&handler);
    // Called as a script's Update call makes it: the caller holds no reference of its own.
    tree.root->UpdateLayoutRecursive();

    EXPECT_EQ(tree.Updates(), c.updates);
    std::vector<bool> alive;
    for (const WidgetWeakRef& watch : tree.watch) alive.push_back(watch.Get() != nullptr);
    EXPECT_EQ(alive, c.alive);
    for (const WidgetWeakRef& watch : tree.watch) {
      if (watch.Get() != nullptr && watch.Get()->GetParent() != nullptr) {
        EXPECT_EQ(watch.Get()->GetFlags() & WidgetFlags::DIRTY, 0u) << watch.Get()->GetName();
      }
    }
    if (kept) kept->RemoveHandler(&handler);
  }
}

}  // namespace
}  // namespace tsr::test
