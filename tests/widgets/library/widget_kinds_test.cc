// The three value controls: each answers IsA for its own kind only, and the check box raises its
// change event exactly when its state changes.

#include <gtest/gtest.h>

#include <vector>

#include "widgets/library/checkbox_widget.h"
#include "widgets/library/slider_widget.h"
#include "widgets/library/xcombobox_widget.h"

namespace tsr {
namespace {

TEST(WidgetKindsTest, EachKindAnswersItsOwnClassHash) {
  SliderWidget slider;
  XComboBoxWidget combo;
  CheckBoxWidget box;
  const BaseItem* items[] = {&slider, &combo, &box};
  const uint64_t hashes[] = {ClassHash("SliderWidget"), ClassHash("XComboBoxWidget"),
                             ClassHash("CheckBoxWidget")};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(items[i]->IsA(hashes[j]), i == j) << i << " " << j;
    }
  }
}

TEST(WidgetKindsTest, CheckBoxRaisesChangeOnlyOnARealChange) {
  CheckBoxWidget box;
  std::vector<bool> heard;
  box.SetChangeListener([&](CheckBoxWidget& b) { heard.push_back(b.IsChecked()); });
  box.SetChecked(false);  // already clear
  box.SetChecked(true);
  box.SetChecked(true);
  box.SetChecked(false);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_EQ(box.GetChangeEventCount(), 2u);
  EXPECT_FALSE(box.IsChecked());
}

}  // namespace
}  // namespace tsr
