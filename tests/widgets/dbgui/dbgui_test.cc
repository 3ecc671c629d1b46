// The debug panel: its id hashes, item records found again across frames, placement and the
// text item.

#include "widgets/dbgui/dbgui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/window/window_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"
#include "widgets/text/text_widget_class.h"

namespace tsr {
namespace {

std::u16string Utf16(const UnicodeString& text) {
  return std::u16string(text.c_str(), text.Length());
}

std::vector<uint32_t> Ids() {
  const GenericArray<uint32_t>& stack = DbgUI::GetIdStack();
  return std::vector<uint32_t>(stack.begin(), stack.end());
}

TEST(DbgUITest, IdsArePushedAsHashesAndPoppedFromTheTop) {
  DbgUI::Shutdown();
  DbgUI::PopId();  // empty: nothing happens
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(DbgUI::HashIdStack("x"), 0x9E377A31u);

  DbgUI::PushIdInt(0);
  DbgUI::PushIdInt(0xFFFFFFFFu);
  DbgUI::PushIdString("ab");
  DbgUI::PushIdString("\xFF");  // a byte above 127 counts as negative
  DbgUI::PushIdString(nullptr);
  const uint32_t expected[] = {0x8601B7DFu,
                               static_cast<uint32_t>((0xFFFFFFFFull ^ 0x84222325ull) * 435), 3687u,
                               0xFFFFFFFFu, 0u};
  EXPECT_EQ(Ids(), std::vector<uint32_t>(std::begin(expected), std::end(expected)));
  // Every pushed id changes the item id of the same name.
  EXPECT_NE(DbgUI::HashIdStack("x"), 0x9E377A31u);

  DbgUI::PopId();
  DbgUI::PopId();
  EXPECT_EQ(Ids(), std::vector<uint32_t>(std::begin(expected), std::begin(expected) + 3));
  DbgUI::Shutdown();
}

TEST(DbgUITest, WithoutAUserInterfaceTextsAreRecordedAndLongOnesKeptWhole) {
  DbgUI::Shutdown();
  const std::string long_text(3000, 'q');
  DbgUI::Text(-1, "%s=%d", "hp", 42);
  DbgUI::Text(3, "%s", long_text.c_str());
  const std::vector<DbgUI::RecordedText>& texts = DbgUI::GetRecordedTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].window, -1);
  EXPECT_EQ(texts[0].text, "hp=42");
  EXPECT_EQ(texts[1].text, long_text);
  // Nothing will ever find an item again without a user interface: none is made.
  for (const DbgUIWindow& window : DbgUI::GetWindows()) EXPECT_TRUE(window.items.empty());
  EXPECT_TRUE(Ids().empty());
  DbgUI::Shutdown();
}

TEST(DbgUITest, WithoutAUserInterfaceOnlyTheLatestTextsAreKept) {
  DbgUI::Shutdown();
  const size_t calls = 3 * DbgUI::kMaxRecordedTexts;
  for (size_t i = 0; i < calls; ++i) DbgUI::Text(-1, "line %zu", i);
  const std::vector<DbgUI::RecordedText>& texts = DbgUI::GetRecordedTexts();
  ASSERT_EQ(texts.size(), DbgUI::kMaxRecordedTexts);
  EXPECT_EQ(texts.front().text, "line " + std::to_string(calls - DbgUI::kMaxRecordedTexts));
  EXPECT_EQ(texts.back().text, "line " + std::to_string(calls - 1));
  for (const DbgUIWindow& window : DbgUI::GetWindows()) EXPECT_TRUE(window.items.empty());
  DbgUI::Shutdown();
}

class DbgUIPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.GetWidgetClasses()->AddClass(&texts_);
    manager_.GetWidgetClasses()->AddClass(&windows_);
    DbgUI::Shutdown();
    ASSERT_TRUE(DbgUI::CreateDefaultWindow(workspace_.Get()));
  }
  void TearDown() override { DbgUI::Shutdown(); }

  static DbgUIWindow& Window() { return DbgUI::GetWindows().front(); }

  // An item of a fixed size, made as a text widget; counts the calls of update.
  DbgUIItem& Item(const char* name, Vector2 size, bool recreate = false) {
    return DbgUI::FindOrCreateItem(
        TextWidget::kClassHash, name,
        [this, size](Widget*, bool created) {
          updates_.push_back(created);
          return size;
        },
        false, recreate, [](uint32_t) { return RefPtr<Widget>(DbgUI::CreateTextItemWidget()); });
  }

  static WidgetRect RectOf(const Widget* widget) {
    const auto* slot = ItemCast<FrameWidgetSlot>(widget->GetSlot());
    const Vector2 pos = slot->GetPos();
    const Vector2 size = slot->GetSlotSize();
    return WidgetRect{pos.x, pos.y, size.x, size.y};
  }

  // Slot sizes go through float layout arithmetic, so compare within a rounding step.
  static ::testing::AssertionResult Placed(const Widget* widget, const WidgetRect& want) {
    const WidgetRect got = RectOf(widget);
    const float diffs[] = {got.x - want.x, got.y - want.y, got.width - want.width,
                           got.height - want.height};
    for (float diff : diffs) {
      if (std::fabs(diff) > 1e-3f) {
        return ::testing::AssertionFailure() << "placed at (" << got.x << ", " << got.y << ") size "
                                             << got.width << " x " << got.height;
      }
    }
    return ::testing::AssertionSuccess();
  }

  WidgetManager manager_;
  RefPtr<FrameWidget> workspace_{new FrameWidget()};
  TextWidgetClass texts_{"TextWidgetClass", nullptr};
  WindowWidgetClass windows_{"WindowWidgetClass", nullptr};
  std::vector<bool> updates_;
};

TEST_F(DbgUIPanelTest, ItemsArePlacedBelowBesideAtAndWhereToldAndGrowTheWindow) {
  // Sizes keep fractions: positions step by the integer parts, the side step by the real width.
  Widget* first = Item("a", {40.7f, 12.9f}).widget.Get();
  EXPECT_TRUE(Placed(first, WidgetRect{5.0f, 0.0f, 40.0f, 12.0f}));
  EXPECT_FLOAT_EQ(Window().cursor_y, 17.0f);
  EXPECT_FLOAT_EQ(Window().content_width, 50.0f);

  const float beside_x = 5.0f + 40.7f + 5.0f;
  DbgUI::SetPlacementMode(DbgUI::kRightOfLast);
  Widget* beside = Item("b", {30.0f, 20.0f}).widget.Get();
  EXPECT_TRUE(Placed(beside, WidgetRect{beside_x, 0.0f, 30.0f, 20.0f}));
  EXPECT_FLOAT_EQ(Window().cursor_y, 25.0f);  // max(17, 20 + 0 + 5)
  EXPECT_FLOAT_EQ(Window().content_width, 85.7f);
  EXPECT_EQ(DbgUI::GetPlacementMode(), DbgUI::kBelow);

  DbgUI::SetPlacementMode(DbgUI::kAtLast);
  Widget* over = Item("c", {10.0f, 10.0f}).widget.Get();
  EXPECT_TRUE(Placed(over, WidgetRect{beside_x, 0.0f, 10.0f, 10.0f}));

  DbgUI::SetPlacementMode(DbgUI::kExplicit);
  DbgUI::SetExplicitPosition(200.0f, 300.0f);
  Widget* there = Item("d", {10.0f, 10.0f}).widget.Get();
  EXPECT_TRUE(Placed(there, WidgetRect{200.0f, 300.0f, 10.0f, 10.0f}));
  EXPECT_FLOAT_EQ(DbgUI::GetLastItemPosition().x, beside_x);  // mode 3 leaves the last item
  EXPECT_FLOAT_EQ(Window().cursor_y, 25.0f);

  DbgUI::SetPlacementMode(7);  // out of range: below
  Widget* below = Item("e", {10.0f, 10.0f}).widget.Get();
  EXPECT_TRUE(Placed(below, WidgetRect{5.0f, 25.0f, 10.0f, 10.0f}));

  // The window's box: the widest content and the title bar over the cursor.
  const Vector2 window_size =
      ItemCast<FrameWidgetSlot>(Window().window_widget->GetSlot())->GetSlotSize();
  EXPECT_FLOAT_EQ(window_size.x, 85.7f);
  EXPECT_FLOAT_EQ(window_size.y, WindowWidget::kDefaultTitleSize + 40.0f);
  EXPECT_EQ(first->GetParent(), Window().window_widget.Get());
}

