#pragma once
// The ownership rule of each element form, as one small trait per form, and the range
// operations every container builds on. A trait says what releasing one slot does and what an
// emptied slot holds; the range templates below are written once over those traits.
//
//   Element   the C++ type a slot holds (trivially copyable: a move is a plain copy)
//   Release   drops what the slot owns (the slot may be left as it was or emptied)
//   Empty     makes the slot hold nothing, without releasing
//   kKeepsSameElement  moving a reference over a slot that already holds the same pointer
//                      leaves both alone, so each slot keeps its one count

#include <cstdint>

#include "script/containers/element_forms.h"
#include "script/containers/script_string.h"
#include "script/instances/instance.h"
#include "script/instances/weak_ptr.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"

namespace tsr {

template <typename T>
struct PlainElements {
  using Element = T;
  static constexpr bool kKeepsSameElement = false;
  static void Release(Element*) {}
  static void Empty(Element*) {}
};

struct StringElements {
  using Element = ScriptString;
  static constexpr bool kKeepsSameElement = false;
  static void Release(Element* slot) { ScriptStrings::Release(slot); }
  static void Empty(Element* slot) { ScriptStrings::Empty(slot); }
};

struct StrongElements {
  using Element = StrongInstancePointer;
  static constexpr bool kKeepsSameElement = true;
  // The instance's last reference runs its last-reference operation (the class deletes it),
  // which runs script: the slot is empty by then, so nothing that reads it releases it again.
  static void Release(Element* slot) {
    Element held = *slot;
    if (held == nullptr) return;
    *slot = nullptr;
    ReleaseReference(static_cast<WeakPtrBase*>(held));
  }
  static void Empty(Element* slot) { *slot = nullptr; }
};

struct WeakElements {
  using Element = WeakTrackerPointer;
  static constexpr bool kKeepsSameElement = true;
  static void Release(Element* slot) {
    Element held = *slot;
    if (held == nullptr) return;
    *slot = nullptr;
    ReleaseReference(held);
  }
  static void Empty(Element* slot) { *slot = nullptr; }
};

// Slot i of `destination` (holding nothing) takes slot i of `source`, which is emptied.
template <class Rule>
void MoveElements(typename Rule::Element* source, typename Rule::Element* destination,
                  uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    destination[i] = source[i];
    Rule::Empty(source + i);
  }
}

template <class Rule>
void ReleaseElements(typename Rule::Element* range, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Rule::Release(range + i);
}

// Moves over live slots; the ranges may overlap. Runs upward when the destination lies below
// the source and downward otherwise, so no source element is overwritten before it moves.
// What the destination held is released only once every element has moved: a release can run
// script, which must find the ranges whole and must not meet a block it has moved or freed.
template <class Rule>
void MoveAssignElements(typename Rule::Element* source, typename Rule::Element* destination,
                        uint32_t count) {
  using Element = typename Rule::Element;
  // Moving a range onto itself would release what it is about to keep.
  if (source == destination) return;
  GenericArray<Element> overwritten;
  auto move_one = [&overwritten](Element* from, Element* to) {
    if constexpr (Rule::kKeepsSameElement) {
      if (*from == *to) return;
    }
    overwritten.Push(*to);
    *to = *from;
    Rule::Empty(from);
  };
  if (destination < source) {
    for (uint32_t i = 0; i < count; ++i) move_one(source + i, destination + i);
  } else {
    for (uint32_t i = count; i-- > 0;) move_one(source + i, destination + i);
  }
  ReleaseElements<Rule>(overwritten.Data(), overwritten.Count());
}

// The named range operations of each owning form.
void MoveScriptStrings(ScriptString* source, ScriptString* destination, uint32_t count);
void MoveAssignScriptStrings(ScriptString* source, ScriptString* destination, uint32_t count);
void ReleaseScriptStrings(ScriptString* range, uint32_t count);
void MoveAssignStrongRefs(ManagedInstance** source, ManagedInstance** destination, uint32_t count);
// Weak slots hold bare tracker pointers that own one count each; these overloads sit beside
// the RefPtr ones of system/core/ref_pointers.h.
void MoveRefPointers(WeakPtrTracker** source, WeakPtrTracker** destination, uint32_t count);
void MoveAssignRefPointers(WeakPtrTracker** source, WeakPtrTracker** destination, uint32_t count);
void ReleaseRefPointers(WeakPtrTracker** range, uint32_t count);

// Calls `visit(Rule{})` with the trait of `form`; nothing for ElementForm::kNone.
template <class Visit>
void VisitElementRule(ElementForm form, Visit&& visit) {
  switch (form) {
    case ElementForm::kInt:
      return visit(PlainElements<ScriptInt>{});
    case ElementForm::kFloat:
      return visit(PlainElements<ScriptFloat>{});
    case ElementForm::kVector:
      return visit(PlainElements<ScriptVector>{});
    case ElementForm::kString:
      return visit(StringElements{});
    case ElementForm::kRawPointer:
      return visit(PlainElements<RawInstancePointer>{});
    case ElementForm::kStrongRef:
      return visit(StrongElements{});
    case ElementForm::kWeakRef:
      return visit(WeakElements{});
    case ElementForm::kNone:
      return;
  }
}

}  // namespace tsr
