/*
 * Gives scripts a snapshot object and cursors over it. MakeWriter and MakeReader wrap a native
 * cursor in a heap object that holds a reference to the snapshot. The methods unwrap that cursor,
 * work out how many bytes the script's argument really has, and pass the call on to the cursor or
 * to the snapshot string functions. Without a cursor the methods do nothing, except Tell, which
 * gives 0.
 */
#include "replication/script/snapshot_script_classes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "replication/script/bit_script_classes.h"
#include "replication/script/snap_strings.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/values/value_rules.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {

// The script's capacity arrives as a pointer to an int. Without one the snapshot starts with no
// block and gets it on the first write that needs room.
SSnapshot::SSnapshot(const NativeConstruct& record)
    : ManagedScriptInstance(record.type),
      snapshot(record.native_arg != nullptr ? *static_cast<const int32_t*>(record.native_arg) : 0) {
}

// An object the VM makes through this constructor is given no cursor, so its methods find null in
// CursorOf.
SSnapSerializerBase::SSnapSerializerBase(Class* type)
    : ManagedNativeInstance(type), in_vm_memory_(true) {}

// Takes over the cursor of an object made on the heap. The class comes later, when MakeCursor
// attaches the object.
SSnapSerializerBase::SSnapSerializerBase(std::unique_ptr<SnapSerializerBase> cursor)
    : cursor_(std::move(cursor)) {}

SSnapSerializerBase::~SSnapSerializerBase() {
  // Undoes the AttachInstance of a heap object before its memory goes.
  if (!in_vm_memory_) {
    if (Class* type = GetClass()) type->DetachInstance(this);
  }
}

void SSnapSerializerBase::Delete() {
  // VM memory goes back through the class; a heap object is deleted here, and its destructor
  // detaches it first.
  if (in_vm_memory_) {
    if (Class* type = GetClass()) type->DeleteInstance(this);
    return;
  }
  delete this;
}

void SSnapSerializerBase::DeleteObject() {
  // A heap cursor goes with its references; only VM memory is the class's to free.
  if (in_vm_memory_) ManagedNativeInstance::DeleteObject();
}

SSnapSerializer* SSnapSerializer::Make(SSnapshot* snapshot, bool writing, bool moves_packet_bytes) {
  std::unique_ptr<SnapSerializerBase> cursor;
  if (moves_packet_bytes) {
    cursor = std::make_unique<PacketSnapSerializer>(&snapshot->snapshot, writing);
  } else {
    cursor = std::make_unique<SnapSerializer>(&snapshot->snapshot, writing);
  }
  auto* made = new SSnapSerializer(std::move(cursor));
  // The cursor has a bare pointer into the script's snapshot object, so this reference must keep
  // that object alive as long as the serializer.
  made->held_ = MakeInstanceRef(snapshot);
  return made;
}

