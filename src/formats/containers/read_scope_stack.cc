#include "formats/containers/read_scope_stack.h"

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"

namespace tsr {

ReadScope* ReadScopeStack::Push() {
  if (IsFull()) return nullptr;
  // A frame above the top holds no references (Pop cleared it): only the
  // plain fields need their start values.
  ReadScope& frame = frames_[count_++];
  frame.kind = kReadScopeObjectList;
  frame.opened = 0;
  frame.container_class = nullptr;
  frame.resolving_class = nullptr;
  frame.parent = nullptr;
  frame.decl = nullptr;
  frame.variable_index = ReadScope::kNoVariable;
  frame.array_value = nullptr;
  return &frame;
}

void ReadScopeStack::Pop() {
  if (count_ == 0) return;
  ReadScope& frame = frames_[--count_];
  frame.container.Release();
  frame.group_ancestor.Release();
}

void ReadScopeStack::Clear() {
  while (count_ > 0) Pop();
}

}  // namespace tsr
