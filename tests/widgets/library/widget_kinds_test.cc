// The three value controls answer IsA for their own kind only.

#include <gtest/gtest.h>

#include "widgets/library/checkbox_widget.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/library/controls/xcombobox_widget.h"

namespace tsr {
namespace {

TEST(WidgetKindsTest, EachKindAnswersItsOwnClassHash) {
  RefPtr<SliderWidget> slider(new SliderWidget());
  RefPtr<XComboBoxWidget> combo(new XComboBoxWidget());
  RefPtr<CheckBoxWidget> box(new CheckBoxWidget());
  // The raw pointers borrow from the three RefPtrs above. This array and hashes list the kinds in
  // the same order, so i == j picks the three pairs that must answer true, and the other six of
  // the nine must answer false.
  const BaseItem* items[] = {slider.Get(), combo.Get(), box.Get()};
  const uint64_t hashes[] = {ClassHash("SliderWidget"), ClassHash("XComboBoxWidget"),
                             ClassHash("CheckBoxWidget")};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(items[i]->IsA(hashes[j]), i == j) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace tsr
