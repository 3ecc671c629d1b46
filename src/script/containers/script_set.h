#pragma once
// Script sets: distinct elements kept in ascending order in an array's storage and found by
// binary search. Insert takes the element over from the caller's cell only when it inserts;
// when an equal element is present the cell keeps what it holds and the result is false.
//
// Order by form: integers signed, floats by value (NaN after every number and equal to NaN,
// so it cannot break the order), texts byte-wise unsigned and case-sensitive, raw and strong
// references by address. Weak references are ordered by their tracker's address: the tracker
// is made once per object and outlives it while the set holds a count on it, so the key never
// changes when an object dies. (Ordering by the object's address would turn a dead element
// into 0 where it stands, and the binary search would then miss present elements and insert
// them twice.)

#include <cstdint>

#include "script/containers/element_forms.h"
#include "system/containers/generic_array.h"

namespace tsr {

namespace ScriptSet {

// Each returns true when it inserted; `index` (when given) receives the position of the new
// element or of the equal one already present.
bool Insert(GenericArray<ScriptInt>& set, ScriptInt* cell, int32_t* index = nullptr);
bool Insert(GenericArray<ScriptFloat>& set, ScriptFloat* cell, int32_t* index = nullptr);
bool Insert(GenericArray<ScriptString>& set, ScriptString* cell, int32_t* index = nullptr);
bool Insert(GenericArray<RawInstancePointer>& set, RawInstancePointer* cell,
            int32_t* index = nullptr);
bool Insert(GenericArray<StrongInstancePointer>& set, StrongInstancePointer* cell,
            int32_t* index = nullptr);
bool Insert(GenericArray<WeakTrackerPointer>& set, WeakTrackerPointer* cell,
            int32_t* index = nullptr);

// Puts elements appended in any order into set order with one sort: of equal elements the
// first appended stays, and the others move to `duplicates` for the caller to release (as
// Insert would have left them to it).
void SortAppended(GenericArray<ScriptInt>& set, GenericArray<ScriptInt>* duplicates);
void SortAppended(GenericArray<ScriptFloat>& set, GenericArray<ScriptFloat>* duplicates);
void SortAppended(GenericArray<ScriptString>& set, GenericArray<ScriptString>* duplicates);
void SortAppended(GenericArray<RawInstancePointer>& set,
                  GenericArray<RawInstancePointer>* duplicates);
void SortAppended(GenericArray<StrongInstancePointer>& set,
                  GenericArray<StrongInstancePointer>* duplicates);
void SortAppended(GenericArray<WeakTrackerPointer>& set,
                  GenericArray<WeakTrackerPointer>* duplicates);

// Whether an element with the same tracker is present; `index` receives its position, or the
// position the reference would be inserted at.
bool FindTracked(const WeakTrackerPointer* items, uint32_t count, const WeakPtrTracker* reference,
                 int32_t* index);

}  // namespace ScriptSet

}  // namespace tsr
