// Moving one container variable into and out of the value controls: ranges and clamping of the
// slider, index clamping of the combo box, option lookups, the check box's change event, and the
// pairings that write nothing.

#include <gtest/gtest.h>

#include <cstdint>

#include "container_tools_fixture.h"
#include "platform/numbers/saturating_cast.h"
#include "widgets/events/widget_event.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/library/controls/xcombobox_widget.h"
#include "widgets/manager/widget_manager.h"
#include "world_api/containers/base_container_tools.h"

namespace tsr {
namespace {

namespace CA = API::ContainersAPI;

// Counts the change events a check box raises (they are dispatched only with a widget manager).
class ChangeCounter : public WidgetEventHandler {
 public:
  // Returns false so the event is not reported as handled. Events of other kinds pass through
  // uncounted.
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventChange::kClassHash)) ++count;
    return false;
  }
  uint32_t count = 0;
};

// Tests reach the natives through Transfer, and prepare or inspect the container directly, so a
// fault in one direction of the transfer can't hide behind the other. The boxes are locals of the
// tests and go before `changes_`, which they point to.
class WidgetTransferTest : public test::ContainerToolsFixture {
 protected:
  // A check box whose change events the counter hears.
  RefPtr<CheckBoxWidget> MakeBox() {
    RefPtr<CheckBoxWidget> box(new CheckBoxWidget());
    box->AddHandler(&changes_);
    return box;
  }

  // Sets the container's own value of a scalar, integer or boolean variable.
  void SetNumber(BaseContainer* container, const char* var, double value) {
    // The variable must be declared in the fixture. Integers are cut toward zero and must fit 32
    // bits, and any nonzero number makes a boolean true.
    const uint32_t index = Index(var);
    switch (settings_.GetVariable(index).type) {
      case VariableType::kScalar:
        *container->GetWritableValue<VariableType::kScalar>(index) = static_cast<float>(value);
        break;
      case VariableType::kInteger:
        *container->GetWritableValue<VariableType::kInteger>(index) = static_cast<int32_t>(value);
        break;
      case VariableType::kBoolean:
        *container->GetWritableValue<VariableType::kBoolean>(index) = value != 0;
        break;
      default:
        // FAIL returns from the function, which works only while it returns void.
        FAIL() << var;
    }
  }
  // The container's own value of a scalar, integer or boolean variable as a number.
  double OwnNumber(BaseContainer* container, const char* var) {
    const uint32_t index = Index(var);
    const void* value = container->FindOwnValue(index);
    // -1000 marks a container with no value of its own. No row expects that number, so a native
    // that claims success without storing anything fails the comparison.
    if (value == nullptr) return -1000;
    switch (settings_.GetVariable(index).type) {
      case VariableType::kScalar:
        return *static_cast<const float*>(value);
      case VariableType::kInteger:
        return *static_cast<const int32_t*>(value);
      // Everything else is read as a bool, so call this only for the three kinds named above.
      default:
        return *static_cast<const bool*>(value) ? 1 : 0;
    }
  }
  // Both natives take container, widget and variable name in this order, so one helper serves both
  // directions. A null container or widget is passed on as a null handle.
  bool Transfer(ScriptNative native, BaseContainer* container, BaseItem* widget, const char* var) {
    return CallBool(native, {values_.Handle(container), values_.Handle(widget), values_.Text(var)});
  }

  WidgetManager manager_;
  ChangeCounter changes_;
};

TEST_F(WidgetTransferTest, SliderTakesTheRangeAndAClampedValue) {
  struct Case {
    const char* var;
    double value;
    float minimum, maximum, current, step;
  };
  // The columns after the value are minimum, maximum, current and step. A range text of two
  // numbers leaves the step at 1, while the third number of "1 9 2" makes it 2. For "crossed", 7.5
  // is above the maximum 0 and below the minimum 10, and ends at 10.
  const Case cases[] = {
      {"speed", 7.5, 0, 5, 5, 1},      // "0 5": clamped to the maximum
      {"speed", -1, 0, 5, 0, 1},       // and to the minimum
      {"crossed", 7.5, 10, 0, 10, 1},  // "10 0": the minimum wins
      {"count", 12, 1, 9, 9, 2},       // "%d" range with a step
      {"count", -4, 1, 9, 1, 2},
  };
  for (const Case& c : cases) {
    RefPtr<BaseContainer> container = NewSettings();
    SetNumber(container.Get(), c.var, c.value);
    RefPtr<SliderWidget> slider_holder(new SliderWidget());
    SliderWidget& slider = *slider_holder;
    EXPECT_TRUE(Transfer(CA::WriteToWidget, container.Get(), &slider, c.var)) << c.var;
    EXPECT_EQ(slider.GetMin(), c.minimum) << c.var << " " << c.value;
    EXPECT_EQ(slider.GetMax(), c.maximum) << c.var << " " << c.value;
    EXPECT_EQ(slider.GetCurrent(), c.current) << c.var << " " << c.value;
    EXPECT_EQ(slider.GetStep(), c.step) << c.var << " " << c.value;
  }
}

