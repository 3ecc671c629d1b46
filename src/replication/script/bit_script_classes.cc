/*
 * Carries script calls to packet streams and back. Each native takes the handle out of its script
 * instance, decodes the argument cells, calls the shared bit methods or the stream itself, then
 * stores the value read and a success flag for the script. Writer and reader natives go one way;
 * serializer natives ask the handle's writing flag, so one script routine can serve both ends. On
 * an instance with no handle a native does nothing, except that Tell answers 0. The tables bind
 * script names to the functions, and the registrators at the end hand those tables over with their
 * classes.
 */
#include "replication/script/bit_script_classes.h"

#include <cstring>
#include <type_traits>

#include "replication/script/bit_script_methods.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "system/log/log.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {
namespace {

// A generic value argument: where its bytes are and what kind they are.
struct ValueArg {
  // For a vector this is the address taken out of the cell; for the other kinds it is the cell
  // itself, so a read lands directly in the script's argument.
  void* bytes = nullptr;
  // Picks the bit cap in WriteReadBits and SerializeBits. The default means nothing until
  // GetValueArg has returned true.
  BitValueKind kind = BitValueKind::kInt;
  // An int carried as a 64-bit native value: a static array with no fixed dimensions.
  bool wide = false;
};

// Callers must test the result before using `out`: a refusal late in the function leaves the kind
// set while `bytes` is still null.
bool GetValueArg(const ScriptArgs* args, uint32_t index, ValueArg* out) {
  void* cell = args->values[index];
  const Variable* param = args->GetParam(index);
  if (IsNullArg(cell) || param == nullptr) return false;
  const uint32_t kind = TypeWordKind(param->typeWord);
  // The cast below needs BitValueKind to number its members as the KIND_ words do, so a kind
  // outside the int-to-vector span is turned away first.
  if (kind < KIND_INT_LIKE || kind > KIND_VECTOR) return false;
  // This VM files bools under the int kind; they are the one-bit kind of the wire.
  out->kind = Variable::IsBool(param) ? BitValueKind::kBool : static_cast<BitValueKind>(kind);
  // A vector's cell holds a pointer to its components, so it takes one more step to reach the
  // bytes, and a null pointer there is refused.
  if (out->kind == BitValueKind::kVector) {
    out->bytes = *static_cast<void**>(cell);
    return out->bytes != nullptr;
  }
  // From here on `bytes` is the cell, which is right only when the value lies in the cell itself.
  if (!CellHoldsScalar(param)) return false;
  out->bytes = cell;
  // An unused second dimension counts as 1, so it cannot make the product zero by itself:
  // dimensions 0 and 0 give 0 * 1 = 0, which is wide, while 4 and 0 give 4 * 1 = 4, which is not.
  out->wide = out->kind == BitValueKind::kInt && param->IsStaticArray() &&
              uint32_t{param->dim1} * (param->dim2 != 0 ? param->dim2 : 1u) == 0;
  return true;
}

// Serves the log message in WriterWrite. A missing parameter, type or name gives an empty string,
// so the %s there is never handed a null.
const char* TypeNameOf(const ScriptArgs* args, uint32_t index) {
  const Variable* param = args->GetParam(index);
  const VarType* type = param != nullptr ? param->GetType() : nullptr;
  return type != nullptr && type->name != nullptr ? type->name : "";
}

// The cast checks no type: it relies on each native being listed only in the table of its own
// class. For an instance of unknown class use BitSerializerOf, which compares the type name first.
template <class T>
T* NativeOf(Instance* self) {
  return self != nullptr ? static_cast<T*>(self) : nullptr;
}

// Returns a copy, so a native can decode into it and leave the script's quaternion alone until
// StoreQuat puts the result back.
Quaternion QuatArg(const ScriptArgs* args, uint32_t index) {
  Quaternion q;
  std::memcpy(&q, GetQuatArg(args->values[index]), sizeof(q));
  return q;
}

// With a null argument the result is dropped, but the caller has already taken its bits from the
// stream, so the reads that follow stay in step.
void StoreQuat(const ScriptArgs* args, uint32_t index, const Quaternion& q) {
  if (IsNullArg(args->values[index])) return;
  std::memcpy(GetQuatArg(args->values[index]), &q, sizeof(q));
}

// An id is a 64-bit value in its cell; a cell that holds a static array's element pointer is
// neither sent nor overwritten.
bool IsIdCell(const ScriptArgs* args, uint32_t index) {
  return !IsNullArg(args->values[index]) && CellHoldsScalar(args->GetParam(index));
}

// Zero stands in for an argument that holds no id. The native still writes, so the other end finds
// an id where it expects one.
uint64_t EntityIdArg(const ScriptArgs* args, uint32_t index) {
  uint64_t id = 0;
  if (IsIdCell(args, index)) std::memcpy(&id, args->values[index], sizeof(id));
  return id;
}

void StoreEntityId(const ScriptArgs* args, uint32_t index, uint64_t id) {
  if (IsIdCell(args, index)) std::memcpy(args->values[index], &id, sizeof(id));
}

// Int and float out arguments written only into variables of their kind.
void StoreInt(const ScriptArgs* args, uint32_t index, int32_t value) {
  SetIntOutArg(args, index, value);
}
void StoreFloat(const ScriptArgs* args, uint32_t index, float value) {
  SetFloatOutArg(args, index, value);
}

// The packet carries the resource's guid, not its text. An argument that resolves to no name is
// sent as 0.
uint64_t ResourceIdArg(const ScriptArgs* args, uint32_t index) {
  ResourceName name;
  ResolveResourceNameArg(name, args->values[index], args->GetParam(index), true);
  return name.Get() != nullptr ? name.Get()->guid : 0;
}

// Builds the name of a read id and writes its text into a resource-name variable.
void StoreResourceId(const ScriptArgs* args, uint32_t index, uint64_t id) {
  // Tested before the name is built, so a variable of another type stays as it was.
  if (!Variable::IsResourceName(args->GetParam(index))) return;
  ResourceName name;
  ResourceNameFromId(name, id, DynStringBase());
  FormatResourceNameValue(args->values[index], args->GetParam(index), name);
}

void StoreReadText(const ScriptArgs* args, uint32_t index, const DynStringBase& text) {
  const Variable* param = args->GetParam(index);
  // Only a plain string variable takes the text. Another type, or a static array, keeps what it
  // had, though the bits are consumed all the same.
  if (!Variable::IsString(param) || param->IsStaticArray()) return;
  args->SetString(index, text.c_str() != nullptr ? text.c_str() : "", true);
}

// --- ScriptBitSerializer -------------------------------------------------------------------

BitSerializer* SerializerOf(Instance* self) {
  // Folds a missing instance and a missing handle into one null, which each serializer native
  // tests before it touches the stream.
  ScriptBitSerializer* s = NativeOf<ScriptBitSerializer>(self);
  return s != nullptr ? s->handle : nullptr;
}

void SerSerialize(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  ValueArg value;
  if (b == nullptr || !GetValueArg(args, 0, &value)) return;
  // The wide flag plays no part here: SerializeBits caps a 64-bit native value at 32 bits like a
  // plain int, unlike Write and Read.
  const uint32_t bits = SerializeBits(value.kind, GetIntArg(args, 1));
  SetBoolResult(funct->result, b->SerializeBits(value.bytes, bits));
}

// The id passes through a local, because the argument may not be an int variable. This is the
// pattern of the int and id natives: fetch, serialize, store back only when reading, report.
void SerRplId(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  int32_t id = GetIntArg(args, 0);
  const bool ok = ScriptBitSerializerMethods::SerializeRplId(*b, &id);
  // A failed read is stored too: the method has set the id to 0 by then, so the script does not go
  // on with its old id.
  if (!b->writing) StoreInt(args, 0, id);
  SetBoolResult(funct->result, ok);
}

void SerEntityId(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  uint64_t id = EntityIdArg(args, 0);
  const bool ok = ScriptBitSerializerMethods::SerializeEntityId(*b, &id);
  if (!b->writing) StoreEntityId(args, 0, id);
  SetBoolResult(funct->result, ok);
}

void SerInt(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  int32_t value = GetIntArg(args, 0);
  const bool ok = ScriptBitSerializerMethods::SerializeInt(*b, &value);
  if (!b->writing) StoreInt(args, 0, value);
  SetBoolResult(funct->result, ok);
}

void SerIntRange(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  int32_t value = GetIntArg(args, 0);
  // The limits are inputs in both directions. They fix how many bits the value takes, so both ends
  // must pass the same pair or every later value in the packet is read from the wrong place.
  const bool ok = ScriptBitSerializerMethods::SerializeIntRange(*b, &value, GetIntArg(args, 1),
                                                                GetIntArg(args, 2));
  if (!b->writing) StoreInt(args, 0, value);
  SetBoolResult(funct->result, ok);
}

// Names of the float natives whose value must be a number: a range or an angle has no NaN or
// infinity to send, and the script error tells the script where its value went wrong. Half
// floats carry the IEEE specials, so their natives take any float.
constexpr char kSerializeFloat01[] = "ScriptBitSerializer.SerializeFloat01";
// Named arrays rather than literals, because a string literal cannot be a template argument and
// SerFloat and WriterFloat take the name as one.
constexpr char kSerializeRadian[] = "ScriptBitSerializer.SerializeRadian";
constexpr char kWriteFloat01[] = "ScriptBitWriter.WriteFloat01";
constexpr char kWriteRadian[] = "ScriptBitWriter.WriteRadian";

// The float argument a native sends; false (the error raised) for a non-finite one when the
// native is named.
bool SentFloatArg(const ScriptArgs* args, const char* native, float* out) {
  if (native == nullptr) {
    *out = GetFloatArg(args, 0);
    return true;
  }
  return GetFiniteFloatArg(args, 0, native, out);
}

// One body for the three float methods: kSerialize does the coding, and kNative names the native
// in the script error or is null where any float may be sent.
template <bool (*kSerialize)(BitSerializer&, float*), const char* kNative>
void SerFloat(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  float value = 0.0f;
  // Reading, the argument is only where the result goes.
  if (!b->writing) {
    // A NaN already in the variable is therefore no error on the receiving end.
    value = GetFloatArg(args, 0);
  } else if (!SentFloatArg(args, kNative, &value)) {
    // Nothing has been written yet, so the stream stays where it was.
    return;
  }
  const bool ok = kSerialize(*b, &value);
  // A failed read leaves the script's float alone, whereas the int and id natives above store the
  // cleared 0.
  if (!b->writing && ok) StoreFloat(args, 0, value);
  SetBoolResult(funct->result, ok);
}

void SerQuaternion(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  Quaternion q = QuatArg(args, 0);
  const bool ok = ScriptBitSerializerMethods::SerializeQuaternion(*b, &q);
  // After a failed read q is what the word 0 unpacks to, and that replaces the script's value.
  if (!b->writing) StoreQuat(args, 0, q);
  SetBoolResult(funct->result, ok);
}

void SerResourceName(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  if (b->writing) {
    // The stream is called directly here, since the script side holds a name and the wire an id,
    // so there is no single variable to serialize in place.
    SetBoolResult(funct->result, b->stream->WriteResourceId(ResourceIdArg(args, 0)));
    return;
  }
  uint64_t id = 0;
  const bool ok = b->stream->ReadResourceId(&id);
  // A failed read leaves the variable's name in place instead of overwriting it with the name of
  // id 0.
  if (ok) StoreResourceId(args, 0, id);
  SetBoolResult(funct->result, ok);
}

void SerString(Instance* self, ScriptArgs* args, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  if (b == nullptr) return;
  if (b->writing) {
    // strlen below needs a text that is not null, hence the form that falls back to an empty one.
    // The length sent leaves out the terminator.
    const char* text = GetTextArgOrEmpty(args, 0);
    SetBoolResult(funct->result,
                  b->stream->WriteString(text, static_cast<uint32_t>(std::strlen(text))));
    return;
  }
  DynStringBase text;
  const bool ok = b->stream->ReadString(&text);
  // Stored whether or not the read worked, so after a failure the variable holds whatever `text`
  // holds then, not its former value.
  StoreReadText(args, 0, text);
  SetBoolResult(funct->result, ok);
}

// The position is in bits, not bytes.
void SerTell(Instance* self, ScriptArgs*, Funct* funct) {
  BitSerializer* b = SerializerOf(self);
  SetIntResult(funct->result, b != nullptr ? static_cast<int32_t>(b->TellBits()) : 0);
}

// Scripts reach the functions by these names. A name, or the argument order its function expects
// (value first, then the bit count or the two limits), can change only together with the script's
// declaration.
const ClassNative kSerializerNatives[] = {
    MethodNative("Serialize", SerSerialize),
    MethodNative("SerializeRplId", SerRplId),
    MethodNative("SerializeEntityId", SerEntityId),
    MethodNative("SerializeInt", SerInt),
    MethodNative("SerializeIntRange", SerIntRange),
    MethodNative("SerializeHalf", SerFloat<ScriptBitSerializerMethods::SerializeHalf, nullptr>),
    MethodNative("SerializeFloat01",
                 SerFloat<ScriptBitSerializerMethods::SerializeFloat01, kSerializeFloat01>),
    MethodNative("SerializeRadian",
                 SerFloat<ScriptBitSerializerMethods::SerializeRadian, kSerializeRadian>),
    MethodNative("SerializeQuaternion", SerQuaternion),
    MethodNative("SerializeResourceName", SerResourceName),
    MethodNative("SerializeString", SerString),
    MethodNative("Tell", SerTell),
};

// --- ScriptBitWriter -----------------------------------------------------------------------

BitWriter* WriterOf(Instance* self) {
  // Hands out the writer and not its stream, because the limit that each write is held to belongs
  // to the handle.
  ScriptBitWriter* w = NativeOf<ScriptBitWriter>(self);
  return w != nullptr ? w->handle : nullptr;
}

void WriterWrite(Instance* self, ScriptArgs* args, Funct*) {
  BitWriter* w = WriterOf(self);
  if (w == nullptr) return;
  ValueArg value;
  if (!GetValueArg(args, 0, &value)) {
    // A null argument is passed over in silence. Write has no result to give, so for other
    // refusals the log is the only sign.
    if (!IsNullArg(args->values[0])) {
      LogPrintf(ERROR, SCRIPT, "ScriptBitWriter::Write: type '%s' not supported",
                TypeNameOf(args, 0));
    }
    return;
  }
  // A bool goes out as 1 bit whatever count the script asks for; a request for 64 gives 64 for a
  // wide int and 32 for a plain one.
  w->WriteBitsChecked(value.bytes, WriteReadBits(value.kind, GetIntArg(args, 1), value.wide));
}

void WriterRplId(Instance* self, ScriptArgs* args, Funct*) {
  if (BitWriter* w = WriterOf(self)) {
    // The script keeps the id as a signed int. The cast preserves its bits, so -1 is passed on as
    // 0xFFFFFFFF, and ReadRplId casts it back to -1.
    ScriptBitWriterMethods::WriteRplId(*w, static_cast<uint32_t>(GetIntArg(args, 0)));
  }
}

void WriterEntityId(Instance* self, ScriptArgs* args, Funct*) {
  if (BitWriter* w = WriterOf(self))
    ScriptBitWriterMethods::WriteEntityId(*w, EntityIdArg(args, 0));
}

void WriterInt(Instance* self, ScriptArgs* args, Funct*) {
  if (BitWriter* w = WriterOf(self)) ScriptBitWriterMethods::WriteInt(*w, GetIntArg(args, 0));
}

void WriterIntRange(Instance* self, ScriptArgs* args, Funct*) {
  if (BitWriter* w = WriterOf(self)) {
    ScriptBitWriterMethods::WriteIntRange(*w, GetIntArg(args, 0), GetIntArg(args, 1),
                                          GetIntArg(args, 2));
  }
}

template <void (*kWrite)(BitWriter&, float), const char* kNative>
void WriterFloat(Instance* self, ScriptArgs* args, Funct*) {
  BitWriter* w = WriterOf(self);
  float value = 0.0f;
  // The handle is tested first, so a writer without one raises no script error even for a NaN.
  if (w != nullptr && SentFloatArg(args, kNative, &value)) kWrite(*w, value);
}

void WriterQuaternion(Instance* self, ScriptArgs* args, Funct*) {
  if (BitWriter* w = WriterOf(self)) ScriptBitWriterMethods::WriteQuaternion(*w, QuatArg(args, 0));
}

// This native and WriterString report success, unlike the writes above. False covers a value that
// does not fit under the writer's limit as well as one the stream refuses.
void WriterResourceName(Instance* self, ScriptArgs* args, Funct* funct) {
  BitWriter* w = WriterOf(self);
  if (w == nullptr) return;
  SetBoolResult(funct->result, ScriptBitWriterMethods::WriteResourceId(*w, ResourceIdArg(args, 0)));
}

void WriterString(Instance* self, ScriptArgs* args, Funct* funct) {
  BitWriter* w = WriterOf(self);
  if (w == nullptr) return;
  const char* text = GetTextArgOrEmpty(args, 0);
  SetBoolResult(funct->result, ScriptBitWriterMethods::WriteString(
                                   *w, text, static_cast<uint32_t>(std::strlen(text))));
}

// As the scalar writes give no result, comparing this position before and after one shows the
// script whether it was dropped.
void WriterTell(Instance* self, ScriptArgs*, Funct* funct) {
  BitWriter* w = WriterOf(self);
  SetIntResult(funct->result, w != nullptr ? static_cast<int32_t>(w->TellBits()) : 0);
}

// Argument order follows the serializer's table, so a range takes its value, minimum and maximum
// in the same places in both classes.
const ClassNative kWriterNatives[] = {
    MethodNative("Write", WriterWrite),
    MethodNative("WriteRplId", WriterRplId),
    MethodNative("WriteEntityId", WriterEntityId),
    MethodNative("WriteInt", WriterInt),
    MethodNative("WriteIntRange", WriterIntRange),
    MethodNative("WriteHalf", WriterFloat<ScriptBitWriterMethods::WriteHalf, nullptr>),
    MethodNative("WriteFloat01", WriterFloat<ScriptBitWriterMethods::WriteFloat01, kWriteFloat01>),
    MethodNative("WriteRadian", WriterFloat<ScriptBitWriterMethods::WriteRadian, kWriteRadian>),
    MethodNative("WriteQuaternion", WriterQuaternion),
    MethodNative("WriteResourceName", WriterResourceName),
    MethodNative("WriteString", WriterString),
    MethodNative("Tell", WriterTell),
};

// --- ScriptBitReader -----------------------------------------------------------------------

BitStream* ReaderOf(Instance* self) {
  ScriptBitReader* r = NativeOf<ScriptBitReader>(self);
  // A handle whose stream is null also comes out as null, so one test in the natives covers all
  // three cases. Reading has no limit of its own, so the bare stream is enough.
  return r != nullptr && r->handle != nullptr ? r->handle->stream : nullptr;
}

void ReaderRead(Instance* self, ScriptArgs* args, Funct* funct) {
  BitStream* s = ReaderOf(self);
  ValueArg value;
  if (s == nullptr) return;
  if (!GetValueArg(args, 0, &value)) {
    // No bits are consumed for an unsupported type, so the next read starts at the very bits this
    // one should have taken.
    SetBoolResult(funct->result, false);
    return;
  }
  // The cap by kind keeps the read inside the variable: an int asked for 200 bits takes 32, a
  // vector 96, and a negative request takes none.
  const uint32_t bits = WriteReadBits(value.kind, GetIntArg(args, 1), value.wide);
  SetBoolResult(funct->result, s->ReadBits(value.bytes, bits));
}

// One body for values that need no further arguments: kRead takes the value from the stream,
// kStore puts it into argument 0, and T ties the two together.
template <class T, bool (*kRead)(BitStream&, T*), void (*kStore)(const ScriptArgs*, uint32_t, T)>
void ReaderValue(Instance* self, ScriptArgs* args, Funct* funct) {
  BitStream* s = ReaderOf(self);
  if (s == nullptr) return;
  T value{};
  if constexpr (std::is_same_v<T, float>) value = GetFloatArg(args, 0);
  const bool ok = kRead(*s, &value);
  // Floats keep their value on a failed read; ids and ints take the cleared one.
  if (ok || !std::is_same_v<T, float>) kStore(args, 0, value);
  SetBoolResult(funct->result, ok);
}

bool ReadIntRangeAt(BitStream& s, int32_t* value, const ScriptArgs* args) {
  return ScriptBitReaderMethods::ReadIntRange(s, value, GetIntArg(args, 1), GetIntArg(args, 2));
}

// Stands apart from ReaderValue because the limits come from the script's arguments, which kRead
// does not receive.
void ReaderIntRange(Instance* self, ScriptArgs* args, Funct* funct) {
  BitStream* s = ReaderOf(self);
  if (s == nullptr) return;
  int32_t value = 0;
  const bool ok = ReadIntRangeAt(*s, &value, args);
  // After a failed read this stores 0 even when 0 lies outside the limits: with 5 to 10 the script
  // gets 0, so it must look at the result before using the value.
  StoreInt(args, 0, value);
  SetBoolResult(funct->result, ok);
}

void ReaderQuaternion(Instance* self, ScriptArgs* args, Funct* funct) {
  BitStream* s = ReaderOf(self);
  if (s == nullptr) return;
  Quaternion q{};
  const bool ok = ScriptBitReaderMethods::ReadQuaternion(*s, &q);
  StoreQuat(args, 0, q);
  SetBoolResult(funct->result, ok);
}

void ReaderResourceName(Instance* self, ScriptArgs* args, Funct* funct) {
  BitStream* s = ReaderOf(self);
  if (s == nullptr) return;
  uint64_t id = 0;
  const bool ok = s->ReadResourceId(&id);
  // As in SerResourceName, a failed read keeps the former name.
  if (ok) StoreResourceId(args, 0, id);
  SetBoolResult(funct->result, ok);
}

void ReaderString(Instance* self, ScriptArgs* args, Funct* funct) {
  BitStream* s = ReaderOf(self);
  if (s == nullptr) return;
  DynStringBase text;
  const bool ok = s->ReadString(&text);
  StoreReadText(args, 0, text);
  SetBoolResult(funct->result, ok);
}

void ReaderTell(Instance* self, ScriptArgs*, Funct* funct) {
  BitStream* s = ReaderOf(self);
  SetIntResult(funct->result, s != nullptr ? static_cast<int32_t>(s->TellBits()) : 0);
}

bool ReadRplIdAsInt(BitStream& s, int32_t* id) {
  return ScriptBitReaderMethods::ReadRplId(s, id);
}

// Apart from Tell, each read has its write of the same ending in kWriterNatives. Values must be
// read in the order they were written, with the same bit counts and limits.
const ClassNative kReaderNatives[] = {
    MethodNative("Read", ReaderRead),
    MethodNative("ReadRplId", ReaderValue<int32_t, ReadRplIdAsInt, StoreInt>),
    MethodNative("ReadEntityId",
                 ReaderValue<uint64_t, ScriptBitReaderMethods::ReadEntityId, StoreEntityId>),
    MethodNative("ReadInt", ReaderValue<int32_t, ScriptBitReaderMethods::ReadInt, StoreInt>),
    MethodNative("ReadIntRange", ReaderIntRange),
    MethodNative("ReadHalf", ReaderValue<float, ScriptBitReaderMethods::ReadHalf, StoreFloat>),
    MethodNative("ReadFloat01",
                 ReaderValue<float, ScriptBitReaderMethods::ReadFloat01, StoreFloat>),
    MethodNative("ReadRadian", ReaderValue<float, ScriptBitReaderMethods::ReadRadian, StoreFloat>),
    MethodNative("ReadQuaternion", ReaderQuaternion),
    MethodNative("ReadResourceName", ReaderResourceName),
    MethodNative("ReadString", ReaderString),
    MethodNative("Tell", ReaderTell),
};

// The transport hands these instances to scripts: a program whose scripts never declare the
// classes still links.
constexpr ClassPlacement kPlacement{.link = ClassLinkForm::kPlain};

}  // namespace

