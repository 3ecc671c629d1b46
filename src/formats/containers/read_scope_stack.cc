#include "formats/containers/read_scope_stack.h"

#include "reflection/base_class.h"
#include "reflection/base_container.h"

namespace tsr {

ReadScope* ReadScopeStack::Push() {
  if (IsFull()) return nullptr;
  ReadScope& frame = frames_[count_++];
  frame = ReadScope();
  return &frame;
}

void ReadScopeStack::Pop() {
  if (count_ == 0) return;
  frames_[--count_] = ReadScope();
}

void ReadScopeStack::Clear() {
  while (count_ > 0) Pop();
}

}  // namespace tsr
