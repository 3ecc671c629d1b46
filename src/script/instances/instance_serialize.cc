// What an instance writes of its members through a serialize adapter, reads back, and how much
// memory it accounts for.

#include <cmath>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/serializer/serialize_input_adapter.h"
#include "script/serializer/serialize_output_adapter.h"
#include "script/types/script_class.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"
#include "system/containers/generic_array.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// The instances whose usage is being summed on this thread, innermost first: strong references
// may form a cycle, which must not recurse for ever.
struct UsageFrame {
  const Instance* instance;
  const UsageFrame* outer;
};
thread_local const UsageFrame* t_usage_path = nullptr;

bool IsOnUsagePath(const Instance* instance) {
  for (const UsageFrame* frame = t_usage_path; frame != nullptr; frame = frame->outer) {
    if (frame->instance == instance) return true;
  }
  return false;
}

uint32_t TextUsage(const char* text) {
  return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) + 1 : 1;
}

// NaN counts as a default, as zero does.
bool IsDefaultFloat(float value) {
  return value == 0.0f || std::isnan(value);
}

// How a member's values are written: their count in the stream's terms (vectors are one value of
// three floats) and where value i lies.
struct MemberValues {
  const Variable* member;
  void* cell;
  uint32_t kind;
  uint32_t capacity;  // the most values the member holds

  char* At(uint32_t index) const {
    if (!member->IsStaticArray()) return static_cast<char*>(cell);
    const uint32_t stride = kind == KIND_VECTOR ? 12u : ValueBytesOfKind(kind);
    return static_cast<char*>(CellPointer(cell)) + uint64_t{index} * stride;
  }
};

MemberValues DescribeValues(const Instance& instance, const Variable* member) {
  void* cell = instance.GetStorageAt(uint32_t{member->memberSlot} * 4u);
  const uint32_t kind = TypeWordKind(member->typeWord);
  uint32_t capacity = 1;
  if (member->IsStaticArray()) {
    capacity = CellPointer(cell) == nullptr ? 0 : member->GetElementCount();
    if (kind == KIND_VECTOR) capacity /= 3;
  }
  return {member, cell, kind, capacity};
}

// A word-wide value read whole: 4-byte kinds are not read past their end.
uint64_t ReadWordValue(const char* at, uint32_t kind) {
  uint64_t value = 0;
  std::memcpy(&value, at, ValueBytesOfKind(kind));
  return value;
}

bool IsDefaultValue(const MemberValues& values, uint32_t index, const char* empty_text) {
  const char* at = values.At(index);
  switch (values.kind) {
    case KIND_STRING:
      return CellText(const_cast<char*>(at)) == empty_text;
    case KIND_VECTOR: {
      float xyz[3];
      std::memcpy(xyz, at, sizeof(xyz));
      return IsDefaultFloat(xyz[0]) && IsDefaultFloat(xyz[1]) && IsDefaultFloat(xyz[2]);
    }
    case KIND_FLOAT: {
      float value;
      std::memcpy(&value, at, sizeof(value));
      return IsDefaultFloat(value);
    }
    default:
      return ReadWordValue(at, values.kind) == 0;
  }
}

// Kinds whose values have an encoding of their own: ints (int-like values are packed as ints),
// floats, vectors, texts and objects. Other values are no objects, and written as references
// they would enter the table of contents as objects that do not exist: they are not written.
bool IsWrittenKind(uint32_t kind) {
  return kind >= KIND_INT_LIKE && kind <= KIND_CLASS;
}

// Values up to the last one that differs from its default.
uint32_t CountWrittenValues(const MemberValues& values, const char* empty_text) {
  if (!IsWrittenKind(values.kind)) return 0;
  uint32_t count = values.capacity < 0xFFFF ? values.capacity : 0xFFFF;
  while (count > 0 && IsDefaultValue(values, count - 1, empty_text)) --count;
  return count;
}

// The object a class cell stands for: a weak cell leads through its tracker.
const void* ObjectOfCell(const MemberValues& values, const char* at) {
  void* held = CellPointer(const_cast<char*>(at));
  if (values.kind == KIND_CLASS && values.member->IsTrackedRef() &&
      (values.member->flags & VAR_STRONG) == 0) {
    return GetTrackedInstance(static_cast<const WeakPtrTracker*>(held));
  }
  if (values.kind == KIND_CLASS) return held;
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(ReadWordValue(at, values.kind)));
}

void WriteValue(SerializeOutputAdapter& output, const MemberValues& values, uint32_t out_word,
                uint32_t index) {
  const char* at = values.At(index);
  if (out_word != 0) {
    output.WriteReference(out_word, ObjectOfCell(values, at));
    return;
  }
  switch (values.kind) {
    case KIND_STRING:
      output.WriteString(CellText(const_cast<char*>(at)));
      return;
    case KIND_VECTOR:
      output.WriteVector(reinterpret_cast<const float*>(at));
      return;
    case KIND_FLOAT:
      output.WriteFloat(reinterpret_cast<const float*>(at));
      return;
    case KIND_INT_LIKE:
    case KIND_INT:
      output.WriteInt(reinterpret_cast<const int32_t*>(at));
      return;
    default:
      output.WriteReference(0, ObjectOfCell(values, at));
      return;
  }
}

bool AcceptsMember(const ScriptContext* vm, const Variable* member, uint32_t* out_word) {
  *out_word = 0;
  // Without a filter every member with storage is written and read.
  return vm->memberFilter == nullptr || vm->memberFilter(member, out_word);
}

