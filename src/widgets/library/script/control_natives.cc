/*
 * Adapts script calls to the button, check box, combo box, slider and progress bar widgets. A
 * native casts argument 0 to its widget kind, reads any further arguments from index 1 on, calls
 * the widget and writes an answer, if it has one, into funct->result. When argument 0 is not a
 * widget of that kind, natives with a result write a fixed default and the others do nothing. The
 * tables pair script names with these functions, and the spans at the end expose the tables to the
 * registrators.
 */
#include "widgets/library/script/control_natives.h"

#include <type_traits>

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "widgets/library/button_widget.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/library/controls/progress_bar_widget.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/library/controls/xcombobox_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

// Gives null when argument 0 does not yield a widget of this kind, so callers test the pointer
// before using it. The pointer is plain and holds no reference; a native whose call may run
// handlers must wrap it in a RefPtr, as SetChecked does.
template <class Kind>
Kind* ControlKindArg(const ScriptArgs* args) {
  return ItemCast<Kind>(WidgetArg(args, 0));
}

// Button.
void GetState(ScriptArgs* args, Funct* funct) {
  auto* button = ControlKindArg<ButtonWidget>(args);
  SetBoolResult(funct->result, button != nullptr && button->GetState());
}
void SetState(ScriptArgs* args, Funct* funct) {
  auto* button = ControlKindArg<ButtonWidget>(args);
  // Unlike the other setters in this file, this one answers the script with what the widget's
  // SetState returns. The && skips both the argument read and the call when there is no button,
  // and the answer is then false.
  SetBoolResult(funct->result, button != nullptr && button->SetState(GetBoolArg(args, 1)));
}

// Check box.
void SetText(ScriptArgs* args, Funct* funct) {
  if (auto* box = ControlKindArg<CheckBoxWidget>(args)) box->SetText(GetTextArgOrEmpty(args, 1));
}
void IsChecked(ScriptArgs* args, Funct* funct) {
  auto* box = ControlKindArg<CheckBoxWidget>(args);
  SetBoolResult(funct->result, box != nullptr && box->IsChecked());
}
void SetChecked(ScriptArgs* args, Funct* funct) {
  // The change handlers may release the box.
  RefPtr<CheckBoxWidget> box(ControlKindArg<CheckBoxWidget>(args));
  if (box) box->SetChecked(GetBoolArg(args, 1));
}

// Combo box.
void GetCurrentItem(ScriptArgs* args, Funct* funct) {
  auto* combo = ControlKindArg<XComboBoxWidget>(args);
  // A wrong instance gives 0 here, not the -1 that AddComboItem gives, so a script cannot use a
  // negative value to detect it.
  SetIntResult(funct->result, combo != nullptr ? combo->GetCurrentItem() : 0);
}
void SetCurrentItem(ScriptArgs* args, Funct* funct) {
  if (auto* combo = ControlKindArg<XComboBoxWidget>(args))
    combo->SetCurrentItem(GetIntArg(args, 1));
}
void GetNumItems(ScriptArgs* args, Funct* funct) {
  auto* combo = ControlKindArg<XComboBoxWidget>(args);
  SetIntResult(funct->result, combo != nullptr ? combo->GetNumItems() : 0);
}
void AddComboItem(ScriptArgs* args, Funct* funct) {
  auto* combo = ControlKindArg<XComboBoxWidget>(args);
  // The script gets the widget's own AddItem result, or -1 when argument 0 is not a combo box.
  SetIntResult(funct->result, combo != nullptr ? combo->AddItem(GetTextArgOrEmpty(args, 1)) : -1);
}
void SetComboItem(ScriptArgs* args, Funct* funct) {
  if (auto* combo = ControlKindArg<XComboBoxWidget>(args)) {
    // The index is argument 1 and the text argument 2, whereas AddComboItem has its text at 1.
    combo->SetItem(GetIntArg(args, 1), GetTextArgOrEmpty(args, 2));
  }
}
void ClearAll(ScriptArgs* args, Funct* funct) {
  if (auto* combo = ControlKindArg<XComboBoxWidget>(args)) combo->ClearAll();
}
void RemoveItem(ScriptArgs* args, Funct* funct) {
  if (auto* combo = ControlKindArg<XComboBoxWidget>(args)) combo->RemoveItem(GetIntArg(args, 1));
}

