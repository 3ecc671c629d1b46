/*
 * Maps a script element type to its storage form and that form to its slot size in bytes.
 */
#include "script/containers/element_forms.h"

#include "script/types/var_type.h"

namespace tsr {

ElementForm ElementFormOf(const VarType* element_type, bool strong) {
  if (element_type == nullptr) return ElementForm::kNone;
  switch (element_type->GetKind()) {
    case KIND_INT_LIKE:
    case KIND_INT:
      return ElementForm::kInt;
    case KIND_FLOAT:
      return ElementForm::kFloat;
    case KIND_VECTOR:
      return ElementForm::kVector;
    case KIND_STRING:
      return ElementForm::kString;
    case KIND_CLASS:
      // Only managed classes can be counted, so `strong` has no effect on other classes.
      if ((element_type->typeFlags & TYPE_MANAGED) == 0) return ElementForm::kRawPointer;
      return strong ? ElementForm::kStrongRef : ElementForm::kWeakRef;
    default:
      return ElementForm::kNone;
  }
}

// The table must follow the enum's order: kVector is 3, so it reads 12.
uint32_t ElementWidth(ElementForm form) {
  // Indexed by the form: none, int, float, vector, string, raw, strong, weak.
  static constexpr uint32_t kWidths[] = {0, 4, 4, 12, 8, 8, 8, 8};
  return kWidths[static_cast<uint32_t>(form)];
}

}  // namespace tsr
