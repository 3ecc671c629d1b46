/*
 * Keeps arrays of debug texts sorted by binary search under one of two strict orders. Insertion,
 * lookup and removal start from the same lower-bound place, so they agree on where an entry
 * belongs as long as its keys have not changed since it was placed. After such a change the caller
 * passes the entry's index to the resort function, which moves that one entry and relies on the
 * others being in order already.
 */
#include "scriptapi/debug_text/debug_text_order.h"

#include <algorithm>
#include <functional>

#include "scriptapi/debug_text/debug_text.h"

namespace tsr {
namespace {

// Two different texts never tie, because the address decides last, and a text compared with itself
// gives false, as lower_bound requires.
bool ScreenBefore(const DebugText* a, const DebugText* b) {
  if (a->priority != b->priority) return a->priority > b->priority;
  if (a->backgroundColor != b->backgroundColor) return a->backgroundColor < b->backgroundColor;
  // The total order of pointers: the objects are unrelated.
  return std::greater<const DebugText*>{}(a, b);
}

// Both must be world texts: the casts are unchecked.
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

uint32_t FindSortedDebugText(const GenericArray<DebugText*>& list, const DebugText* text,
                             DebugTextOrder order) {
  const uint32_t place = SortedPlace(list, text, order);
  if (place < list.Count() && list[place] == text) return place;
  // The binary search misses when keys changed after insertion, so the list is scanned by pointer;
  // an absent text gives the end, which is Count().
  return static_cast<uint32_t>(std::find(list.begin(), list.end(), text) - list.begin());
}

bool RemoveSortedDebugText(GenericArray<DebugText*>& list, DebugText* text, DebugTextOrder order) {
  const uint32_t place = FindSortedDebugText(list, text, order);
  if (place >= list.Count()) return false;
  list.RemoveAt(place);
  return true;
}

void ResortDebugTextAt(GenericArray<DebugText*>& list, uint32_t index, DebugTextOrder order) {
  DebugText** items = list.Data();
  DebugText* const text = items[index];
  const auto before = [order](const DebugText* a, const DebugText* b) {
    return DebugTextBefore(a, b, order);
  };
  if (index > 0 && before(text, items[index - 1])) {
    // Priorities 9, 7, 5, 8 with index 3: the place is slot 1, 7 and 5 move up, giving 9, 8, 7, 5.
    DebugText** place = std::lower_bound(items, items + index, text, before);
    std::move_backward(place, items + index, items + index + 1);
    *place = text;
  } else if (index + 1 < list.Count() && before(items[index + 1], text)) {
    // The search skips the entry itself, so its new slot is one before `place`: 9, 3, 7, 5 with
    // index 1 becomes 9, 7, 5, 3.
    DebugText** place = std::lower_bound(items + index + 1, items + list.Count(), text, before);
    std::move(items + index + 1, place, items + index);
    *(place - 1) = text;
  }
}

}  // namespace tsr
