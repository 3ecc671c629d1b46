/*
 * Checks widgets that hold one child: how they scale, clamp or centre it, and what size they ask
 * for themselves. A table drives the placement cases, each building a fresh LibraryUi, a holder
 * and a leaf before arranging. The later tests cover size limits, hidden children and a widget
 * that counts itself in the installed Engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "system/core/engine.h"
#include "widgets/library/layout/scale_widget.h"
#include "widgets/library/layout/single_child_holders.h"
#include "widgets/library/layout/size_layout_widget.h"
#include "widgets/library/library_ui.h"

namespace tsr {
namespace {

using L = SizeLayoutWidget;

// A single-child holder of 100 x 100 (unless the case says otherwise) over one leaf.
struct HolderCase {
  const char* name;
  float width;
  float child_width;
  float child_height;
  std::function<RefPtr<Widget>(test::LibraryUi&)> make;
  WidgetRect expected;
  // May stay empty: the loop tests it before calling, so a case without extra checks leaves it
  // out.
  std::function<void(Widget&)> check = nullptr;
};

RefPtr<Widget> MakeScale(test::LibraryUi& ui, EScaleWidgetMode mode) {
  RefPtr<ScaleWidget> scale = ui.Make<ScaleWidget>();
  scale->SetScaleMode(static_cast<int32_t>(mode));
  return scale;
}

// The setup runs before the holder gets a rectangle or a child, so limits are in place by the
// first arrange.
RefPtr<Widget> MakeSize(test::LibraryUi& ui, std::function<void(SizeLayoutWidget&)> setup) {
  RefPtr<SizeLayoutWidget> size = ui.Make<SizeLayoutWidget>();
  setup(*size);
  return size;
}

TEST(SingleChildHolderTest, EachPlacesItsChildByItsRules) {
  // Fit uses the smaller ratio, min(100 / 200, 100 / 100) = 0.5, which gives 100 x 50 centred at y
  // 25. Fill uses the larger, 1, so the child keeps 200 x 100 and overhangs by 50 on both sides.
  const HolderCase cases[] = {
      {"fit",
       100,
       200,
       100,
       [](test::LibraryUi& ui) { return MakeScale(ui, EScaleWidgetMode::SCALE_TO_FIT); },
       {0, 25, 100, 50}},
      {"fill",
       100,
       200,
       100,
       [](test::LibraryUi& ui) { return MakeScale(ui, EScaleWidgetMode::SCALE_TO_FILL); },
       {-50, 0, 200, 100}},
      {"clamped",
       200,
       300,
       40,
       [](test::LibraryUi& ui) { return MakeSize(ui, [](SizeLayoutWidget&) {}); },
       {0, 30, 200, 40},
       [](Widget& w) {
         // The child's 300 is cut to the holder's 200, while its 40 fits into 100 and is centred
         // at y 30.
         EXPECT_TRUE(static_cast<SizeLayoutWidget&>(w).IsChildWidthClamped());
         EXPECT_FALSE(static_cast<SizeLayoutWidget&>(w).IsChildHeightClamped());
       }},
      {"aspect",
       100,
       100,
       100,
       [](test::LibraryUi& ui) {
         return MakeSize(ui, [](SizeLayoutWidget& s) {
           s.EnableLimit(L::kAspectRatio, true);
           // The ratio is width over height: a width of 100 allows a height of 100 / 2 = 50.
           s.SetLimitValue(L::kAspectRatio, 2.0f);
         });
       },
       {0, 25, 100, 50}},
  };
  for (const HolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::LibraryUi ui;
    RefPtr<Widget> holder = c.make(ui);
    holder->SetScreenRect({0.0f, 0.0f, c.width, 100.0f});
    RefPtr<test::FixedLeaf> child = ui.Leaf(holder.Get(), c.child_width, c.child_height);
    // Counts the room left, not the children held: the leaf has taken the one place.
    EXPECT_EQ(holder->GetChildCapacity(), 0);
    holder->ArrangeChildren();
    EXPECT_EQ(child->GetScreenRect(), c.expected);
    if (c.check) c.check(*holder);
  }
}

TEST(SingleChildHolderTest, SizeLimitsApplyMaxLastAndOverridesSkipTheChild) {
  test::LibraryUi ui;
  RefPtr<SizeLayoutWidget> size = ui.Make<SizeLayoutWidget>();
  RefPtr<test::FixedLeaf> child = ui.Leaf(size.Get(), 70.0f, 30.0f);
  size->EnableLimit(L::kMinWidth, true);
  size->SetLimitValue(L::kMinWidth, 100.0f);
  size->EnableLimit(L::kMaxWidth, true);
  size->SetLimitValue(L::kMaxWidth, 50.0f);
  // The minimum raises 70 to 100, then the maximum cuts it to 50. In the other order the result
  // would be 100.
  EXPECT_TRUE(test::SizeIs(size->Measure({0.0f, 0.0f}, 0), 50.0f, 30.0f));
  size->EnableLimit(L::kWidthOverride, true);
  size->SetLimitValue(L::kWidthOverride, 11.0f);
  size->EnableLimit(L::kHeightOverride, true);
  size->SetLimitValue(L::kHeightOverride, 22.0f);
  child->measures = 0;
  EXPECT_TRUE(test::SizeIs(size->Measure({0.0f, 0.0f}, 0), 11.0f, 22.0f));
  // With both overrides on, the child's size cannot matter, so it is not measured.
  EXPECT_EQ(child->measures, 0);
  EXPECT_FALSE(size->SizeDependsOnChildren());
}

TEST(SingleChildHolderTest, ASocketIgnoresAHiddenChildAUserWidgetDoesNot) {
  test::LibraryUi ui;
  RefPtr<SocketWidget> socket = ui.Make<SocketWidget>();
  RefPtr<UserWidget> user = ui.Make<UserWidget>();
  for (Widget* holder : {static_cast<Widget*>(socket.Get()), static_cast<Widget*>(user.Get())}) {
    holder->SetScreenRect({0.0f, 0.0f, 100.0f, 100.0f});
    RefPtr<test::FixedLeaf> child = ui.Leaf(holder, 40.0f, 20.0f);
    // A marker rectangle: if it is still there after arranging, the holder left the child alone.
    child->SetScreenRect({1.0f, 1.0f, 1.0f, 1.0f});
    child->SetVisible(false);
    holder->ArrangeChildren();
  }
  EXPECT_TRUE(test::SizeIs(socket->Measure({0.0f, 0.0f}, 0), 32.0f, 32.0f));
  EXPECT_EQ(socket->GetFirstChild()->GetScreenRect(), (WidgetRect{1, 1, 1, 1}));
  // The hidden child still counts here: its size is the holder's, and it is centred at (100 - 40)
  // / 2 = 30 and (100 - 20) / 2 = 40.
  EXPECT_TRUE(test::SizeIs(user->Measure({0.0f, 0.0f}, 0), 40.0f, 20.0f));
  EXPECT_EQ(user->GetFirstChild()->GetScreenRect(), (WidgetRect{30, 40, 40, 20}));
}

TEST(DiagMenuWidgetTest, CountsItselfOnceWhileSetUp) {
  Engine engine;
  Engine* previous = Engine::Install(&engine);
  {
    // The inner scope destroys the widget and its manager while the local engine is still
    // installed.
    test::LibraryUi ui;
    RefPtr<DiagMenuWidget> diag = ui.Make<DiagMenuWidget>();
    EXPECT_EQ(diag->GetChildCapacity(), 0);
    diag->OnSetup();
    // Setup and removal are each repeated: the count must neither reach 2 nor drop below zero,
    // where an unsigned value would wrap.
    diag->OnSetup();
    EXPECT_EQ(engine.diag_menu_widget_count, 1u);
    diag->RemoveAllHandlers();
    diag->RemoveAllHandlers();
    EXPECT_EQ(engine.diag_menu_widget_count, 0u);
  }
  Engine::Install(previous);
}

}  // namespace
}  // namespace tsr