// Without a parameter description the cell's content is unknown, so the answer is no and the
// callers leave the cell alone.
bool CellHoldsScalar(const Variable* param) {
  return param != nullptr && (!param->IsStaticArray() || param->GetElementCount() == 0);
}

BitSerializer* BitSerializerOf(Instance* instance) {
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  // The cast below holds only once the type name matches, so this text must stay equal to the name
  // the class is registered under. A match can still give null, when the instance was never given
  // a handle.
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "ScriptBitSerializer") != 0) {
    return nullptr;
  }
  return static_cast<ScriptBitSerializer*>(instance)->handle;
}

// Placed after the tables on purpose: objects in one source file that need run-time initialisation
// are set up from top to bottom, and the registrators take the tables as arguments.
NativeClassRegistrator<ScriptBitSerializerClass> ScriptBitSerializerClassRegistrator(
    "ScriptBitSerializer", kSerializerNatives, kPlacement);
NativeClassRegistrator<ScriptBitWriterClass> ScriptBitWriterClassRegistrator("ScriptBitWriter",
                                                                             kWriterNatives,
                                                                             kPlacement);
NativeClassRegistrator<ScriptBitReaderClass> ScriptBitReaderClassRegistrator("ScriptBitReader",
                                                                             kReaderNatives,
                                                                             kPlacement);

}  // namespace tsr::il
