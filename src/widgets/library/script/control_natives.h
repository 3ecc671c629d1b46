#pragma once
// The natives of "ButtonWidget" (GetState, SetState), "CheckBoxWidget" (SetText, IsChecked,
// SetChecked), "XComboBoxWidget" (GetCurrentItem, SetCurrentItem, GetNumItems, AddItem, SetItem,
// ClearAll, RemoveItem), "SliderWidget" (SetRange, SetMin, SetMax, GetMin, GetMax, SetStep,
// GetStep, GetCurrent, SetCurrent) and "ProgressBarWidget" (GetMin, GetMax, GetCurrent,
// GetDrawBackground, SetMin, SetMax, SetCurrent, SetDrawBackground). None raises an event.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kButtonNatives;
extern const std::span<const LibraryNative> kCheckBoxNatives;
extern const std::span<const LibraryNative> kXComboBoxNatives;
extern const std::span<const LibraryNative> kSliderNatives;
extern const std::span<const LibraryNative> kProgressBarNatives;

}  // namespace tsr