TEST_F(WidgetTransferTest, ComboBoxIndexIsClampedToItsItems) {
  struct Case {
    const char* var;
    double value;
    uint32_t items;
    uint32_t index;
  };
  // A scalar is rounded to an index, an option variable gives the position of its value, a plain
  // integer is the index itself, and a boolean gives 0 or 1. Then the item count limits it: "mode"
  // 30 matches neither option and gives 2, which stays 2 with four items but becomes 1 with two.
  const Case cases[] = {
      {"speed", 2.5, 4, 2},  // ties to even
      {"speed", 1.5, 4, 2}, {"speed", -3, 4, 0}, {"speed", 99, 4, 3},
      {"speed", 2.5, 0, 0},  // no items
      {"mode", 20, 4, 1},    // the option's position
      {"mode", 30, 4, 2},    // no option: the option count
      {"mode", 30, 2, 1},   {"count", 2, 4, 2},  {"count", -1, 4, 0},
      {"count", 9, 4, 3},   {"on", 1, 4, 1},     {"on", 1, 1, 0},
      {"on", 0, 4, 0},      {"on", 1, 0, 0},
  };
  for (const Case& c : cases) {
    RefPtr<BaseContainer> container = NewSettings();
    SetNumber(container.Get(), c.var, c.value);
    RefPtr<XComboBoxWidget> combo_holder(new XComboBoxWidget());
    XComboBoxWidget& combo = *combo_holder;
    for (uint32_t i = 0; i < c.items; ++i) combo.AddItem("item");
    // Asks for a selection beyond the items of every row (four at most), so the transfer has to
    // bring it to the expected index.
    combo.SetCurrentItem(7);
    EXPECT_TRUE(Transfer(CA::WriteToWidget, container.Get(), &combo, c.var)) << c.var;
    EXPECT_EQ(combo.GetCurrentItem(), static_cast<int32_t>(c.index))
        << c.var << " " << c.value << " " << c.items;
  }
}

TEST_F(WidgetTransferTest, CheckBoxRaisesItsChangeEventOnlyOnAChange) {
  RefPtr<BaseContainer> container = NewSettings();
  RefPtr<CheckBoxWidget> box = MakeBox();
  // The first write ticks the box and raises one event. The second finds it ticked already and
  // adds none. Clearing it further down brings the count to 2.
  SetNumber(container.Get(), "on", 1);
  EXPECT_TRUE(Transfer(CA::WriteToWidget, container.Get(), box.Get(), "on"));
  EXPECT_TRUE(Transfer(CA::WriteToWidget, container.Get(), box.Get(), "on"));
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(changes_.count, 1u);
  SetNumber(container.Get(), "on", 0);
  EXPECT_TRUE(Transfer(CA::WriteToWidget, container.Get(), box.Get(), "on"));
  EXPECT_FALSE(box->IsChecked());
  EXPECT_EQ(changes_.count, 2u);
}

