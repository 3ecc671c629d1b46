#include "scriptapi/debug_text/debug_text_order.h"

#include <algorithm>
#include <functional>

#include "scriptapi/debug_text/debug_text.h"

namespace tsr {
namespace {

bool ScreenBefore(const DebugText* a, const DebugText* b) {
  if (a->priority != b->priority) return a->priority > b->priority;
  if (a->backgroundColor != b->backgroundColor) return a->backgroundColor < b->backgroundColor;
  // The total order of pointers: the objects are unrelated.
  return std::greater<const DebugText*>{}(a, b);
}

bool WorldBefore(const DebugText* a, const DebugText* b) {
  const float key_a = static_cast<const DebugTextWorldSpace*>(a)->sortKey;
  const float key_b = static_cast<const DebugTextWorldSpace*>(b)->sortKey;
  if (key_a < key_b) return true;
  if (key_b < key_a) return false;
  return ScreenBefore(a, b);
}

// The first entry not drawn before `text`: where it stands, or would stand.
uint32_t SortedPlace(const GenericArray<DebugText*>& list, const DebugText* text,
                     DebugTextOrder order) {
  const auto before = [order](const DebugText* a, const DebugText* b) {
    return order == DebugTextOrder::kScreen ? ScreenBefore(a, b) : WorldBefore(a, b);
  };
  return static_cast<uint32_t>(std::lower_bound(list.begin(), list.end(), text, before) -
                               list.begin());
}

}  // namespace

bool DebugTextBefore(const DebugText* a, const DebugText* b, DebugTextOrder order) {
  return order == DebugTextOrder::kScreen ? ScreenBefore(a, b) : WorldBefore(a, b);
}

bool InsertSortedDebugText(GenericArray<DebugText*>& list, DebugText* text, DebugTextOrder order) {
  const uint32_t place = SortedPlace(list, text, order);
  if (place < list.Count() && list[place] == text) return false;
  list.InsertPtrAt(place, text);
  return true;
}

bool RemoveSortedDebugText(GenericArray<DebugText*>& list, DebugText* text, DebugTextOrder order) {
  uint32_t place = SortedPlace(list, text, order);
  if (place >= list.Count() || list[place] != text) {
    DebugText** found = std::find(list.begin(), list.end(), text);
    if (found == list.end()) return false;
    place = static_cast<uint32_t>(found - list.begin());
  }
  list.RemoveAt(place);
  return true;
}

}  // namespace tsr
