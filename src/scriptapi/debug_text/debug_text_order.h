#pragma once
// The drawing order of the debug text lists and the sorted insertion and removal that keep it.
// Screen texts: higher priority first, then background colour ascending (unsigned), then the
// higher address first. World texts: sort key ascending, then as screen texts.

#include "system/containers/generic_array.h"

namespace tsr {

class DebugText;

enum class DebugTextOrder {
  kScreen,
  kWorld,
};

// Whether `a` is drawn before `b`.
bool DebugTextBefore(const DebugText* a, const DebugText* b, DebugTextOrder order);

// Puts the text at its sorted place; false (and nothing changed) when it is already there.
bool InsertSortedDebugText(GenericArray<DebugText*>& list, DebugText* text, DebugTextOrder order);

// Takes the text out, moving the later entries down; false when it is not in the list. A text
// whose keys changed while listed (a world text's sort key, which the renderer owns) is still
// found: an entry left behind would point at a freed object.
bool RemoveSortedDebugText(GenericArray<DebugText*>& list, DebugText* text, DebugTextOrder order);

// The index of the text, or the list's count when it is not there (found as by removal).
uint32_t FindSortedDebugText(const GenericArray<DebugText*>& list, const DebugText* text,
                             DebugTextOrder order);

// The entry at `index` changed its keys: moves it to its sorted place, shifting only the entries
// between the old place and the new one.
void ResortDebugTextAt(GenericArray<DebugText*>& list, uint32_t index, DebugTextOrder order);

}  // namespace tsr
