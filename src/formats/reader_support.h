#pragma once
// What the two container readers and the write driver share: the readers'
// frame stack, the error report with its offset, the generator of new object
// ids, the element count of array values, the array inheritance of the "+"
// form and the linking of array elements to their inherited counterparts.

#include <array>
#include <cstdint>

#include "reflection/resource_name.h"
#include "reflection/variable_decl.h"
#include "reflection/variable_type.h"
#include "system/core/ref_count.h"

namespace tsr {

class BaseClass;
class BaseContainer;
class ContainerSerializeInputAdapter;

// --- Frame stack --------------------------------------------------------------------------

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

// --- Input ------------------------------------------------------------------------------

class CInputStream;

// The rest of an input stream, read whole into one block followed by a NUL
// byte: no token is ever taken from bytes that are not loaded yet.
class StreamContents {
 public:
  // Offsets in reader messages are 32-bit: larger inputs are refused.
  static constexpr uint64_t kMaxSize = 0xFFFFFFFEu;

  explicit StreamContents(CInputStream* stream);
  ~StreamContents();
  StreamContents(const StreamContents&) = delete;
  StreamContents& operator=(const StreamContents&) = delete;

  // False when the stream is larger than kMaxSize.
  bool IsLoaded() const { return data_ != nullptr; }
  char* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  uint32_t size_ = 0;
};

// A value block of a member found through ResolveUnknownVariable, read
// before it is handed to the resolving class (zero, a matrix the identity).
class ScratchValue {
 public:
  explicit ScratchValue(VariableType type);
  ~ScratchValue();
  ScratchValue(const ScratchValue&) = delete;
  ScratchValue& operator=(const ScratchValue&) = delete;

  // Null for types without built-in storage.
  void* get() const { return value_; }

 private:
  VariableType type_;
  void* value_ = nullptr;
};

// --- Messages -----------------------------------------------------------------------------

// Reports `format` with " at offset %d(0x%x)" appended through the adapter.
// ERROR and above clear the adapter's success byte, also when muted log
// scopes keep the text from being built.
void ReportLoadError(ContainerSerializeInputAdapter* adapter, uint32_t level, uint32_t offset,
                     const char* format, ...) __attribute__((format(printf, 4, 5)));

// --- Arrays -------------------------------------------------------------------------------

// The element count of an array value of `type`; 0 for types without
// storage and for single values.
uint32_t ElementCount(const void* array_value, VariableType type);

// Makes the container's own array of the variable a copy of the ancestor's
// effective array; nothing for object arrays and types without storage.
void CopyInheritedArray(BaseContainer* container, const BaseContainer* ancestor,
                        const VariableDecl& decl);

// How many leading elements of the container's own array equal the whole
// array of the nearest ancestor that sets the variable itself, so the writer
// may leave them to that ancestor ("+"); 0 when they differ or cannot be
// compared.
uint32_t InheritedPrefixCount(const BaseContainer* container, const VariableDecl& decl);

// Gives `element` (when it has no ancestor yet) the first element named
// `name` in the object array `index` of the nearest container, from `start`
// along its ancestors, that sets that array itself. True when linked.
bool LinkArrayElementAncestor(BaseContainer* element, const ResourceName& name,
                              BaseContainer* start, uint32_t index);

}  // namespace tsr
