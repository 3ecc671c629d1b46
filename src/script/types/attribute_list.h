#pragma once
// The attributes of a type, member or function: script instances attached by the compiler. The
// list is plain data because the records that carry it live in a context pool, which is freed
// without running destructors; whoever owns the record calls Free.

#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

struct AttributeList {
  Variable** items;
  uint32_t capacity;
  uint32_t count;

  void Push(Variable* attribute);
  // Frees the array (not the attributes' values: Variable::ReleaseReferences does that).
  void Free();

  // The first attribute instance whose class is or derives from `type`; weak values are followed
  // through their tracker; static arrays and values of other kinds are skipped.
  Instance* FindByClass(const Class* type) const;
  // The same for the class of that name as CurrentScriptVM finds it (child contexts included).
  Instance* FindByClassName(const char* name) const;
};

}  // namespace tsr