TEST_F(DbgUIPanelTest, AnItemIsFoundInLaterFramesAndRecreatedOnRequest) {
  Widget* made = Item("a", {10.0f, 10.0f}).widget.Get();
  Item("a", {10.0f, 10.0f});  // placed already: found, not updated
  DbgUI::NewFrame();
  EXPECT_EQ(Item("a", {10.0f, 10.0f}).widget.Get(), made);
  EXPECT_EQ(updates_, (std::vector<bool>{true, false}));
  EXPECT_EQ(Window().items.size(), 1u);

  RefPtr<Widget> old(made);
  DbgUIItem& again = Item("a", {10.0f, 10.0f}, /*recreate=*/true);
  EXPECT_NE(again.widget.Get(), made);
  EXPECT_EQ(old->GetParent(), nullptr);  // the old widget left the window
  EXPECT_EQ(Window().items.size(), 1u);
}

TEST_F(DbgUIPanelTest, RemovingAnItemMovesTheLastIntoItsPlace) {
  Item("a", {1.0f, 1.0f});
  Item("b", {1.0f, 1.0f});
  const uint32_t last_id = Item("c", {1.0f, 1.0f}).id;
  DbgUI::RemoveItem(Window(), 0);
  ASSERT_EQ(Window().items.size(), 2u);
  EXPECT_EQ(Window().items[0].id, last_id);
}

