#pragma once
// The readers' frame stack: one frame per open object, object list, group or
// array member, held in place.

#include <array>
#include <cstdint>

#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"
#include "system/core/ref_count.h"

namespace tsr {

class BaseClass;
class BaseContainer;

enum ReadScopeKind : int32_t {
  kReadScopeObjectList = 0,  // the top level and every children block
  kReadScopeObject = 1,
  kReadScopeGroup = 2,
  kReadScopeArray = 3,
  kReadScopeSkipped = 5,  // a block the text reader passes over line by line
};

// One frame of a reader's frame stack.
struct ReadScope {
  static constexpr uint32_t kNoVariable = 0xFFFFFFFFu;

  int32_t kind = kReadScopeObjectList;
  int32_t opened = 0;  // 1 once the frame's scope has been opened
  BaseClass* container_class = nullptr;
  RefPtr<BaseContainer> container;
  // The class that answered ResolveUnknownVariable for the member being read.
  BaseClass* resolving_class = nullptr;
  // Receives the objects of this list as children; not counted.
  BaseContainer* parent = nullptr;
  RefPtr<BaseContainer> group_ancestor;
  const VariableDecl* decl = nullptr;
  uint32_t variable_index = kNoVariable;
  // Array frame: the holder's own array value, once it has been made.
  void* array_value = nullptr;

  bool IsOpen() const { return opened != 0; }
  bool IsObjectArray() const {
    return kind == kReadScopeArray && decl != nullptr && decl->type == VariableType::kObjectArray;
  }
};

// A fixed stack of frames held in place: the readers never allocate for
// nesting, and refuse nesting deeper than the stack instead of growing it.
class ReadScopeStack {
 public:
  static constexpr uint32_t kCapacity = 64;

  ReadScopeStack() = default;
  ReadScopeStack(const ReadScopeStack&) = delete;
  ReadScopeStack& operator=(const ReadScopeStack&) = delete;
  ~ReadScopeStack() { Clear(); }

  // A cleared frame on top; null when the stack is full.
  ReadScope* Push();
  // Releases the top frame's references; nothing when the stack is empty.
  void Pop();
  void Clear();

  uint32_t Count() const { return count_; }
  bool IsFull() const { return count_ == kCapacity; }
  ReadScope& Top() { return frames_[count_ - 1]; }
  ReadScope& operator[](uint32_t index) { return frames_[index]; }

 private:
  std::array<ReadScope, kCapacity> frames_;
  uint32_t count_ = 0;
};

}  // namespace tsr