// Slider and progress bar: the same getters and setters.
template <class Kind>
void GetMin(ScriptArgs* args, Funct* funct) {
  // Kind cannot be deduced from the native's parameters, so the tables name it explicitly, as in
  // GetMin<SliderWidget>.
  auto* widget = ControlKindArg<Kind>(args);
  SetFloatResult(funct->result, widget != nullptr ? widget->GetMin() : 0.0f);
}
template <class Kind>
void GetMax(ScriptArgs* args, Funct* funct) {
  auto* widget = ControlKindArg<Kind>(args);
  SetFloatResult(funct->result, widget != nullptr ? widget->GetMax() : 0.0f);
}
template <class Kind>
void GetCurrent(ScriptArgs* args, Funct* funct) {
  auto* widget = ControlKindArg<Kind>(args);
  SetFloatResult(funct->result, widget != nullptr ? widget->GetCurrent() : 0.0f);
}
// The script class of the natives' kind, for their errors.
template <class Kind>
constexpr const char* ControlNative(const char* slider, const char* progress_bar) {
  // Chosen at compile time for each instantiation. Any kind other than SliderWidget gets the
  // progress bar's name, so a third kind would need its own branch here.
  return std::is_same_v<Kind, SliderWidget> ? slider : progress_bar;
}
// Checks the number before looking up the widget. A rejected argument therefore ends the native
// even when the instance is wrong too, and the widget keeps its old minimum. SetMax and SetCurrent
// follow the same order.
template <class Kind>
void SetMin(ScriptArgs* args, Funct* funct) {
  float value = 0.0f;
  const char* native = ControlNative<Kind>("SliderWidget.SetMin", "ProgressBarWidget.SetMin");
  if (!GetFiniteFloatArg(args, 1, native, &value)) return;
  if (auto* widget = ControlKindArg<Kind>(args)) widget->SetMin(value);
}
template <class Kind>
void SetMax(ScriptArgs* args, Funct* funct) {
  float value = 0.0f;
  const char* native = ControlNative<Kind>("SliderWidget.SetMax", "ProgressBarWidget.SetMax");
  if (!GetFiniteFloatArg(args, 1, native, &value)) return;
  if (auto* widget = ControlKindArg<Kind>(args)) widget->SetMax(value);
}
template <class Kind>
void SetCurrent(ScriptArgs* args, Funct* funct) {
  float value = 0.0f;
  const char* native =
      ControlNative<Kind>("SliderWidget.SetCurrent", "ProgressBarWidget.SetCurrent");
  if (!GetFiniteFloatArg(args, 1, native, &value)) return;
  if (auto* widget = ControlKindArg<Kind>(args)) widget->SetCurrent(value);
}
// Hands both ends to the slider in one call, so a script can move the range without passing
// through a state where only one end has changed. Only the slider's table lists it; a progress bar
// sets its ends one by one.
void SetRange(ScriptArgs* args, Funct* funct) {
  float range[2];
  // Reads two floats starting at argument 1: a script call with 0 and 10 gives range[0] = 0 and
  // range[1] = 10. The array starts uninitialised and is read only after this succeeds.
  if (!GetFiniteFloatArgs(args, 1, 2, "SliderWidget.SetRange", range)) return;
  if (auto* slider = ControlKindArg<SliderWidget>(args)) slider->SetRange(range[0], range[1]);
}
void SetStep(ScriptArgs* args, Funct* funct) {
  float step = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "SliderWidget.SetStep", &step)) return;
  if (auto* slider = ControlKindArg<SliderWidget>(args)) slider->SetStep(step);
}
void GetStep(ScriptArgs* args, Funct* funct) {
  auto* slider = ControlKindArg<SliderWidget>(args);
  SetFloatResult(funct->result, slider != nullptr ? slider->GetStep() : 0.0f);
}
void GetDrawBackground(ScriptArgs* args, Funct* funct) {
  auto* bar = ControlKindArg<ProgressBarWidget>(args);
  SetBoolResult(funct->result, bar != nullptr && bar->GetDrawBackground());
}
void SetDrawBackground(ScriptArgs* args, Funct* funct) {
  if (auto* bar = ControlKindArg<ProgressBarWidget>(args))
    bar->SetDrawBackground(GetBoolArg(args, 1));
}

constexpr LibraryNative kButtonTable[] = {{"GetState", GetState}, {"SetState", SetState}};
constexpr LibraryNative kCheckBoxTable[] = {
    {"SetText", SetText}, {"IsChecked", IsChecked}, {"SetChecked", SetChecked}};
// The script names AddItem and SetItem map to AddComboItem and SetComboItem; the other rows use
// the same name on both sides.
constexpr LibraryNative kComboTable[] = {
    {"GetCurrentItem", GetCurrentItem}, {"SetCurrentItem", SetCurrentItem},
    {"GetNumItems", GetNumItems},       {"AddItem", AddComboItem},
    {"SetItem", SetComboItem},          {"ClearAll", ClearAll},
    {"RemoveItem", RemoveItem},
};
// The shared templates appear here with SliderWidget and in the next table with ProgressBarWidget.
// A row with the wrong kind would still compile, but its cast would look for the other widget.
constexpr LibraryNative kSliderTable[] = {
    {"SetRange", SetRange},
    {"SetMin", SetMin<SliderWidget>},
    {"SetMax", SetMax<SliderWidget>},
    {"GetMin", GetMin<SliderWidget>},
    {"GetMax", GetMax<SliderWidget>},
    {"SetStep", SetStep},
    {"GetStep", GetStep},
    {"GetCurrent", GetCurrent<SliderWidget>},
    {"SetCurrent", SetCurrent<SliderWidget>},
};
constexpr LibraryNative kProgressTable[] = {
    {"GetMin", GetMin<ProgressBarWidget>},         {"GetMax", GetMax<ProgressBarWidget>},
    {"GetCurrent", GetCurrent<ProgressBarWidget>}, {"GetDrawBackground", GetDrawBackground},
    {"SetMin", SetMin<ProgressBarWidget>},         {"SetMax", SetMax<ProgressBarWidget>},
    {"SetCurrent", SetCurrent<ProgressBarWidget>}, {"SetDrawBackground", SetDrawBackground},
};

}  // namespace

// Each span only points at its table, which has static storage and so outlives every use. With
// constinit the spans are set before any dynamic initialisation runs, so registrators built at
// start-up in another source file can read them in any order. The extern declarations in the
// header give these const objects external linkage.
constinit const std::span<const LibraryNative> kButtonNatives = kButtonTable;
constinit const std::span<const LibraryNative> kCheckBoxNatives = kCheckBoxTable;
constinit const std::span<const LibraryNative> kXComboBoxNatives = kComboTable;
constinit const std::span<const LibraryNative> kSliderNatives = kSliderTable;
constinit const std::span<const LibraryNative> kProgressBarNatives = kProgressTable;

}  // namespace tsr