TEST_F(DbgUIPanelTest, TextsAreWhiteSixteenUnitItemsNamedByTheirCounter) {
  DbgUI::Text(-1, "hp %d", 1);
  DbgUI::Text(static_cast<int32_t>(0x80FF4000u), "hp %d", 2);
  ASSERT_EQ(Window().items.size(), 2u);  // same format, told apart by the counter
  EXPECT_TRUE(DbgUI::GetRecordedTexts().empty());
  auto* first = ItemCast<TextWidget>(Window().items[0].widget.Get());
  auto* second = ItemCast<TextWidget>(Window().items[1].widget.Get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(first->GetDesiredFontSize(), 16.0f);
  EXPECT_EQ(first->GetZOrder(), 512);
  const WidgetColor white = first->GetColor();
  EXPECT_EQ((std::vector<float>{white.r, white.g, white.b, white.a}),
            (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  const WidgetColor packed = second->GetColor();
  EXPECT_EQ((std::vector<float>{packed.r, packed.g, packed.b, packed.a}),
            (std::vector<float>{1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f}));
  EXPECT_EQ(Utf16(first->GetText()), u"hp 1");

  // Next frame: the same items, their texts updated.
  DbgUI::NewFrame();
  DbgUI::Text(-1, "hp %d", 7);
  EXPECT_EQ(Window().items[0].widget.Get(), first);
  EXPECT_EQ(Utf16(first->GetText()), u"hp 7");
  EXPECT_EQ(Window().items.size(), 2u);
}

TEST_F(DbgUIPanelTest, ATextIsMeasuredAgainWhenItsTextOrFontChanges) {
  std::vector<std::string> calls;
  test::RecordingFont font(&calls, 16.0f);  // one unit per character at its native size
  const auto shown_width = [&](const char* text) {
    DbgUI::NewFrame();
    DbgUI::Text(-1, "%s", text);
    return RectOf(Window().items[0].widget.Get()).width;
  };
  DbgUI::Text(-1, "%s", "ab");
  ASSERT_EQ(Window().items.size(), 1u);
  auto* text = ItemCast<TextWidget>(Window().items[0].widget.Get());
  ASSERT_NE(text, nullptr);
  text->GetFontProperties().SetFont(&font);

  EXPECT_FLOAT_EQ(shown_width("ab"), 2.0f);    // the new font
  EXPECT_FLOAT_EQ(shown_width("abcd"), 4.0f);  // a longer text
  EXPECT_FLOAT_EQ(shown_width("abcd"), 4.0f);
  text->GetFontProperties().Release();
}

TEST_F(DbgUIPanelTest, WindowsOpenedByNameKeepTheirOwnItemsAndCollapsedOnesHideNewItems) {
  DbgUI::Begin("stats");
  DbgUI::Text(-1, "x");
  DbgUI::End();
  ASSERT_EQ(DbgUI::GetWindows().size(), 2u);
  DbgUIWindow& stats = DbgUI::GetWindows()[1];
  EXPECT_EQ(stats.name, "stats");
  ASSERT_EQ(stats.items.size(), 1u);
  EXPECT_TRUE(Window().items.empty());
  // The window's id seeds the hash: the same call in the default window is another item.
  DbgUI::Text(-1, "x");
  EXPECT_NE(Window().items[0].id, stats.items[0].id);

  stats.window_widget->SetStateFlags(WindowWidget::kStateCollapsed);
  DbgUI::NewFrame();
  DbgUI::Begin("stats");
  DbgUI::Text(-1, "x");  // found: stays visible
  DbgUI::Text(-1, "y");  // new while collapsed: hidden
  DbgUI::End();
  ASSERT_EQ(stats.items.size(), 2u);
  EXPECT_TRUE(stats.items[0].widget->IsVisible());
  EXPECT_FALSE(stats.items[1].widget->IsVisible());
  EXPECT_TRUE(stats.window_widget->IsVisible());
}

TEST_F(DbgUIPanelTest, AnUnmatchedPushIdLastsOnlyUntilTheNextFrame) {
  for (int frame = 0; frame < 5; ++frame) {
    DbgUI::NewFrame();
    DbgUI::PushIdInt(7);  // never popped
    DbgUI::Text(-1, "%s", "hp");
  }
  EXPECT_EQ(Window().items.size(), 1u);
  EXPECT_EQ(Ids(), std::vector<uint32_t>{(7u ^ 0x84222325u) * 435u});
}

// When a widget leaves the debug window, shows `count` more texts (growing the item list) from
// inside the window widget's child-remove dispatch.
class TextsOnChildRemove : public WidgetEventHandler {
 public:
  explicit TextsOnChildRemove(int count) : remaining_(count) {}
  bool OnEvent(WidgetEvent& event) override {
    if (!event.IsA(WidgetEventChildRemove::kClassHash)) return false;
    for (int i = 0; i < 4 && remaining_ > 0; ++i, --remaining_) {
      DbgUI::Text(-1, "shown %d", remaining_);
    }
    return false;
  }

 private:
  int remaining_;
};

TEST_F(DbgUIPanelTest, RemoveHandlersThatShowTextsLeaveTheItemListWhole) {
  struct Case {
    const char* name;
    std::function<void()> remove;
  };
  const Case cases[] = {
      {"remove", [] { DbgUI::RemoveItem(Window(), 0); }},
      {"recreate",
       [this] {
         Item("a", {1.0f, 1.0f}, /*recreate=*/true);
       }},
      {"shutdown", [] { DbgUI::Shutdown(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbgUI::Shutdown();
    ASSERT_TRUE(DbgUI::CreateDefaultWindow(workspace_.Get()));
    RefPtr<WindowWidget> window_widget = Window().window_widget;
    RefPtr<Widget> removed(Item("a", {1.0f, 1.0f}).widget);
    Item("b", {1.0f, 1.0f});
    TextsOnChildRemove handler(16);
    window_widget->AddHandler(&handler);
    c.remove();

    EXPECT_EQ(removed->GetParent(), nullptr);
    if (DbgUI::GetWindows().empty()) {
      // Shut down: texts shown meanwhile went with the rest.
      EXPECT_EQ(window_widget->GetParent(), nullptr);
      EXPECT_EQ(window_widget->GetFirstChild(), nullptr);
      EXPECT_TRUE(manager_.GetRootWidgets().IsEmpty());
    } else {
      EXPECT_GT(Window().items.size(), 2u);
      for (const DbgUIItem& item : Window().items) {
        ASSERT_TRUE(item.widget);
        EXPECT_NE(item.widget.Get(), removed.Get());
        EXPECT_EQ(item.widget->GetParent(), window_widget.Get());
      }
    }
    window_widget->RemoveHandler(&handler);
  }
}

// A handler that shows a text whenever a widget leaves the debug window: every removal would
// make one more item. Shutdown and a new default window must still end, making no item meanwhile.
TEST_F(DbgUIPanelTest, ClearingEndsThoughEveryRemovalShowsAText) {
  // A cap only so that a clearing that never ends fails instead of hanging.
  constexpr int kCap = 1000;
  struct TextPerRemoval : WidgetEventHandler {
    bool OnEvent(WidgetEvent& event) override {
      if (event.IsA(WidgetEventChildRemove::kClassHash) && shown < kCap) {
        ++shown;
        DbgUI::Text(-1, "removed");
      }
      return false;
    }
    int shown = 0;
  };
  struct Case {
    const char* name;
    std::function<void(Widget*)> clear;
  };
  const Case cases[] = {
      {"shutdown", [](Widget*) { DbgUI::Shutdown(); }},
      {"new default window", [](Widget* parent) { DbgUI::CreateDefaultWindow(parent); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbgUI::Shutdown();
    ASSERT_TRUE(DbgUI::CreateDefaultWindow(workspace_.Get()));
    RefPtr<WindowWidget> window_widget = Window().window_widget;
    for (const char* name : {"a", "b", "c"}) Item(name, {1.0f, 1.0f});
    TextPerRemoval handler;
    window_widget->AddHandler(&handler);
    c.clear(workspace_.Get());
    window_widget->RemoveHandler(&handler);

    EXPECT_LE(handler.shown, 3) << "one text per item taken away, none for texts shown meanwhile";
    EXPECT_EQ(window_widget->GetFirstChild(), nullptr);
    if (!DbgUI::GetWindows().empty()) {
      EXPECT_TRUE(Window().items.empty());
      // Once cleared, texts make items again.
      DbgUI::Text(-1, "after");
      EXPECT_EQ(Window().items.size(), 1u);
    }
  }
}

// An update function may answer any size: one that is not a number, or past the integers,
// saturates (NaN as 0) instead of being converted blindly.
TEST_F(DbgUIPanelTest, SizesThatAreNotNumbersOrTooLargeSaturate) {
  Widget* nan = Item("nan", {std::numeric_limits<float>::quiet_NaN(), 4.0f}).widget.Get();
  EXPECT_TRUE(Placed(nan, WidgetRect{5.0f, 0.0f, 0.0f, 4.0f}));
  Widget* huge = Item("huge", {3e9f, 2.0f}).widget.Get();
  EXPECT_EQ(RectOf(huge).width, 2147483648.0f);
}

TEST_F(DbgUIPanelTest, ANullWidgetStaysUnplacedAndEmptyFunctionsThrow) {
  DbgUIItem& empty = DbgUI::FindOrCreateItem(
      0, "none",
      [](Widget*, bool) {
        return Vector2{1.0f, 1.0f};
      },
      false, false, [](uint32_t) { return RefPtr<Widget>(); });
  EXPECT_EQ(empty.widget.Get(), nullptr);
  EXPECT_FALSE(empty.placed);
  EXPECT_EQ(Window().items.size(), 1u);
  EXPECT_FLOAT_EQ(Window().cursor_y, 0.0f);
  EXPECT_THROW(DbgUI::FindOrCreateItem(0, "other", {}, false, false, {}), std::bad_function_call);
}

}  // namespace
}  // namespace tsr
