/*
 * Drives event dispatch over a parent frame with one child and checks who is called, in what
 * order, and what survives. An event goes to the handlers of the widget it is raised on, then, if
 * none of them answered true, to the widget's own operation, and then on to the parent in the same
 * way. Recording handlers write to one shared log, so its contents give the order of calls across
 * both widgets. Later tests change the handler list or drop the parent from inside a handler, and
 * count calls, detachments and destructions. The last two tests do without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/callbacks/callback_table.h"
#include "widgets/events/callback_widget_event_handler.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/widget_test_kinds.h"

namespace tsr::test {
namespace {

class WidgetDispatchTest : public testing::Test {
 protected:
  WidgetDispatchTest() {
    parent_ = MakeFrame("parent");
    child_ = MakeFrame("child");
    // Adding the child already runs the parent's own child-add operation once, so counts on
    // parent_ start from 1 while those on child_ start from 0.
    parent_->AddChild(child_.Get());
  }

  TestFrame& Child() { return static_cast<TestFrame&>(*child_); }

  // Declared before the widgets so that it is made first and destroyed last: without a manager no
  // event reaches a handler.
  WidgetManager manager_;
  RefPtr<Widget> parent_;
  RefPtr<Widget> child_;
  std::vector<std::string> log_;
};

// A true answer does not cut the handler list short: second still runs after first. What it stops
// is the step after the list, meaning the child's own operation and the climb to the parent, so
// above leaves no log entry.
TEST_F(WidgetDispatchTest, EveryHandlerIsCalledAndAHandledEventStopsThere) {
  RecordingHandler first(&log_, "first", true);
  RecordingHandler second(&log_, "second", true);
  RecordingHandler above(&log_, "above", false);
  child_->AddHandler(&first);
  child_->AddHandler(&second);
  parent_->AddHandler(&above);

  WidgetEventChildAdd event(child_.Get(), nullptr);
  EXPECT_TRUE(child_->DispatchEvent(event));
  EXPECT_EQ(log_, (std::vector<std::string>{"first:WidgetEventChildAdd:child",
                                            "second:WidgetEventChildAdd:child"}));
  EXPECT_EQ(Child().own_child_adds, 0);  // the widget's own operation is skipped
}

// With no true answer the event passes the child's handlers, the child's own operation, the
// parent's handlers and the parent's own operation. The parent's log entry still ends in "child",
// because bubbling leaves event.widget at the widget the event was raised on.
TEST_F(WidgetDispatchTest, AnUnhandledEventBubblesWithItsWidgetUnchanged) {
  RecordingHandler own(&log_, "own", false);
  RecordingHandler above(&log_, "above", false);
  child_->AddHandler(&own);
  parent_->AddHandler(&above);

  WidgetEventChildAdd event(child_.Get(), nullptr);
  EXPECT_FALSE(child_->DispatchEvent(event));
  EXPECT_EQ(log_, (std::vector<std::string>{"own:WidgetEventChildAdd:child",
                                            "above:WidgetEventChildAdd:child"}));
  EXPECT_EQ(Child().own_child_adds, 1);
  EXPECT_EQ(static_cast<TestFrame&>(*parent_).own_child_adds, 2);  // the fixture's add, then this

  // The widget's own operation answering true stops the bubbling.
  log_.clear();
  Child().own_answer = true;
  EXPECT_TRUE(child_->DispatchEvent(event));
  EXPECT_EQ(log_, (std::vector<std::string>{"own:WidgetEventChildAdd:child"}));
}

// Attaching adds an entry without looking for duplicates, so one event makes two log entries.
// Removing takes out both entries at once but notifies once, which leaves attached at 2 and
// detached at 1; a handler must not expect the two to balance.
TEST_F(WidgetDispatchTest, AHandlerAttachedTwiceIsCalledTwiceAndRemovedOnce) {
  RecordingHandler twice(&log_, "twice", false);
  child_->AddHandler(&twice);
  child_->AddHandler(&twice);
  EXPECT_EQ(twice.attached, 2);
  WidgetEventUpdate event(child_.Get());
  child_->DispatchEvent(event);
  EXPECT_EQ(log_.size(), 2u);

  child_->RemoveHandler(&twice);
  EXPECT_EQ(twice.detached, 1);
  EXPECT_EQ(child_->GetHandlerCount(), 0u);
  child_->RemoveHandler(&twice);  // not attached: no second notification
  EXPECT_EQ(twice.detached, 1);
}

// Lives until detached, like the callback handler; on its first event it removes itself and a
// victim attached after it.
class SelfRemovingHandler : public WidgetEventHandler {
 public:
  // Both counters belong to the test and are shared by several handlers, so they can still be read
  // after the handlers have deleted themselves.
  SelfRemovingHandler(int* calls, int* destroyed) : calls_(calls), destroyed_(destroyed) {}
  ~SelfRemovingHandler() override { ++*destroyed_; }

  bool OnEvent(WidgetEvent& event) override {
    ++*calls_;
    // Copied to a local because the field disappears with the object in the first removal, while
    // the second removal still needs the pointer.
    if (WidgetEventHandler* other = victim) {
      event.widget->RemoveHandler(this);  // destroys this handler: no member is read after it
      event.widget->RemoveHandler(other);
    }
    return false;
  }
  // Being detached ends the object's life, so it has to be made with new, and the test must not
  // delete it or touch it after removal.
  void HandlerDeattached(Widget* widget) override { delete this; }

  WidgetEventHandler* victim = nullptr;

 private:
  int* calls_;
  int* destroyed_;
};

// The list is before, remover, after, victim. The remover takes out itself and victim while the
// list is being walked: calls stays at 1 because victim is skipped, destroyed reaches 2, and after
// is still reached although an entry in front of it has gone.
TEST_F(WidgetDispatchTest, HandlersRemovedDuringADispatchAreNeverCalledAfterwards) {
  int calls = 0;
  int destroyed = 0;
  auto* remover = new SelfRemovingHandler(&calls, &destroyed);
  auto* victim = new SelfRemovingHandler(&calls, &destroyed);
  RecordingHandler before(&log_, "before", false);
  RecordingHandler after(&log_, "after", false);
  child_->AddHandler(&before);
  child_->AddHandler(remover);
  child_->AddHandler(&after);
  child_->AddHandler(victim);
  remover->victim = victim;

  WidgetEventUpdate event(child_.Get());
  child_->DispatchEvent(event);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(log_, (std::vector<std::string>{"before:WidgetEventUpdate:child",
                                            "after:WidgetEventUpdate:child"}));
  EXPECT_EQ(child_->GetHandlerCount(), 2u);

  log_.clear();
  child_->DispatchEvent(event);
  EXPECT_EQ(log_.size(), 2u);
}

// Here the whole list goes in the middle of the walk. Only before, which ran ahead of the clearer,
// has logged; the handler behind it is destroyed with calls still 0. The callback table's handler
// is dropped too, and the widget forgets the table instead of keeping a stale pointer.
TEST_F(WidgetDispatchTest, RemovingAllHandlersDuringADispatchSkipsTheRest) {
  struct Clearer : WidgetEventHandler {
    bool OnEvent(WidgetEvent& event) override {
      event.widget->RemoveAllHandlers();
      return false;
    }
  } clearer;
  int calls = 0;
  int destroyed = 0;
  RecordingHandler before(&log_, "before", false);
  child_->AddHandler(&before);
  child_->AddHandler(&clearer);
  child_->AddHandler(new SelfRemovingHandler(&calls, &destroyed));  // dies when detached
  child_->GetCallbackTable(true);

  WidgetEventUpdate event(child_.Get());
  child_->DispatchEvent(event);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(before.detached, 1);
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(child_->GetHandlerCount(), 0u);
  EXPECT_EQ(child_->GetCallbackTable(false), nullptr);
}

TEST_F(WidgetDispatchTest, HandlersAttachedDuringADispatchWaitForTheNextOne) {
  struct Attacher : WidgetEventHandler {
    bool OnEvent(WidgetEvent& event) override {
      // The exchange hands the handler over once. Without it the second dispatch would attach late
      // again.
      if (late != nullptr) event.widget->AddHandler(std::exchange(late, nullptr));
      return false;
    }
    WidgetEventHandler* late = nullptr;
  } attacher;
  RecordingHandler late(&log_, "late", false);
  attacher.late = &late;
  child_->AddHandler(&attacher);
  WidgetEventUpdate event(child_.Get());
  child_->DispatchEvent(event);
  EXPECT_TRUE(log_.empty());
  child_->DispatchEvent(event);
  EXPECT_EQ(log_.size(), 1u);
}

// Asking with false only looks, while true makes the table on first use and returns the same one
// afterwards. The table arrives with a handler of its own, which is why the handler count goes
// from 0 to 1 and then stays there.
TEST_F(WidgetDispatchTest, TheCallbackTableIsMadeOnlyWhenAskedFor) {
  EXPECT_EQ(child_->GetCallbackTable(false), nullptr);
  EXPECT_EQ(child_->GetHandlerCount(), 0u);

  CallbackTable* table = child_->GetCallbackTable(true);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(child_->GetHandlerCount(), 1u);
  EXPECT_EQ(child_->GetCallbackTable(false), table);
  EXPECT_EQ(child_->GetCallbackTable(true), table);
  EXPECT_EQ(child_->GetHandlerCount(), 1u);

  // Without callbacks for the event the handler answers false and the event bubbles.
  RecordingHandler above(&log_, "above", false);
  parent_->AddHandler(&above);
  WidgetEventUpdate event(child_.Get());
  EXPECT_FALSE(child_->DispatchEvent(event));
  EXPECT_EQ(log_.size(), 1u);
  child_->RemoveAllHandlers();  // detaching destroys the callback handler (ASan checks)
  EXPECT_EQ(child_->GetCallbackTable(false), nullptr);
}

TEST_F(WidgetDispatchTest, AWidgetThatDiesTakesItsCallbackHandlerWithIt) {
  RecordingHandler other(&log_, "other", false);
  child_->AddHandler(&other);
  child_->GetCallbackTable(true);  // LeakSanitizer fails the test if it outlives the widget
  child_->RemoveHandler(&other);
  // The parent and the fixture both hold the child, so both must let go before it dies.
  parent_->RemoveChild(child_.Get());
  child_.Reset();
  EXPECT_EQ(other.detached, 1);  // only the widget's own handler was detached at its death
}

TEST_F(WidgetDispatchTest, AParentThatDiesWhileHandlersRunEndsTheBubbling) {
  struct Dropper : WidgetEventHandler {
    bool OnEvent(WidgetEvent& event) override {
      if (held != nullptr) {
        // Gives up the fixture's hold on the parent while the child's event is still being
        // dispatched.
        held->Release();
        destroyed_in_handler = *destroyed;
      }
      return false;
    }
    RefPtr<Widget>* held = nullptr;
    int* destroyed = nullptr;
    // Starts at -1 so that a handler that was not run cannot be mistaken for one that saw 0
    // destructions.
    int destroyed_in_handler = -1;
  } dropper;
  int destroyed = 0;
  static_cast<TestFrame&>(*parent_).destroyed = &destroyed;
  RecordingHandler above(&log_, "above", false);
  parent_->AddHandler(&above);
  dropper.held = &parent_;
  dropper.destroyed = &destroyed;
  child_->AddHandler(&dropper);

  WidgetEventUpdate event(child_.Get());
  EXPECT_FALSE(child_->DispatchEvent(event));
  EXPECT_EQ(dropper.destroyed_in_handler, 0);  // freed only once the dispatch is over
  EXPECT_EQ(destroyed, 1);
  // The parent's memory outlasts the handler, yet its own handlers are not called: bubbling stops
  // once the parent has been let go.
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(child_->GetParent(), nullptr);
}

// The handler would answer true, so a false result together with an empty log shows that it was
// not called at all.
TEST(WidgetDispatchWithoutManagerTest, NothingIsDeliveredWithoutAWidgetManager) {
  std::vector<std::string> log;
  RefPtr<Widget> widget = MakeFrame("w");
  RecordingHandler handler(&log, "h", true);
  widget->AddHandler(&handler);
  WidgetEventUpdate event(widget.Get());
  EXPECT_FALSE(widget->DispatchEvent(event));
  EXPECT_TRUE(log.empty());
  widget->RemoveHandler(&handler);
}

TEST(WidgetEventTest, TypeIdsAreClassHashesAndKindsAreWidgetEvents) {
  WidgetEventClick click(nullptr);
  EXPECT_EQ(click.GetTypeKey(), ClassHash("WidgetEventClick"));
  EXPECT_TRUE(click.IsA(WidgetEvent::kClassHash));
  EXPECT_TRUE(click.IsA(WidgetEventMouseButton::kClassHash));
  // A raiser that names no cell reports no selection, not the first cell.
  WidgetEventItemSelected selected(nullptr);
  EXPECT_EQ(selected.row, -1);
  EXPECT_EQ(selected.oldColumn, -1);
  WidgetEventController controller(nullptr, ControlID::LEFT, 1);
  EXPECT_EQ(controller.x, 0);
  // Pins the number behind ControlID::LEFT, so reordering the enumeration fails here.
  EXPECT_EQ(static_cast<int32_t>(controller.control), 3);
}

}  // namespace
}  // namespace tsr::test