// Stores a read object into an object cell by the member's reference rule. Only an instance of
// the member's class (or of a class derived from it) is taken.
bool StoreObject(const Variable* member, char* at, void* object) {
  auto* instance = static_cast<Instance*>(object);
  const auto* type = static_cast<const Class*>(member->GetType());
  if (instance != nullptr && (type == nullptr || !instance->IsInstanceOf(type))) return false;
  StoreInstance(at, *member, instance);
  return true;
}

// Reads one value of the member; false when the stream cannot be trusted any more.
bool ReadValue(SerializeInputAdapter& input, const MemberValues& values, uint32_t out_word,
               uint32_t index) {
  char* at = values.At(index);
  if (out_word != 0 || values.kind == KIND_CLASS) {
    void* object = input.ReadReference(out_word);
    if (values.kind != KIND_CLASS) return true;  // only object cells can take an object
    return StoreObject(values.member, at, object);
  }
  switch (values.kind) {
    case KIND_INT_LIKE:
    case KIND_INT: {
      const int32_t value = input.ReadInt();
      std::memcpy(at, &value, sizeof(value));
      return true;
    }
    case KIND_FLOAT: {
      const float value = input.ReadFloat();
      std::memcpy(at, &value, sizeof(value));
      return true;
    }
    case KIND_VECTOR: {
      float xyz[3];
      input.ReadVector(xyz);
      std::memcpy(at, xyz, sizeof(xyz));
      return true;
    }
    case KIND_STRING:
      values.member->context->AssignString(input.ReadString(), values.member, at, false);
      return true;
    default:
      // No values of these kinds are written: their encoding is unknown and cannot be skipped.
      return false;
  }
}

}  // namespace

uint32_t Instance::GetMemoryUsage() const {
  uint32_t usage = class_->nativeSize + static_cast<uint32_t>(class_->scriptSize);
  if (IsOnUsagePath(this)) return 0;
  const UsageFrame frame{this, t_usage_path};
  t_usage_path = &frame;
  for (const Variable* member : class_->variables) {
    if (!member->HasInstanceStorage()) continue;
    const MemberValues values = DescribeValues(*this, member);
    if (values.kind == KIND_STRING) {
      for (uint32_t i = 0; i < values.capacity; ++i) usage += TextUsage(CellText(values.At(i)));
    } else if (values.kind == KIND_CLASS && member->IsTrackedRef() &&
               (member->flags & VAR_STRONG) != 0) {
      for (uint32_t i = 0; i < values.capacity; ++i) {
        const ManagedInstance* held = StrongCellObject(values.At(i));
        // An element shared with other holders is theirs to account for.
        if (held == nullptr || (member->IsStaticArray() && held->RefCount() != 1)) continue;
        usage += held->GetMemoryUsage();
      }
    }
  }
  t_usage_path = frame.outer;
  return usage;
}

void Instance::Serialize(SerializeOutputAdapter& output) const {
  const ScriptContext* vm = class_->context->root;
  struct Kept {
    MemberValues values;
    uint32_t out_word;
    uint16_t count;
  };
  GenericArray<Kept> kept;
  for (const Variable* member : class_->variables) {
    uint32_t out_word;
    if (!member->HasInstanceStorage() || !AcceptsMember(vm, member, &out_word)) continue;
    const MemberValues values = DescribeValues(*this, member);
    const uint32_t count = CountWrittenValues(values, vm->emptyString);
    if (count > 0) kept.Push({values, out_word, static_cast<uint16_t>(count)});
  }
  const uint16_t member_count =
      static_cast<uint16_t>(kept.Count() < 0xFFFF ? kept.Count() : 0xFFFF);
  output.WriteCount(&member_count);
  for (uint32_t m = 0; m < member_count; ++m) {
    const Kept& entry = kept[m];
    output.WriteString(entry.values.member->name);
    output.WriteCount(&entry.count);
    for (uint32_t i = 0; i < entry.count; ++i) {
      WriteValue(output, entry.values, entry.out_word, i);
    }
  }
}

bool Instance::Deserialize(SerializeInputAdapter& input) {
  if (input.HasError()) return false;
  // Storing a read object releases the member's old one, which may hold this instance's last
  // reference: the instance is held while it is filled. One nobody counts is its owner's.
  RefPtr<ManagedInstance> hold;
  if (ManagedInstance* managed = AsManagedInstance(this);
      managed != nullptr && managed->RefCount() > 0) {
    hold = RefPtr<ManagedInstance>(managed);
  }
  const ScriptContext* vm = class_->context->root;
  const uint16_t member_count = input.ReadCount();
  for (uint32_t m = 0; m < member_count && !input.HasError(); ++m) {
    const char* member_name = input.ReadString();
    if (input.HasError()) return false;
    const Variable* member = member_name != nullptr ? class_->FindVariable(member_name) : nullptr;
    uint32_t out_word = 0;
    // The stream gives no size for a member's values: one that cannot be read cannot be
    // skipped, and everything after it would be read from the wrong place.
    if (member == nullptr || member->memberIndex < 0 || !member->HasInstanceStorage() ||
        !AcceptsMember(vm, member, &out_word)) {
      LogPrintf(ERROR, SCRIPT, "Cannot deserialize variable '%s' in class '%s'",
                member_name != nullptr ? member_name : "", class_->name);
      return false;
    }
    const MemberValues values = DescribeValues(*this, member);
    const uint16_t count = input.ReadCount();
    if (input.HasError()) return false;
    if (count > values.capacity) {
      input.SetError();
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      if (!ReadValue(input, values, out_word, i)) {
        input.SetError();
        return false;
      }
      if (input.HasError()) return false;
    }
  }
  return !input.HasError();
}

}  // namespace tsr
