/*
 * Supplies the bookkeeping around reading and writing containers: nested frames, loaded input,
 * temporary values, error texts and array inheritance. StreamContents and ScratchValue release
 * their memory in their destructors, and the frame stack drops its references in Pop. The array
 * helpers work on types known only at run time, so they hand a generic lambda to
 * VisitStoredArrayType, which passes the type back as a compile-time constant. Inheritance follows
 * GetAncestor, and IsSetHere tells which container on that chain holds the value itself.
 */
#include "formats/reader_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/array_type_visit.h"
#include "formats/container_input_adapter.h"
#include "reflection/base_container.h"
#include "reflection/value_compare.h"
#include "system/codec/crc32.h"
#include "system/time/date_time.h"
#include "system/core/engine.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"
#include "system/io/stream.h"
#include "system/time/timer.h"

namespace tsr {

// --- Frame stack --------------------------------------------------------------------------

ReadScope* ReadScopeStack::Push() {
  if (IsFull()) return nullptr;
  ReadScope& frame = frames_[count_++];
  frame = ReadScope();
  return &frame;
}

void ReadScopeStack::Pop() {
  if (count_ == 0) return;
  // Overwriting the frame drops its RefPtrs now; a slot left as it was would keep its containers
  // alive until it is reused or the stack is destroyed.
  frames_[--count_] = ReadScope();
}

void ReadScopeStack::Clear() {
  while (count_ > 0) Pop();
}

// --- Input ------------------------------------------------------------------------------

StreamContents::StreamContents(CInputStream* stream) {
  const uint64_t remaining = stream->GetRemaining();
  // data_ stays null for a refused input, which is what IsLoaded tests.
  if (remaining > kMaxSize) return;
  data_ = static_cast<char*>(MemAlloc(remaining + 1));
  uint64_t loaded = 0;
  while (loaded < remaining) {
    const uint64_t got = stream->Read(data_ + loaded, remaining - loaded);
    // Without this a stream that ends early would loop forever; size_ then counts only the bytes
    // that came.
    if (got == 0) break;
    loaded += got;
  }
  size_ = static_cast<uint32_t>(loaded);
  data_[size_] = '\0';
}

StreamContents::~StreamContents() {
  MemFree(data_);
}

ScratchValue::ScratchValue(VariableType type) : type_(type) {
  if (HasBuiltInStorage(type)) {
    value_ = InitVariableValue(GlobalAllocator->Alloc(VariableStorageSize(type)), type);
  }
}

ScratchValue::~ScratchValue() {
  if (value_ != nullptr) DestroyVariableValue(type_, value_, nullptr);
}

// --- Messages -----------------------------------------------------------------------------

void ReportLoadError(ContainerSerializeInputAdapter* adapter, uint32_t level, uint32_t offset,
                     const char* format, ...) {
  if (level >= ERROR) adapter->SetSuccess(false);
  if (LogScope::IsMuted()) return;
  constexpr size_t kMessageSize = 4096;
  constexpr size_t kOffsetSize = 48;
  char text[kMessageSize + kOffsetSize];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(text, kMessageSize, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the whole text would have had, so it is capped: for 5000 the
  // suffix starts at text[4095], over the terminator, in the room kOffsetSize adds. After a
  // formatting error only the suffix is left.
  size_t used = length < 0 ? 0 : std::min(static_cast<size_t>(length), kMessageSize - 1);
  std::snprintf(text + used, kOffsetSize, " at offset %d(0x%x)", static_cast<int32_t>(offset),
                offset);
  adapter->Report(level, text);
}

// --- Arrays -------------------------------------------------------------------------------

uint32_t ElementCount(const void* array_value, VariableType type) {
  if (array_value == nullptr) return 0;
  uint32_t count = 0;
  VisitStoredArrayType(type, [&](auto array_type) {
    using Array = typename ContainerValue<decltype(array_type)::value>::Type;
    count = static_cast<const Array*>(array_value)->Count();
  });
  return count;
}

void CopyInheritedArray(BaseContainer* container, const BaseContainer* ancestor,
                        const VariableDecl& decl) {
  if (!IsInheritableArrayType(decl.type)) return;
  const uint32_t index = decl.index;
  VisitStoredArrayType(decl.type, [&](auto array_type) {
    constexpr VariableType kType = decltype(array_type)::value;
    // `ancestor` must not be null: unlike InheritedPrefixCount, this takes the ancestor its caller
    // chose and does not search the chain.
    const auto* source = ancestor->GetArray<kType>(index);
    auto* target = container->GetWritableArray<kType>(index);
    if (source == nullptr || target == nullptr || source == target) return;
    *target = *source;
  });
}

namespace {

// The nearest container above `container` that holds the variable itself.
const BaseContainer* NearestAncestorSetting(const BaseContainer* container, uint32_t index) {
  // The search starts above `container`, so a value set on `container` itself does not count.
  const BaseContainer* ancestor = container->GetAncestor();
  while (ancestor != nullptr && !ancestor->IsSetHere(index)) ancestor = ancestor->GetAncestor();
  return ancestor;
}

}  // namespace

uint32_t InheritedPrefixCount(const BaseContainer* container, const VariableDecl& decl) {
  if (!IsInheritableArrayType(decl.type)) return 0;
  const uint32_t index = decl.index;
  const BaseContainer* ancestor = NearestAncestorSetting(container, index);
  if (ancestor == nullptr) return 0;
  uint32_t prefix = 0;
  VisitStoredArrayType(decl.type, [&](auto array_type) {
    constexpr VariableType kType = decltype(array_type)::value;
    const auto* inherited = ancestor->GetArray<kType>(index);
    const auto* own = container->GetArray<kType>(index);
    if (inherited == nullptr || own == nullptr) return;
    const uint32_t count = inherited->Count();
    // The match is all or nothing. With an inherited {1, 2}, an own {1, 2, 3} gives 2, while {1,
    // 3, 2} and {1} give 0, because each early return leaves `prefix` at 0.
    if (count == 0 || own->Count() < count) return;
    for (uint32_t i = 0; i < count; ++i) {
      if (!ValuesEqual(ElementType(kType), &(*own)[i], &(*inherited)[i])) return;
    }
    prefix = count;
  });
  return prefix;
}

bool LinkArrayElementAncestor(BaseContainer* element, const ResourceName& name,
                              BaseContainer* start, uint32_t index) {
  // Here the search includes `start` itself. The first container that sets the array decides: if
  // it has no element of that name, those further up are not tried.
  BaseContainer* holder = start;
  while (holder != nullptr && !holder->IsSetHere(index)) holder = holder->GetAncestor();
  if (holder == nullptr) return false;
  const auto* objects = holder->GetArray<VariableType::kObjectArray>(index);
  if (objects == nullptr) return false;
  for (const RefPtr<SharedItem>& item : *objects) {
    BaseContainer* candidate = ItemCast<BaseContainer>(item.Get());
    if (candidate == nullptr || ResourceName::Compare(candidate->GetName(), name) != 0) continue;
    // The first item with the name settles the result. An ancestor the element already has is
    // kept, and an element that finds itself is refused: as its own ancestor it could make walks
    // such as the loop above run forever.
    if (element->GetAncestor() != nullptr || candidate == element) return false;
    SetAncestor(element, candidate);
    return true;
  }
  return false;
}

}  // namespace tsr
