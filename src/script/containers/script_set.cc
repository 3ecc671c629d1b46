/*
 * Builds and searches sets held as sorted arrays. Insert looks up the element with the
 * CompareElements overload for its form and, when it is absent, has the matching array rule put it
 * at the position found; weak references take the same path through FindTracked and WeakRefArray.
 * SortAppended instead sorts a whole array once and squeezes out repeats. Both routes use the same
 * comparison, which must stay so: an array sorted by one order cannot be searched by another.
 */
#include "script/containers/script_set.h"

#include <algorithm>
#include <cmath>

#include "script/containers/element_array.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Needs nothing but operator<, so it also orders bools (false before true), which the NaN case
// relies on.
template <typename T>
int CompareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareElements(ScriptInt a, ScriptInt b) {
  return CompareValues(a, b);
}

// 0.0 and -0.0 compare equal, so a set keeps whichever of them came first.
int CompareElements(ScriptFloat a, ScriptFloat b) {
  // NaN compares neither below nor above anything; placed after every number it keeps the
  // order total.
  const bool a_nan = std::isnan(a);
  const bool b_nan = std::isnan(b);
  // With a = NaN and b = 3 this compares true with false and gives 1, so NaN goes last; two NaNs
  // give 0, so a set holds at most one.
  if (a_nan || b_nan) return CompareValues(a_nan, b_nan);
  return CompareValues(a, b);
}

int CompareElements(const ScriptString& a, const ScriptString& b) {
  // Cells sharing one text are equal by pointer, which saves reading the bytes.
  return a.text == b.text ? 0 : StrCmp(a.text, b.text);
}

template <typename T>
int CompareElements(T* a, T* b) {
  return CompareValues(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
}

// Binary search over a sorted run. True when an equal element is present (its position in
// *position); otherwise *position is where the element belongs. The ends are tried first, so
// appending in order and prepending cost one comparison.
template <typename T>
bool FindSorted(const T* items, uint32_t count, const T& element, uint32_t* position) {
  if (count == 0) {
    *position = 0;
    return false;
  }
  if (CompareElements(element, items[count - 1]) > 0) {
    *position = count;
    return false;
  }
  if (CompareElements(element, items[0]) < 0) {
    *position = 0;
    return false;
  }
  // The element now lies between the first and last items, inclusive. 64-bit bounds keep lo + hi
  // from overflowing for any uint32_t count.
  int64_t lo = 0;
  int64_t hi = int64_t{count} - 1;
  // When the loop ends without a match, lo is the first item above the element. Looking for 30 in
  // 10, 20, 40: mid 1 gives lo = 2, mid 2 gives hi = 1, and 30 belongs at 2.
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const int order = CompareElements(element, items[mid]);
    if (order < 0) {
      hi = mid - 1;
    } else if (order > 0) {
      lo = mid + 1;
    } else {
      *position = static_cast<uint32_t>(mid);
      return true;
    }
  }
  *position = static_cast<uint32_t>(lo);
  return false;
}

template <class Rule>
bool InsertSorted(GenericArray<typename Rule::Element>& set, typename Rule::Element* cell,
                  int32_t* index) {
  uint32_t position;
  const bool present = FindSorted(set.Data(), set.Count(), *cell, &position);
  if (index != nullptr) *index = static_cast<int32_t>(position);
  if (present) return false;
  ElementArray<Rule>::InsertAt(set, position, cell);
  return true;
}

template <typename T>
void SortAppendedElements(GenericArray<T>& set, GenericArray<T>* duplicates) {
  const auto before = [](const T& a, const T& b) { return CompareElements(a, b) < 0; };
  // The sort must be stable: equal elements stay in append order, so the first of a run is the one
  // appended first, and that is the one kept below.
  std::stable_sort(set.begin(), set.end(), before);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < set.Count(); ++i) {
    // Equal elements are neighbours after the sort, so comparing with the last kept one is enough.
    // From 3, 1, 3, 2 the sorted 1, 2, 3, 3 keeps three and hands the second 3 to duplicates.
    if (kept > 0 && CompareElements(set[i], set[kept - 1]) == 0) {
      duplicates->Push(set[i]);
    } else {
      set[kept++] = set[i];
    }
  }
  while (set.Count() > kept) set.PopBack();
}

}  // namespace

namespace ScriptSet {

void SortAppended(GenericArray<ScriptInt>& set, GenericArray<ScriptInt>* duplicates) {
  SortAppendedElements(set, duplicates);
}

void SortAppended(GenericArray<ScriptFloat>& set, GenericArray<ScriptFloat>* duplicates) {
  SortAppendedElements(set, duplicates);
}

void SortAppended(GenericArray<ScriptString>& set, GenericArray<ScriptString>* duplicates) {
  SortAppendedElements(set, duplicates);
}

void SortAppended(GenericArray<RawInstancePointer>& set,
                  GenericArray<RawInstancePointer>* duplicates) {
  SortAppendedElements(set, duplicates);
}

void SortAppended(GenericArray<StrongInstancePointer>& set,
                  GenericArray<StrongInstancePointer>* duplicates) {
  SortAppendedElements(set, duplicates);
}

void SortAppended(GenericArray<WeakTrackerPointer>& set,
                  GenericArray<WeakTrackerPointer>* duplicates) {
  SortAppendedElements(set, duplicates);
}

bool Insert(GenericArray<ScriptInt>& set, ScriptInt* cell, int32_t* index) {
  return InsertSorted<PlainElements<ScriptInt>>(set, cell, index);
}

bool Insert(GenericArray<ScriptFloat>& set, ScriptFloat* cell, int32_t* index) {
  return InsertSorted<PlainElements<ScriptFloat>>(set, cell, index);
}

bool Insert(GenericArray<ScriptString>& set, ScriptString* cell, int32_t* index) {
  return InsertSorted<StringElements>(set, cell, index);
}

bool Insert(GenericArray<RawInstancePointer>& set, RawInstancePointer* cell, int32_t* index) {
  return InsertSorted<PlainElements<RawInstancePointer>>(set, cell, index);
}

bool Insert(GenericArray<StrongInstancePointer>& set, StrongInstancePointer* cell, int32_t* index) {
  return InsertSorted<StrongElements>(set, cell, index);
}

bool Insert(GenericArray<WeakTrackerPointer>& set, WeakTrackerPointer* cell, int32_t* index) {
  int32_t position;
  const bool present = FindTracked(set.Data(), set.Count(), *cell, &position);
  if (index != nullptr) *index = position;
  if (present) return false;
  WeakRefArray::InsertAt(set, static_cast<uint32_t>(position), cell);
  return true;
}

// The search compares addresses and never reads through the reference. The const_cast just gives
// it the element type that FindSorted expects.
bool FindTracked(const WeakTrackerPointer* items, uint32_t count, const WeakPtrTracker* reference,
                 int32_t* index) {
  uint32_t position;
  const bool present =
      FindSorted(items, count, const_cast<WeakTrackerPointer>(reference), &position);
  if (index != nullptr) *index = static_cast<int32_t>(position);
  return present;
}

}  // namespace ScriptSet

}  // namespace tsr