namespace {

SnapSerializerBase* CursorOf(Instance* self) {
  // The cast is unchecked: self must be an SSnapSerializerBase. That holds for a method called on
  // its own class, and CursorArg tests an argument's class before coming here.
  return self != nullptr ? static_cast<SSnapSerializerBase*>(self)->cursor() : nullptr;
}

// The cursor of an object argument, when it is a snapshot serializer.
SnapSerializerBase* CursorArg(const ScriptArgs* args, uint32_t index) {
  Instance* other = GetInstanceArg(args, index);
  Class* type = other != nullptr ? other->GetClass() : nullptr;
  if (type == nullptr || !type->InheritsFromName("SSnapSerializerBase")) return nullptr;
  return CursorOf(other);
}

BitSerializer* BitsArg(const ScriptArgs* args, uint32_t index) {
  return BitSerializerOf(GetInstanceArg(args, index));
}

// n as the script gives it, taken unsigned and capped by the storage.
uint64_t ClampCount(int32_t n, uint64_t storage) {
  // A negative count wraps to a huge one and ends at the storage size: with 4 bytes of storage, -1
  // gives 4, 2 gives 2 and 9 gives 4.
  return std::min<uint64_t>(static_cast<uint32_t>(n), storage);
}

// Bytes of a scalar or vector value; null for a text, an unsupported kind and a static array of
// scalars (its cell holds the pointer to its elements, not a value).
void* ScalarStorage(const ScriptArgs* args, uint32_t index, uint64_t* bytes) {
  void* cell = args->values[index];
  const Variable* param = args->GetParam(index);
  if (IsNullArg(cell) || param == nullptr) return nullptr;
  const uint32_t kind = TypeWordKind(param->typeWord);
  if (kind >= KIND_INT_LIKE && kind <= KIND_FLOAT) {
    if (!CellHoldsScalar(param)) return nullptr;
    *bytes = 4;
    // An int-like or float value lies in the cell itself, so the cell's address is the storage.
    return cell;
  }
  if (kind == KIND_VECTOR) {
    *bytes = 12;
    // A vector's cell holds a pointer to its 12 bytes, hence the extra step.
    return *static_cast<void**>(cell);
  }
  return nullptr;
}

bool IsTextArg(const ScriptArgs* args, uint32_t index) {
  const Variable* param = args->GetParam(index);
  // A static array of strings is refused as well, so callers may treat the cell as holding one
  // text.
  return !IsNullArg(args->values[index]) && param != nullptr &&
         TypeWordKind(param->typeWord) == KIND_STRING && !param->IsStaticArray();
}

// Reading into a text: the bytes replace its first characters in a copy the variable then owns.
// The text it pointed at may be a pooled constant other scripts share, and its terminator is not
// the snapshot's to overwrite.
bool ReadIntoText(SnapSerializerBase& cursor, const ScriptArgs* args, int32_t n) {
  void* cell = args->values[0];
  const char* text = CellText(cell);
  const uint32_t length = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
  std::vector<char> copy(text != nullptr ? text : "", (text != nullptr ? text : "") + length);
  // The count stops at the text's length, so the text keeps its size: with "hello" and n = 2, two
  // stored bytes replace "he" and "llo" stays.
  const uint64_t count = ClampCount(n, length);
  if (!cursor.SerializeBytes(copy.data(), count)) return false;
  // Assigned after the read has succeeded, so a failure leaves the variable as it was. With a
  // count of 0 no copy is made and the variable keeps its old text.
  if (count > 0) CurrentScriptVM->AssignStringCopy(copy.data(), length, cell);
  return true;
}

void SerializeBytes(Instance* self, ScriptArgs* args, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  if (cursor == nullptr) return;
  const int32_t n = GetIntArg(args, 1);
  uint64_t storage = 0;
  // Scalars and vectors are written or filled in place. A text needs the branches below, because
  // reading must not overwrite its characters.
  if (void* bytes = ScalarStorage(args, 0, &storage)) {
    SetBoolResult(funct->result, cursor->SerializeBytes(bytes, ClampCount(n, storage)));
    return;
  }
  // An argument of another kind leaves both the result and the cursor untouched.
  if (!IsTextArg(args, 0)) return;
  if (!cursor->IsWriting()) {
    SetBoolResult(funct->result, ReadIntoText(*cursor, args, n));
    return;
  }
  char* text = CellText(args->values[0]);
  // SerializeBytes takes a non-const buffer, but a writing cursor just copies from it, so the
  // constant stays unchanged.
  if (text == nullptr) text = const_cast<char*>("");
  // The terminator may be stored too, so "abc" allows up to 4 bytes.
  SetBoolResult(funct->result, cursor->SerializeBytes(text, ClampCount(n, std::strlen(text) + 1)));
}

void Compare(Instance* self, ScriptArgs* args, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  if (cursor == nullptr) return;
  const int32_t n = GetIntArg(args, 1);
  uint64_t storage = 0;
  if (const void* bytes = ScalarStorage(args, 0, &storage)) {
    SetBoolResult(funct->result, cursor->CompareBytes(bytes, ClampCount(n, storage)));
  } else if (IsTextArg(args, 0)) {
    const char* text = GetTextArgOrEmpty(args, 0);
    // Counts as the writing side of SerializeBytes does, terminator included, so a text stored
    // with some n compares equal when given again with the same n.
    SetBoolResult(funct->result, cursor->CompareBytes(text, ClampCount(n, std::strlen(text) + 1)));
  }
}

void SerializePacket(Instance* self, ScriptArgs* args, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  BitSerializer* bits = BitsArg(args, 0);
  if (cursor == nullptr) return;
  const auto n = static_cast<uint32_t>(GetIntArg(args, 1));
  // No argument storage bounds this count, since the bytes go between snapshot and packet; the
  // cursor has to check it. Cursors from MakeWriter and MakeReader move no packet bytes and give
  // false here.
  SetBoolResult(funct->result, bits != nullptr && cursor->SerializePacketBytes(*bits, n));
}

void Tell(Instance* self, ScriptArgs*, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  SetIntResult(funct->result, cursor != nullptr ? static_cast<int32_t>(cursor->Tell()) : 0);
}

void CompareSnapshots(Instance* self, ScriptArgs* args, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  SnapSerializerBase* other = CursorArg(args, 0);
  if (cursor == nullptr) return;
  const auto n = static_cast<uint32_t>(GetIntArg(args, 1));
  // The count is not capped beforehand; CompareWith gives false when either side has fewer bytes
  // left.
  SetBoolResult(funct->result, other != nullptr && cursor->CompareWith(*other, n));
}

void SerializeString(Instance* self, ScriptArgs* args, Funct*) {
  SnapSerializerBase* cursor = CursorOf(self);
  if (cursor == nullptr) return;
  if (cursor->IsWriting()) {
    const char* text = GetTextArgOrEmpty(args, 0);
    cursor->WriteString(text, static_cast<uint32_t>(std::strlen(text)));
    return;
  }
  // The stored string is read before the argument's type is looked at, so the cursor passes it
  // even when the argument is not a text. A failed read gives the script an empty string.
  DynStringBase read;
  cursor->ReadString(&read);
  if (IsTextArg(args, 0)) args->SetString(0, read.c_str() != nullptr ? read.c_str() : "", true);
}

// Scripts get no result from this or from DecodeString; a failed step shows up in the log.
void EncodeString(Instance* self, ScriptArgs* args, Funct*) {
  SnapSerializerBase* cursor = CursorOf(self);
  BitSerializer* bits = BitsArg(args, 0);
  if (cursor != nullptr && bits != nullptr) EncodeSnapString(*cursor, *bits);
}

void DecodeString(Instance* self, ScriptArgs* args, Funct*) {
  SnapSerializerBase* cursor = CursorOf(self);
  BitSerializer* bits = BitsArg(args, 0);
  if (cursor != nullptr && bits != nullptr) DecodeSnapString(*cursor, *bits);
}

void CompareString(Instance* self, ScriptArgs* args, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  if (cursor == nullptr) return;
  const char* text = GetTextArgOrEmpty(args, 0);
  SetBoolResult(funct->result,
                CompareSnapString(*cursor, text, static_cast<uint32_t>(std::strlen(text))));
}

void CompareStringSnapshots(Instance* self, ScriptArgs* args, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  SnapSerializerBase* other = CursorArg(args, 0);
  if (cursor == nullptr) return;
  // An argument that is not a snapshot serializer counts as unequal.
  SetBoolResult(funct->result, other != nullptr && CompareSnapStrings(*cursor, *other));
}

void MakeCursor(ScriptArgs* args, Funct* funct, bool writing) {
  Instance* given = GetInstanceArg(args, 0);
  Class* type = SSnapSerializerClassRegistrator.linked_class();
  // The static_cast below is valid only for an SSnapshot, hence the test by name. The serializer
  // class must be linked as well, because the new object is attached to it.
  if (given == nullptr || type == nullptr || given->GetClass() == nullptr ||
      !given->GetClass()->InheritsFromName("SSnapshot")) {
    SetNullObjectResult(funct->result);
    return;
  }
  SSnapSerializer* made =
      SSnapSerializer::Make(static_cast<SSnapshot*>(given), writing, /*moves_packet_bytes=*/false);
  // Attached before it is handed out, so the script's object has its class from the start and its
  // destructor can later find the class to detach from.
  type->AttachInstance(made);
  HandOutNewObject(funct->result, made);
}

void MakeWriter(ScriptArgs* args, Funct* funct) {
  MakeCursor(args, funct, true);
}

void MakeReader(ScriptArgs* args, Funct* funct) {
  MakeCursor(args, funct, false);
}

void Seek(Instance* self, ScriptArgs* args, Funct* funct) {
  SnapSerializerBase* cursor = CursorOf(self);
  // Only a snapshot cursor seeks; the transport's kind derives from it.
  auto* snap = dynamic_cast<SnapSerializer*>(cursor);
  if (snap == nullptr) return;
  // The offset is taken unsigned and then limited by the cursor, so -1 goes to the end: the
  // written size for a reader, the capacity for a writer. The script gets the position actually
  // reached.
  SetIntResult(funct->result,
               static_cast<int32_t>(snap->Seek(static_cast<uint32_t>(GetIntArg(args, 0)))));
}

// Serialize is the transfer with a packet; SerializeBytes exchanges bytes between the snapshot and
// a script value.
const ClassNative kBaseNatives[] = {
    MethodNative("SerializeBytes", SerializeBytes),
    MethodNative("Serialize", SerializePacket),
    MethodNative("Tell", Tell),
    MethodNative("Compare", Compare),
    MethodNative("CompareSnapshots", CompareSnapshots),
    MethodNative("SerializeString", SerializeString),
    MethodNative("EncodeString", EncodeString),
    MethodNative("DecodeString", DecodeString),
    MethodNative("CompareString", CompareString),
    MethodNative("CompareStringSnapshots", CompareStringSnapshots),
};

// Lists just what the base class lacks; the shared methods come through the base registrator named
// in the registration below.
const ClassNative kSerializerNatives[] = {
    StaticNative("MakeWriter", MakeWriter),
    StaticNative("MakeReader", MakeReader),
    MethodNative("Seek", Seek),
};

}  // namespace

// Scripts that never declare these classes still link.
NativeClassRegistrator<SSnapshotClass> SSnapshotClassRegistrator("SSnapshot", {},
                                                                 {.link = ClassLinkForm::kPlain});
NativeClassRegistrator<SSnapSerializerBaseClass> SSnapSerializerBaseClassRegistrator(
    "SSnapSerializerBase", kBaseNatives, {.link = ClassLinkForm::kPlain});
NativeClassRegistrator<SSnapSerializerClass> SSnapSerializerClassRegistrator(
    "SSnapSerializer", kSerializerNatives,
    {.link = ClassLinkForm::kPlain, .base = &SSnapSerializerBaseClassRegistrator});

}  // namespace tsr::il