TEST_F(WidgetTransferTest, ReadingStoresTheWidgetValue) {
  struct Case {
    const char* var;
    char kind;  // 's' slider, 'c' combo box, 'b' check box
    float widget_value;
    bool written;
    double stored;
  };
  // Where `written` is false, `stored` is not compared. "mode" has two options at positions 0 and
  // 1, so position 1 stores 20 and position 2 has nothing to store. A combo box index other than 0
  // makes a boolean true.
  const Case cases[] = {
      {"speed", 's', 3.25f, true, 3.25},
      {"speed", 'c', 3, true, 3},
      {"count", 's', -2.7f, true, -2},  // toward zero
      {"count", 's', 1e20f, true, INT32_MAX},
      {"count", 'c', 2, true, 2},
      {"mode", 'c', 1, true, 20},  // option 1's value
      {"mode", 'c', 2, false, 0},  // past the options
      {"on", 'b', 1, true, 1},
      {"on", 'c', 2, true, 1},
      {"on", 'c', 0, true, 0},
      {"on", 's', 1, false, 0},
      {"speed", 'b', 1, false, 0},
      {"label", 's', 1, false, 0},
      {"weights", 's', 1, false, 0},  // an array is no single value
      {"nothing", 's', 1, false, 0},
  };
  for (const Case& c : cases) {
    RefPtr<BaseContainer> container = NewSettings();
    RefPtr<SliderWidget> slider_holder(new SliderWidget());
    SliderWidget& slider = *slider_holder;
    // The range has to be widened before the value is set. Otherwise the slider's own limits could
    // change -2.7 or 1e20 before the native reads them, and the conversion to an integer would go
    // untested.
    slider.SetRange(-3.4e38f, 3.4e38f);
    slider.SetCurrent(c.widget_value);
    RefPtr<XComboBoxWidget> combo_holder(new XComboBoxWidget());
    XComboBoxWidget& combo = *combo_holder;
    for (int i = 0; i < 8; ++i) combo.AddItem("item");
    // The 1e20 row also passes through here, and a plain cast of a float that large to int32_t is
    // undefined, hence the saturating one.
    combo.SetCurrentItem(SaturatingCast<int32_t>(c.widget_value));
    RefPtr<CheckBoxWidget> box = MakeBox();
    box->SetChecked(c.widget_value != 0);
    // All three widgets are built for every row, but only the one named by `kind` reaches the
    // native.
    BaseItem* widget = c.kind == 's'   ? static_cast<BaseItem*>(&slider)
                       : c.kind == 'c' ? static_cast<BaseItem*>(&combo)
                                       : static_cast<BaseItem*>(box.Get());
    EXPECT_EQ(Transfer(CA::ReadFromWidget, container.Get(), widget, c.var), c.written)
        << c.var << " " << c.kind;
    const uint32_t index = Index(c.var);
    // A refused read must leave the variable unset in the container, not merely return false.
    // "nothing" has no index, so there is no variable to ask about.
    if (c.written) {
      EXPECT_EQ(OwnNumber(container.Get(), c.var), c.stored) << c.var << " " << c.kind;
    } else if (index != BaseClass::kNotFound) {
      EXPECT_FALSE(container->IsSetHere(index)) << c.var << " " << c.kind;
    }
  }
}

TEST_F(WidgetTransferTest, PairingsWithoutATransferLeaveTheWidgetAlone) {
  RefPtr<BaseContainer> container = NewSettings();
  // The values are chosen to show up if they were moved: speed would set the slider to 3 with a
  // maximum of 5, and could tick the box as a nonzero number.
  SetNumber(container.Get(), "speed", 3);
  SetNumber(container.Get(), "on", 1);
  // The array is given contents, so the refusal below is about its type and not about a missing
  // value.
  container->SetValueText(Index("weights"), "1 2");
  RefPtr<SliderWidget> slider_holder(new SliderWidget());
  SliderWidget& slider = *slider_holder;
  RefPtr<CheckBoxWidget> box = MakeBox();
  EXPECT_FALSE(Transfer(CA::WriteToWidget, container.Get(), &slider, "on"));
  EXPECT_FALSE(Transfer(CA::WriteToWidget, container.Get(), &slider, "label"));
  EXPECT_FALSE(Transfer(CA::WriteToWidget, container.Get(), &slider, "weights"));
  EXPECT_FALSE(Transfer(CA::WriteToWidget, container.Get(), &slider, "nothing"));
  EXPECT_FALSE(Transfer(CA::WriteToWidget, container.Get(), box.Get(), "speed"));
  EXPECT_FALSE(Transfer(CA::WriteToWidget, container.Get(), nullptr, "speed"));
  EXPECT_FALSE(Transfer(CA::WriteToWidget, nullptr, &slider, "speed"));
  // 100 and 0 are what a slider holds when nobody has set it, so they show that neither the range
  // nor the value was touched.
  EXPECT_EQ(slider.GetMax(), 100.0f);
  EXPECT_EQ(slider.GetCurrent(), 0.0f);
  EXPECT_EQ(changes_.count, 0u);
}

}  // namespace
}  // namespace tsr
