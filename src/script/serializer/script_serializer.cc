/*
 * Walks a script value and everything it refers to, writing it to or reading it from a
 * serializer's source. Read and Write enter through ReadRoot and WriteRoot, which reset the state
 * of one walk and ask ByteForm for a buffer. With a buffer the walk uses this class's own methods
 * and the buffer directly; without one it goes through the virtual methods. ReadValue and
 * WriteValue choose by kind, and objects branch into plain members, arrays, sets or maps, which
 * recurse. A failed read sets `stopped_` and ends the walk, while a failed write is remembered and
 * the remaining parts are still written.
 */
#include "script/serializer/script_serializer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

#include "script/containers/element_array.h"
#include "script/containers/element_forms.h"
#include "script/containers/instance_hold.h"
#include "script/containers/script_container.h"
#include "script/containers/script_hash_map.h"
#include "script/containers/script_set.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/instances/weak_ptr.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"

namespace tsr {

// The byte form's numbers are host words: runs of them are copied whole.
static_assert(std::endian::native == std::endian::little);
// The run copies below use the bare widths 4 and 12, as in ReadRun<12> and StoreRead; these sizes
// keep them true for the slot types.
static_assert(sizeof(ScriptVector) == 12 && sizeof(ScriptInt) == 4 && sizeof(ScriptFloat) == 4);

namespace {

// Enumerations are classes whose values are integers: they are walked as integers, never as
// objects.
bool IsEnumType(const VarType* type) {
  return type != nullptr && type->IsClass() && (type->typeFlags & TYPE_ENUM) != 0;
}

// Gives the kind that the walk's switches choose by. An enumeration becomes KIND_INT here, so it
// does not reach the object branch, and a missing type gives 0.
uint32_t WalkKind(const VarType* type) {
  if (type == nullptr) return 0;
  return IsEnumType(type) ? KIND_INT : type->GetKind();
}

// Bytes one static-array element of the kind takes (vectors count their floats).
uint32_t StaticElementBytes(const VarType* type) {
  // A vector array counts floats, so its stride is one float and three strides make a vector: 6
  // elements are 2 vectors, starting at floats 0 and 3.
  if (IsEnumType(type)) return 4;
  const uint32_t kind = type->GetKind();
  return kind == KIND_VECTOR ? 4 : ValueBytesOfKind(kind);
}

// The object a cell of the variable designates: weak cells lead through their tracker.
Instance* DesignatedObject(void* cell, const Variable* variable) {
  // Builtin variables are taken as plain pointers even when they are weak, which matches how
  // StoreObject puts them back.
  if (Variable::IsWeakManagedRef(variable) && !variable->IsBuiltinVariable()) {
    return GetTrackedInstance(static_cast<const WeakPtrTracker*>(CellPointer(cell)));
  }
  return static_cast<Instance*>(CellPointer(cell));
}

// Puts a read object into a cell by the variable's reference rule.
void StoreObject(void* cell, const Variable* variable, Instance* object) {
  if (Variable::IsManagedRef(variable) && !variable->IsBuiltinVariable()) {
    // The cell owns a count, on the object or on its tracker, so it has to be replaced through
    // these calls; a bare pointer copy would leave the counts out of step.
    if ((variable->flags & VAR_STRONG) != 0) {
      AssignStrongRef(cell, object);
    } else {
      AssignWeakRef(cell, object);
    }
    return;
  }
  CellPointer(cell) = object;
}

// A read object that nothing took: deleted, as its class deletes it.
void DropUnowned(Instance* object) {
  if (object == nullptr) return;
  Class* type = object->GetClass();
  if (type != nullptr && type->IsManaged()) {
    auto* managed = static_cast<ManagedInstance*>(object);
    // A count above zero means that something did take the object, and it is then that owner's to
    // release.
    if (managed->RefCount() != 0) return;
    // The count goes from 0 to 1 and back, so that the release is the last one and the object ends
    // the way managed objects do.
    AddReference(static_cast<WeakPtrBase*>(managed));
    ReleaseReference(static_cast<WeakPtrBase*>(managed));
    return;
  }
  object->DeleteObject();
}

// The class whose attribute leaves a member out, looked up once per value: by name in every
// member of every object it would dominate the walk.
const Class* FindNonSerializedClass() {
  // Null, for want of a VM or of the class, means that no member is left out by attribute;
  // IsSerializableMember then goes by the flags alone.
  if (CurrentScriptVM == nullptr) return nullptr;
  return CurrentScriptVM->FindClassByName("NonSerialized", kLookupChildren);
}

// Writing and reading must skip the same members, or the values shift against each other. The
// stored member count still includes the skipped ones: a class with 5 variables, one of them
// static, stores the count 5 followed by 4 values.
bool IsSerializableMember(const Variable* member, const Class* non_serialized) {
  if ((member->flags & (VAR_STATIC | VAR_NO_STORAGE)) != 0) return false;
  return non_serialized == nullptr || member->attributes.count == 0 ||
         member->attributes.FindByClass(non_serialized) == nullptr;
}

// Null for a null object, for one that is no container and for a container of another kind. FormOf
// goes by the declared class's name while this goes by the object itself, so callers have to
// handle a mismatch.
ScriptContainerInstance* AsContainer(Instance* object, ContainerKind kind) {
  auto* container = dynamic_cast<ScriptContainerInstance*>(object);
  return container != nullptr && container->Kind() == kind ? container : nullptr;
}

// Null when the template argument is not a class, as for an array of numbers. ReadElement and
// WriteElement use it for object forms alone and fail there when it is null.
Class* TemplateClass(const Class* type, uint32_t index) {
  VarType* argument = ScriptClass::FindVariableType(type, index);
  return argument != nullptr && argument->IsClass() ? static_cast<Class*>(argument) : nullptr;
}

Instance* NewInstanceOf(Class* type) {
  return CreateInstance(type->context, type, false, nullptr);
}

// The implicit upcast turns a managed pointer into its Instance base and keeps null as null.
Instance* ManagedAsInstance(ManagedInstance* managed) {
  return managed;
}

// Called on an instance that is no serializer, the native still answers false if it has a bool
// result to write to.
void SerializerRead(Instance* instance, ScriptArgs* args, Funct* funct) {
  if (ScriptSerializer* serializer = AsScriptSerializer(instance)) {
    serializer->Read(args, funct);
  } else if (Variable::IsBool(funct->result) && !IsNullArg(funct->result)) {
    SetBoolResult(funct->result, false);
  }
}

void SerializerWrite(Instance* instance, ScriptArgs* args, Funct* funct) {
  if (ScriptSerializer* serializer = AsScriptSerializer(instance)) {
    serializer->Write(args, funct);
  } else if (Variable::IsBool(funct->result) && !IsNullArg(funct->result)) {
    SetBoolResult(funct->result, false);
  }
}

// Does nothing without a Funct or without a non-null bool result, so Read and Write can report
// unconditionally.
void SetNativeResult(Funct* funct, bool ok) {
  if (funct != nullptr && Variable::IsBool(funct->result) && !IsNullArg(funct->result)) {
    SetBoolResult(funct->result, ok);
  }
}

}  // namespace

// Counts the objects open on the walk; refuses one level past the cap.
struct ScriptSerializer::DepthGuard {
  explicit DepthGuard(uint32_t* depth) : depth_(depth) { ++*depth_; }
  ~DepthGuard() { --*depth_; }
  // The constructor has already counted the current level, so levels 1 to kMaxSerializeDepth + 1
  // pass and the next one is refused.
  bool TooDeep() const { return *depth_ > kMaxSerializeDepth + 1; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  uint32_t* depth_;
};

ScriptSerializer* AsScriptSerializer(Instance* instance) {
  return dynamic_cast<ScriptSerializer*>(instance);
}

// The first argument comes as a cell and the Variable that describes it; the walk needs both. When
// the serializer does not allow reading, the cell is left untouched, the script gets an error and
// the result is false.
void ScriptSerializer::Read(ScriptArgs* args, Funct* funct) {
  bool ok = false;
  if (CanRead()) {
    ok = ReadRoot(args->values[0], args->params[0]);
  } else {
    CurrentScriptVM->Error("ScriptSerializer reading not allowed!", 1);
  }
  SetNativeResult(funct, ok);
}

void ScriptSerializer::Write(ScriptArgs* args, Funct* funct) {
  bool ok = false;
  if (CanWrite()) {
    ok = WriteRoot(args->values[0], args->params[0]);
  } else {
    CurrentScriptVM->Error("ScriptSerializer writing not allowed!", 1);
  }
  SetNativeResult(funct, ok);
}

bool ScriptSerializer::ReadRoot(void* cell, const Variable* variable) {
  // A destructor run by the read may drop the script's last reference to this serializer.
  InstanceHold self(this);
  // A stop left over from an earlier read would make ReadValue refuse at once, so the flag is
  // cleared before each walk.
  stopped_ = false;
  depth_ = 0;
  non_serialized_ = FindNonSerializedClass();
  next_known_form_ = 0;
  // The cache holds plain class pointers, so it is emptied here and serves one walk only.
  std::fill(std::begin(known_forms_), std::end(known_forms_), KnownForm{});
  // A "Read" run by a destructor during this one walks with the buffer it finds.
  BufferedFile* const outer_bytes = bytes_;
  bytes_ = ByteForm();
  // A stop met deep inside fails the whole read, even if the outermost value reported success.
  const bool ok = ReadValue(cell, variable) && !stopped_;
  bytes_ = outer_bytes;
  return ok;
}

bool ScriptSerializer::WriteRoot(void* cell, const Variable* variable) {
  depth_ = 0;
  write_path_.clear();
  non_serialized_ = FindNonSerializedClass();
  next_known_form_ = 0;
  std::fill(std::begin(known_forms_), std::end(known_forms_), KnownForm{});
  // Kept for a "Read" under way that a destructor's script made write.
  BufferedFile* const outer_bytes = bytes_;
  bytes_ = ByteForm();
  const bool ok = WriteValue(cell, variable);
  bytes_ = outer_bytes;
  // FinishWrite stands on the left so that it runs after a failed walk too; the other way round,
  // && would skip it and leave buffered bytes behind.
  return FinishWrite() && ok;
}

// Tells how objects of a class are walked. The names are looked up through the inheritance chain,
// so a class derived from "array" is walked as an array, and a class matching none of the three is
// walked member by member.
ScriptSerializer::ObjectForm ScriptSerializer::FormOf(Class* type) {
  for (const KnownForm& known : known_forms_) {
    if (known.type == type) return known.form;
  }
  ObjectForm form = ObjectForm::kObject;
  if (type->InheritsFromName("array")) {
    form = ObjectForm::kArray;
  } else if (type->InheritsFromName("set")) {
    form = ObjectForm::kSet;
  } else if (type->InheritsFromName("map")) {
    form = ObjectForm::kMap;
  }
  // The slots are filled in turn: once all are used, the next new class replaces the one entered
  // first. Losing an entry only costs another lookup by name.
  known_forms_[next_known_form_++ % std::size(known_forms_)] = KnownForm{type, form};
  return form;
}

// The byte form of a text is its length word and then its characters, without a terminator: "ok"
// becomes the word 2 and two bytes. Null is written as an empty text, so the difference is not
// kept.
bool ScriptSerializer::PutText(const char* text) {
  if (bytes_ == nullptr) return WriteText(text);
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > UINT32_MAX) return false;
  const auto count = static_cast<uint32_t>(length);
  return PutWord(count) && (count == 0 || bytes_->Write(text, count));
}

bool ScriptSerializer::TakeText(std::string* text) {
  if (bytes_ == nullptr) return ReadText(text);
  uint32_t length;
  if (!TakeWord(&length)) return false;
  // A length past the end of the bytes is no text this form wrote.
  if (length > bytes_->BytesLeft()) return false;
  // The length has been held against the bytes left by now, so a broken length word cannot ask for
  // a huge allocation.
  text->resize(length);
  return length == 0 || bytes_->Read(text->data(), length);
}

// Needs `bytes_` to be set, which its callers test first. It assigns a text straight from the
// buffer to the cell, without a std::string in between when the text fits the buffer.
bool ScriptSerializer::TakeTextInto(void* cell) {
  uint32_t length;
  if (!TakeWord(&length) || length > bytes_->BytesLeft()) return false;
  // A text longer than the whole buffer cannot be handed out as one span of it, so it is gathered
  // in a string first.
  if (length > BufferedFile::kCapacity) {
    std::string text(length, '\0');
    if (!bytes_->Read(text.data(), length)) return false;
    CurrentScriptVM->AssignStringCopy(text.data(), length, cell);
    return true;
  }
  // An empty text has no bytes to ask for. For the others, the span is used up before anything
  // more is read from the buffer.
  const char* bytes = length == 0 ? "" : bytes_->ReadSpan(length);
  if (bytes == nullptr) return false;
  CurrentScriptVM->AssignStringCopy(bytes, length, cell);
  return true;
}

// Returns false so that a failing reader can leave with `return Stop()`. From then on ReadValue
// and ReadObject refuse until ReadRoot clears the flag.
bool ScriptSerializer::Stop() {
  stopped_ = true;
  return false;
}

bool ScriptSerializer::CheckCount(uint32_t count) {
  // An element takes at least 4 bytes in the byte form: a number, a text's length or an object's
  // count. With 16 bytes left a count of 4 passes and 5 stops the read before memory is reserved
  // for it. The product is taken in 64 bits, as 0x40000000 * 4 would wrap to 0 in 32. Map pairs
  // take at least 8 bytes, so for them the bound is looser.
  const uint64_t left = bytes_ != nullptr ? bytes_->BytesLeft() : BytesLeft();
  return uint64_t{count} * 4 <= left || Stop();
}

// ---- Writing ----

bool ScriptSerializer::WriteValue(void* cell, const Variable* variable) {
  // Writing does not end at the first failure: the parts that follow are still written, and the
  // result tells whether all of them succeeded. The type check belongs to serializers without a
  // byte buffer.
  if (cell == nullptr || variable == nullptr) return false;
  VarType* type = variable->GetType();
  if (type == nullptr || (bytes_ == nullptr && !CheckWriteType(type))) return false;
  if (variable->IsStaticArray() && variable->GetElementCount() != 0) {
    // The qualified name bypasses virtual dispatch. With a buffer the layout is this class's own,
    // whatever a derived class overrides; without one the override has its say. The same choice
    // recurs throughout the walk.
    return bytes_ != nullptr ? ScriptSerializer::WriteStaticArray(cell, variable)
                             : WriteStaticArray(cell, variable);
  }
  OpenValue();
  bool ok = true;
  switch (WalkKind(type)) {
    case KIND_INT_LIKE:
    case KIND_INT:
      ok = PutInt(*static_cast<const int32_t*>(cell));
      break;
    case KIND_FLOAT:
      ok = PutFloat(*static_cast<const float*>(cell));
      break;
    case KIND_VECTOR:
      ok = PutVector(CellFloats(cell));
      break;
    case KIND_STRING:
      ok = PutText(CellText(cell));
      break;
    case KIND_CLASS:
      ok = WalkWriteObject(DesignatedObject(cell, variable), static_cast<Class*>(type));
      break;
    // Other kinds write nothing and count as success. ReadValue takes nothing for them either, so
    // the two sides stay in step.
    default:
      break;
  }
  CloseValue();
  return ok;
}

bool ScriptSerializer::WriteStaticArray(void* cell, const Variable* variable) {
  const uint32_t count = variable->GetElementCount();
  VarType* type = variable->GetType();
  const uint32_t kind = WalkKind(type);
  auto* elements = static_cast<char*>(CellPointer(cell));
  // A kind the walk cannot handle is stored as an empty array, without looking at its elements.
  if (kind < KIND_INT_LIKE || kind > KIND_CLASS) return PutArrayCount(0);
  // Storage-less arrays have no values to write; an honest count would not read back.
  if (elements == nullptr) return PutArrayCount(0) && false;
  // For vectors this is the number of floats, not of vectors: two vectors are stored as the count
  // 6 and then 24 bytes. ReadStaticArray compares the same number.
  bool ok = PutArrayCount(count);
  const uint32_t stride = StaticElementBytes(type);
  const uint32_t values = kind == KIND_VECTOR ? count / 3 : count;
  // Numbers and vectors lie in memory just as they are stored, so the whole array goes out as one
  // run. Texts and objects vary in length and are taken one by one below.
  if (bytes_ != nullptr && kind != KIND_STRING && kind != KIND_CLASS) {
    return bytes_->WriteRun(elements, values, kind == KIND_VECTOR ? 12 : 4) && ok;
  }
  for (uint32_t i = 0; i < values; ++i) {
    switch (kind) {
      case KIND_INT_LIKE:
      case KIND_INT:
        // The write stands on the left of `&& ok`, so an earlier failure does not keep later
        // elements from being written; the other branches do the same.
        ok = PutInt(reinterpret_cast<const int32_t*>(elements)[i]) && ok;
        break;
      case KIND_FLOAT:
        ok = PutFloat(reinterpret_cast<const float*>(elements)[i]) && ok;
        break;
      case KIND_VECTOR:
        ok = PutVector(reinterpret_cast<const float*>(elements) + 3 * i) && ok;
        break;
      case KIND_STRING:
        ok = PutText(CellText(elements + uint64_t{i} * stride)) && ok;
        break;
      default:
        ok = WalkWriteObject(DesignatedObject(elements + uint64_t{i} * stride, variable),
                             static_cast<Class*>(type)) &&
             ok;
        break;
    }
  }
  return ok;
}

bool ScriptSerializer::WriteObject(Instance* object, Class* type) {
  // The path holds only the objects being written at this moment. With A holding B and B holding
  // A, the second A is found on it and fails. An object reached twice side by side is no cycle: it
  // has been popped in between and is written twice.
  if (object != nullptr) {
    // A cycle would write for ever; an object met again on its own path fails the write.
    if (std::find(write_path_.begin(), write_path_.end(), object) != write_path_.end() ||
        write_path_.size() >= kMaxSerializeDepth) {
      return false;
    }
    write_path_.push_back(object);
  }
  bool ok;
  const bool own_walk = bytes_ != nullptr;
  switch (FormOf(type)) {
    case ObjectForm::kArray:
      ok = own_walk ? ScriptSerializer::WriteArray(object, type) : WriteArray(object, type);
      break;
    case ObjectForm::kSet:
      ok = own_walk ? ScriptSerializer::WriteSet(object, type) : WriteSet(object, type);
      break;
    case ObjectForm::kMap:
      ok = own_walk ? ScriptSerializer::WriteMap(object, type) : WriteMap(object, type);
      break;
    default:
      OpenValue();
      // A null plain object has a count of its own and reads back as null. Null containers are
      // written as empty ones instead.
      if (object == nullptr) {
        ok = PutMemberCount(kNullSerializeCount);
      } else {
        // Count and members come from the declared type, not from the object's own class, because
        // the reader knows the declared type alone.
        ok = PutMemberCount(type->variables.Count());
        for (Variable* member : type->variables) {
          if (!IsSerializableMember(member, non_serialized_)) continue;
          // Member slots are counted in units of four bytes: slot 3 lies at byte 12.
          void* cell = object->GetStorageAt(uint32_t{member->memberSlot} * 4u);
          ok = (own_walk ? ScriptSerializer::WriteValue(cell, member) : WriteValue(cell, member)) &&
               ok;
        }
      }
      CloseValue();
      break;
  }
  // Pairs with the push above, which a null object skips. No branch in between returns early, so
  // the path is balanced after a failed write as well.
  if (object != nullptr) write_path_.pop_back();
  return ok;
}

// `slot` points at the stored element, laid out by `form`; weak slots lead to their object through
// the tracker. An object form without an element class fails and writes nothing.
bool ScriptSerializer::WriteElement(uint32_t form, const void* slot, Class* element_type) {
  switch (static_cast<ElementForm>(form)) {
    case ElementForm::kInt:
      return PutInt(*static_cast<const ScriptInt*>(slot));
    case ElementForm::kFloat:
      return PutFloat(*static_cast<const ScriptFloat*>(slot));
    case ElementForm::kVector:
      return PutVector(&static_cast<const ScriptVector*>(slot)->x);
    case ElementForm::kString:
      return PutText(static_cast<const ScriptString*>(slot)->text);
    case ElementForm::kRawPointer:
      return element_type != nullptr &&
             WalkWriteObject(*static_cast<const RawInstancePointer*>(slot), element_type);
    case ElementForm::kStrongRef:
      return element_type != nullptr &&
             WalkWriteObject(ManagedAsInstance(*static_cast<const StrongInstancePointer*>(slot)),
                             element_type);
    case ElementForm::kWeakRef:
      return element_type != nullptr &&
             WalkWriteObject(GetTrackedInstance(*static_cast<const WeakTrackerPointer*>(slot)),
                             element_type);
    case ElementForm::kNone:
      break;
  }
  return false;
}

bool ScriptSerializer::WriteArray(Instance* object, Class* type) {
  OpenValue();
  bool ok;
  ScriptContainerInstance* array = AsContainer(object, ContainerKind::kArray);
  // Three cases store the count 0: a null object and an array of no form succeed, while an object
  // that is no array fails. ReadArray makes an array for the count 0, so a null array comes back
  // empty, not null.
  if (array == nullptr || array->Form() == ElementForm::kNone) {
    ok = PutArrayCount(0) && (object == nullptr || array != nullptr);
  } else {
    ok = PutArrayCount(ScriptContainerCount(array));
    ok = WriteElements(array, static_cast<uint32_t>(array->Form()), TemplateClass(type, 0)) && ok;
  }
  CloseValue();
  return ok;
}

bool ScriptSerializer::WriteSet(Instance* object, Class* type) {
  OpenValue();
  bool ok;
  ScriptContainerInstance* set = AsContainer(object, ContainerKind::kSet);
  const ElementForm form = set != nullptr ? set->Form() : ElementForm::kNone;
  // Sets of vectors are stored as empty and still count as written; otherwise the rules are those
  // of WriteArray.
  if (form == ElementForm::kNone || form == ElementForm::kVector) {
    ok = PutArrayCount(0) && (object == nullptr || set != nullptr);
  } else {
    ok = PutArrayCount(ScriptContainerCount(set));
    ok = WriteElements(set, static_cast<uint32_t>(form), TemplateClass(type, 0)) && ok;
  }
  CloseValue();
  return ok;
}

bool ScriptSerializer::WriteElements(Instance* container, uint32_t element_form,
                                     Class* element_type) {
  const auto form = static_cast<ElementForm>(element_form);
  const uint32_t count = ScriptContainerCount(container);
  const auto* data = static_cast<const char*>(ScriptContainerData(container));
  const uint32_t width = ElementWidth(form);
  const bool plain =
      form == ElementForm::kInt || form == ElementForm::kFloat || form == ElementForm::kVector;
  // Elements of these forms hold no pointers and lie side by side, so `count` slots of `width`
  // bytes go out in one run, for instance 10 vectors as 120 bytes.
  if (bytes_ != nullptr && plain) return bytes_->WriteRun(data, count, width);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    ok = WriteElement(static_cast<uint32_t>(form), data + uint64_t{i} * width, element_type) && ok;
  }
  return ok;
}

bool ScriptSerializer::WriteMap(Instance* object, Class* type) {
  OpenValue();
  bool ok = true;
  ScriptContainerInstance* map = AsContainer(object, ContainerKind::kMap);
  // The layout gives the slot size and the places of key and value for this pair of forms; null
  // means that the pair has none.
  const ScriptHashMapLayout* layout =
      map != nullptr ? FindScriptHashMapLayout(map->Form(), map->ValueForm()) : nullptr;
  if (object == nullptr) {
    ok = PutMapCount(0);
  } else if (layout != nullptr && map->ValueForm() != ElementForm::kNone) {
    // Maps of other key or value forms are written as nothing at all.
    ScriptHashMap& table = map->Map();
    Class* key_type = TemplateClass(type, 0);
    Class* value_type = TemplateClass(type, 1);
    ok = PutMapCount(table.count);
    const auto* slots = static_cast<const char*>(table.slots);
    // Used slots lie scattered over the table, so its whole capacity is visited. With 3 entries in
    // 8 slots the count 3 is stored and 5 slots are passed over. Pairs come out in slot order, not
    // in the order they were inserted.
    for (uint32_t i = 0; i < table.capacity; ++i) {
      const char* slot = slots + uint64_t{i} * layout->slot_size;
      ScriptHashSlotState state;
      std::memcpy(&state, slot, sizeof(state));
      if (state != ScriptHashSlotState::kUsed) continue;
      const char* key = slot + layout->key_offset;
      switch (map->Form()) {
        case ElementForm::kInt:
          ok = PutInt(*reinterpret_cast<const ScriptInt*>(key)) && ok;
          break;
        case ElementForm::kString:
          ok = PutText(reinterpret_cast<const ScriptString*>(key)->text) && ok;
          break;
        default:
          // Object keys of every form hold the instance pointer.
          ok = key_type != nullptr &&
               WalkWriteObject(*reinterpret_cast<const RawInstancePointer*>(key), key_type) && ok;
          break;
      }
      // The value follows its key directly, and ReadMapPairs relies on that order.
      ok = WriteElement(static_cast<uint32_t>(map->ValueForm()), slot + layout->value_offset,
                        value_type) &&
           ok;
    }
  }
  CloseValue();
  return ok;
}

// ---- Reading ----

bool ScriptSerializer::ReadValue(void* cell, const Variable* variable) {
  // A walk that has stopped touches no further cells: the position in the source no longer matches
  // a value.
  if (cell == nullptr || variable == nullptr || stopped_) return false;
  VarType* type = variable->GetType();
  if (type == nullptr) return false;
  if (bytes_ == nullptr && !CheckReadType(type)) {
    CurrentScriptVM->Error("ScriptSerializer CRC error!", 1);
    return Stop();
  }
  if (variable->IsStaticArray() && variable->GetElementCount() != 0) {
    return bytes_ != nullptr ? ScriptSerializer::ReadStaticArray(cell, variable)
                             : ReadStaticArray(cell, variable);
  }
  switch (WalkKind(type)) {
    case KIND_INT_LIKE:
    case KIND_INT: {
      // Read into a local first, so a failed read leaves the cell with the value it had; floats
      // and vectors are handled alike.
      int32_t value = 0;
      if (!TakeInt(&value)) return Stop();
      *static_cast<int32_t*>(cell) = value;
      return true;
    }
    case KIND_FLOAT: {
      float value = 0;
      if (!TakeFloat(&value)) return Stop();
      *static_cast<float*>(cell) = value;
      return true;
    }
    case KIND_VECTOR: {
      float xyz[3];
      if (!TakeVector(xyz)) return Stop();
      std::memcpy(CellFloats(cell), xyz, sizeof(xyz));
      return true;
    }
    case KIND_STRING:
      if (bytes_ != nullptr) return ScriptSerializer::ReadString(cell, variable);
      return ReadString(cell, variable);
    case KIND_CLASS:
      return ReadObjectInto(cell, variable, static_cast<Class*>(type));
    default:
      return true;
  }
}

bool ScriptSerializer::ReadString(void* cell, const Variable* variable) {
  if (bytes_ != nullptr) return TakeTextInto(cell) || Stop();
  std::string text;
  if (!ReadText(&text)) return Stop();
  CurrentScriptVM->AssignString(text.c_str(), variable, cell, false);
  return true;
}

bool ScriptSerializer::ReadStaticArray(void* cell, const Variable* variable) {
  // The elements are stored over the script's existing array, which is neither created nor resized
  // here.
  if (cell == nullptr || variable == nullptr || stopped_) return false;
  uint32_t count = 0;
  if (!TakeArrayCount(&count)) return Stop();
  // The null count leaves the array as it is and succeeds.
  if (count == kNullSerializeCount) return true;
  VarType* type = variable->GetType();
  const uint32_t kind = WalkKind(type);
  auto* elements = static_cast<char*>(CellPointer(cell));
  // A static array cannot grow or shrink, so only exactly its own count is accepted; a stored 6
  // does not go into an array of 9.
  if (count != variable->GetElementCount() || kind < KIND_INT_LIKE || kind > KIND_CLASS ||
      elements == nullptr) {
    return Stop();
  }
  const uint32_t stride = StaticElementBytes(type);
  const uint32_t values = kind == KIND_VECTOR ? count / 3 : count;
  if (bytes_ != nullptr && kind != KIND_STRING && kind != KIND_CLASS) {
    // Whole elements in order, as many reads of one would store them.
    char* next = elements;
    // The run may arrive in several pieces, so `next` keeps its place between calls: 5 vectors
    // handed over as 3 and 2 move it by 36 bytes and then by 24.
    const auto store = [&](const char* bytes, uint32_t n) {
      std::memcpy(next, bytes, uint64_t{n} * (kind == KIND_VECTOR ? 12 : 4));
      next += uint64_t{n} * (kind == KIND_VECTOR ? 12 : 4);
    };
    const bool read_all = kind == KIND_VECTOR ? bytes_->ReadRun<12>(values, store)
                                              : bytes_->ReadRun<4>(values, store);
    return read_all || Stop();
  }
  for (uint32_t i = 0; i < values; ++i) {
    // This address is right for all kinds but vectors: their stride is a single float, so the
    // vector branch works out its own, three floats per step.
    char* element = elements + uint64_t{i} * stride;
    switch (kind) {
      case KIND_INT_LIKE:
      case KIND_INT:
        if (!TakeInt(reinterpret_cast<int32_t*>(element))) return Stop();
        break;
      case KIND_FLOAT:
        if (!TakeFloat(reinterpret_cast<float*>(element))) return Stop();
        break;
      case KIND_VECTOR:
        if (!TakeVector(reinterpret_cast<float*>(elements) + 3 * i)) return Stop();
        break;
      case KIND_STRING: {
        if (bytes_ != nullptr) {
          if (!TakeTextInto(element)) return Stop();
          break;
        }
        std::string text;
        if (!ReadText(&text)) return Stop();
        CurrentScriptVM->AssignString(text.c_str(), variable, element, false);
        break;
      }
      default:
        if (!ReadObjectInto(element, variable, static_cast<Class*>(type))) return Stop();
        break;
    }
  }
  return true;
}

bool ScriptSerializer::ReadObjectInto(void* cell, const Variable* variable, Class* type) {
  Instance* object = DesignatedObject(cell, variable);
  // Filling an object in place stores over its members (and clears an array before refilling
  // it), which runs destructors that may drop every other reference to it.
  InstanceHold hold(object);
  // The object already in the cell goes in and may be filled in place. What comes out is that
  // object, a new one or null.
  const bool ok = WalkReadObject(&object, type);
  // Stored after a failure too: an instance made by the read and only partly filled still needs
  // the cell as its place.
  StoreObject(cell, variable, object);
  return ok;
}

bool ScriptSerializer::ReadObject(Instance** holder, Class* type) {
  if (stopped_) return false;
  DepthGuard depth(&depth_);
  // One level more than writing allows: the null or empty value that ends the deepest object.
  if (depth.TooDeep()) return Stop();
  const bool own_walk = bytes_ != nullptr;
  switch (FormOf(type)) {
    case ObjectForm::kArray:
      return own_walk ? ScriptSerializer::ReadArray(holder, type) : ReadArray(holder, type);
    case ObjectForm::kSet:
      return own_walk ? ScriptSerializer::ReadSet(holder, type) : ReadSet(holder, type);
    case ObjectForm::kMap:
      return own_walk ? ScriptSerializer::ReadMap(holder, type) : ReadMap(holder, type);
    default:
      break;
  }

  // Only plain objects get this far; the containers read counts of their own.
  uint32_t count = kNullSerializeCount;
  if (!TakeMemberCount(&count)) return Stop();
  if (count == kNullSerializeCount) {
    *holder = nullptr;
    return true;
  }
  // A class that gained or lost a member since: what follows belongs to another layout.
  if (count != type->variables.Count()) return Stop();
  // An object that is already there keeps its identity and has its members overwritten. A new one
  // is made only when the holder is empty, and it is of the declared type.
  if (*holder == nullptr) *holder = NewInstanceOf(type);
  if (*holder == nullptr) return Stop();
  return ReadMemberValues(*holder, type);
}

// Visits the members in the order and with the filter that WriteObject used, since the stream
// names none of them. The first failure ends the loop, and members read before it keep their new
// values.
bool ScriptSerializer::ReadMemberValues(Instance* object, Class* type) {
  for (Variable* member : type->variables) {
    if (!IsSerializableMember(member, non_serialized_)) continue;
    if (!ReadMember(object->GetStorageAt(uint32_t{member->memberSlot} * 4u), member)) return false;
  }
  return true;
}

bool ScriptSerializer::ReadMember(void* cell, const Variable* member) {
  if (bytes_ == nullptr) return ReadValue(cell, member);
  // The byte form's own check before each value read on its own.
  if (bytes_->BytesLeft() == 0) return Stop();
  return ScriptSerializer::ReadValue(cell, member);
}

bool ScriptSerializer::ReadArray(Instance** holder, Class* type) {
  uint32_t count = kNullSerializeCount;
  if (!TakeArrayCount(&count)) return Stop();
  // Has to come before CheckCount, which would take the null mark for an ordinary count.
  if (count == kNullSerializeCount) {
    *holder = nullptr;
    return true;
  }
  if (!CheckCount(count)) return false;
  // An existing array is reused, so other references to it see the new elements; sets and maps are
  // replaced instead.
  if (*holder == nullptr) *holder = NewInstanceOf(type);
  if (*holder == nullptr) return Stop();
  return ReadArrayElements(*holder, type, count);
}

namespace {

// One key, value or element read from the source, in its element form.
union ElementValue {
  // Which member is live follows from the ElementForm passed beside the value, with `object`
  // serving all three object forms. The union releases nothing by itself: a text or object read
  // into it must be moved into a container or given to ReleaseRead.
  ScriptInt i;
  ScriptFloat f;
  ScriptVector v;
  ScriptString s;
  Instance* object;
};

// Reads one value of `form`: numbers, vectors and texts as they are, objects as new instances of
// `element_type` (dropped again when they could not be read whole). False when nothing of the
// form can be read.
bool ReadElement(ScriptSerializer& serializer, ElementForm form, Class* element_type,
                 ElementValue* value) {
  switch (form) {
    case ElementForm::kInt:
      return serializer.TakeInt(&value->i);
    case ElementForm::kFloat:
      return serializer.TakeFloat(&value->f);
    case ElementForm::kVector:
      return serializer.TakeVector(&value->v.x);
    case ElementForm::kString: {
      if (serializer.WalkBytes() != nullptr) {
        // The value has to be a proper empty string before TakeTextInto assigns to it, and it is
        // released again if that fails.
        ScriptStrings::Empty(&value->s);
        if (serializer.TakeTextInto(&value->s.text)) return true;
        ScriptStrings::Release(&value->s);
        return false;
      }
      std::string text;
      if (!serializer.ReadText(&text)) return false;
      ScriptStrings::FromText(&value->s, text.c_str());
      return true;
    }
    case ElementForm::kNone:
      return false;
    default:
      // Starting from null makes ReadObject create a new instance instead of filling one in place.
      value->object = nullptr;
      // The byte form's walk is the serializer's own.
      const bool read = element_type != nullptr &&
                        (serializer.WalkBytes() != nullptr
                             ? serializer.ScriptSerializer::ReadObject(&value->object, element_type)
                             : serializer.ReadObject(&value->object, element_type));
      if (read) {
        return true;
      }
      // ReadObject may leave an instance here whose members were read only in part. Nothing else
      // refers to it yet, so it is dropped.
      DropUnowned(value->object);
      return false;
  }
}

// For values that did not find a slot. Numbers and vectors own nothing and need no release.
void ReleaseRead(ElementForm form, ElementValue* value) {
  if (form == ElementForm::kString) {
    ScriptStrings::Release(&value->s);
  } else if (form == ElementForm::kRawPointer || form == ElementForm::kStrongRef ||
             form == ElementForm::kWeakRef) {
    DropUnowned(value->object);
  }
}

// Moves a read value into its slot, taking the count the form's slot owns.
void StoreRead(ElementForm form, ElementValue* value, char* slot) {
  switch (form) {
    case ElementForm::kInt:
    case ElementForm::kFloat:
      // Both numbers start at the union's first byte, so the same four-byte copy serves either
      // form.
      std::memcpy(slot, value, 4);
      return;
    case ElementForm::kVector:
      std::memcpy(slot, &value->v, sizeof(ScriptVector));
      return;
    case ElementForm::kString:
      // The bytes move and with them the text's ownership, so the value must not be released
      // afterwards.
      std::memcpy(slot, &value->s, sizeof(ScriptString));
      return;
    case ElementForm::kRawPointer:
      std::memcpy(slot, &value->object, sizeof(Instance*));
      return;
    case ElementForm::kStrongRef: {
      // The slot takes the managed pointer, not the Instance pointer that was read, and holds one
      // count on the object. Null is stored without a count.
      auto* managed = static_cast<ManagedInstance*>(value->object);
      if (managed != nullptr) AddReference(static_cast<WeakPtrBase*>(managed));
      std::memcpy(slot, &managed, sizeof(managed));
      return;
    }
    case ElementForm::kWeakRef: {
      WeakPtrTracker* tracker = nullptr;
      // A weak slot holds its count on the tracker rather than on the object; a null object leaves
      // a null tracker.
      if (value->object != nullptr) {
        tracker = static_cast<ManagedInstance*>(value->object)->GetWeakRef();
        AddReference(tracker);
      }
      std::memcpy(slot, &tracker, sizeof(tracker));
      return;
    }
    case ElementForm::kNone:
      return;
  }
}

// Reads `count` elements of the container's form into its emptied storage: each is read as
// ReadElement reads it, moved into a slot of its own and handed to `add` with the form's rule.
// False at the first element that could not be read, and for containers of no form.
template <class Add>
bool ReadElements(ScriptSerializer& serializer, ScriptContainerInstance* container,
                  Class* element_type, uint32_t count, Add add) {
  const ElementForm form = container->Form();
  bool read_all = false;
  // The visitor supplies the rule and slot type for the form. If it is not run, as for a container
  // of no form, `read_all` stays false.
  VisitElementRule(form, [&](auto rule) {
    using Rule = decltype(rule);
    using Element = typename Rule::Element;
    auto& items = container->Elements<Element>();
    ElementArray<Rule>::Clear(items, false);
    // ReadArray and ReadNewContainer have passed the count through CheckCount, which keeps this
    // request in proportion to the data: 1000 bytes left allow at most 250 elements.
    ElementArray<Rule>::Reserve(items, count);
    if constexpr (std::is_same_v<Element, ScriptInt> || std::is_same_v<Element, ScriptFloat> ||
                  std::is_same_v<Element, ScriptVector>) {
      if (BufferedFile* bytes = serializer.WalkBytes()) {
        // Numbers of the byte form are their slots' bytes: appended run by run.
        read_all = bytes->ReadRun<sizeof(Element)>(count, [&](const char* run, uint32_t n) {
          for (uint32_t i = 0; i < n; ++i) {
            Element slot;
            // The run is plain bytes, so each element is copied out instead of being read through
            // a typed pointer that would need alignment.
            std::memcpy(&slot, run + uint64_t{i} * sizeof(Element), sizeof(Element));
            add(rule, items, slot);
          }
        });
        return;
      }
    }
    for (uint32_t i = 0; i < count; ++i) {
      ElementValue value{};
      // Leaves the elements added so far in the container; only `read_all` tells that some are
      // absent.
      if (!ReadElement(serializer, form, element_type, &value)) return;
      Element slot{};
      StoreRead(form, &value, reinterpret_cast<char*>(&slot));
      add(rule, items, slot);
    }
    read_all = true;
  });
  return read_all;
}

// A set's element that was present already: what its slot took goes again. A raw reference
// owns nothing, but its object was made for it alone.
template <class Rule>
void DropDuplicate(typename Rule::Element* slot) {
  // The static type of the slot decides: raw pointers carry no count to give back, so the object
  // itself is dropped.
  if constexpr (std::is_same_v<typename Rule::Element, RawInstancePointer>) {
    DropUnowned(*slot);
  } else {
    Rule::Release(slot);
  }
}

}  // namespace

bool ScriptSerializer::ReadArrayElements(Instance* object, Class* type, uint32_t count) {
  ScriptContainerInstance* array = AsContainer(object, ContainerKind::kArray);
  // The class was taken for an array by name; if the instance made from it is none, there is
  // nowhere to put the elements.
  if (array == nullptr) return Stop();
  const auto append = [](auto /*rule*/, auto& items, auto slot) { items.Push(slot); };
  return ReadElements(*this, array, TemplateClass(type, 0), count, append) || Stop();
}

// A set is stored with an array count, hence TakeArrayCount; only the way its elements are put in
// place is its own.
bool ScriptSerializer::ReadSet(Instance** holder, Class* type) {
  return ReadNewContainer(holder, type, &ScriptSerializer::TakeArrayCount,
                          &ScriptSerializer::ReadSetElements);
}

bool ScriptSerializer::ReadNewContainer(Instance** holder, Class* type, CountReader read_count,
                                        ElementReader read_elements) {
  uint32_t count = kNullSerializeCount;
  if (!(this->*read_count)(&count)) return Stop();
  if (count == kNullSerializeCount) {
    *holder = nullptr;
    return true;
  }
  if (!CheckCount(count)) return false;
  // Sets and maps are always read into a new instance.
  *holder = NewInstanceOf(type);
  if (*holder == nullptr) return Stop();
  // If this fails, the holder keeps the new, partly filled instance, and the caller stores or
  // drops it.
  return (this->*read_elements)(*holder, type, count);
}

bool ScriptSerializer::ReadSetElements(Instance* object, Class* type, uint32_t count) {
  ScriptContainerInstance* set = AsContainer(object, ContainerKind::kSet);
  // Sets hold no vectors: such a set was written as nothing.
  if (set == nullptr || set->Form() == ElementForm::kVector) return Stop();
  // Appended as read and put in set order once: inserting each in place shifts the tail every
  // time, which is quadratic for a set stored in another order than its own.
  const auto append = [](auto /*rule*/, auto& items, auto slot) { items.Push(slot); };
  const bool read_all = ReadElements(*this, set, TemplateClass(type, 0), count, append);
  // Runs after a failed read as well, so that the elements which did arrive are left in set order
  // and without duplicates.
  VisitElementRule(set->Form(), [&](auto rule) {
    using Rule = decltype(rule);
    auto& items = set->Elements<typename Rule::Element>();
    if constexpr (requires { ScriptSet::SortAppended(items, &items); }) {
      GenericArray<typename Rule::Element> duplicates;
      // Sorts the elements and hands back the surplus ones: 3, 1, 3 leaves one 1 and one 3 in the
      // set, and the other 3 is released below.
      ScriptSet::SortAppended(items, &duplicates);
      for (auto& duplicate : duplicates) DropDuplicate<Rule>(&duplicate);
    }
  });
  return read_all || Stop();
}

bool ScriptSerializer::ReadMap(Instance** holder, Class* type) {
  return ReadNewContainer(holder, type, &ScriptSerializer::TakeMapCount,
                          &ScriptSerializer::ReadMapPairs);
}

bool ScriptSerializer::ReadMapPairs(Instance* object, Class* type, uint32_t count) {
  ScriptContainerInstance* map = AsContainer(object, ContainerKind::kMap);
  // Only a map has the table that the pairs go into, so another kind of instance ends the read
  // here.
  if (map == nullptr) return Stop();
  const ElementForm key_form = map->Form();
  const ElementForm value_form = map->ValueForm();
  const ScriptHashMapLayout* layout = FindScriptHashMapLayout(key_form, value_form);
  // Maps of other forms were written as nothing at all.
  if (layout == nullptr || value_form == ElementForm::kNone) return true;
  Class* key_type = TemplateClass(type, 0);
  Class* value_type = TemplateClass(type, 1);
  // Object keys of every form hold the instance pointer.
  const bool object_key = key_form != ElementForm::kInt && key_form != ElementForm::kString;
  // Reading object keys as raw pointers leaves them without a count, so until insertion they can
  // be dropped like other unowned objects.
  const ElementForm stored_key_form = object_key ? ElementForm::kRawPointer : key_form;
  for (uint32_t i = 0; i < count; ++i) {
    ElementValue key{};
    ElementValue value{};
    if (!ReadElement(*this, stored_key_form, key_type, &key)) return Stop();
    if (!ReadElement(*this, value_form, value_type, &value)) {
      // The key was read whole but is not in the map yet, so it has to be released here.
      ReleaseRead(stored_key_form, &key);
      return Stop();
    }
    // Enters the key and gives the new slot, whose value part is filled further down. Nothing that
    // can fail comes between the two steps.
    auto* slot = static_cast<char*>(layout->insert_new(&map->Map(), &key));
    if (slot == nullptr) {
      // The key is present already: the first pair stays.
      ReleaseRead(stored_key_form, &key);
      // Neither part found a place. After the pairs (1, 5) and (1, 9) the map holds 5 under the
      // key 1.
      ReleaseRead(value_form, &value);
      continue;
    }
    // A managed key is owned by the map; the read object has no other owner.
    if (key_form == ElementForm::kStrongRef) {
      AddReference(static_cast<WeakPtrBase*>(static_cast<ManagedInstance*>(key.object)));
    }
    // The value's ownership passes to the slot here, so from this point on the map releases it.
    StoreRead(value_form, &value, slot + layout->value_offset);
  }
  return true;
}

// ---- The script class ----

namespace {

// These natives take the raw ScriptArgs, not typed parameters, because the walk needs the Variable
// of the argument beside its cell.
const ClassNative kNatives[] = {
    MethodNative("Read", &SerializerRead),
    MethodNative("Write", &SerializerWrite),
};

}  // namespace

ScriptSerializerClassRegistratorType ScriptSerializerClassRegistrator(
    "Serializer", kNatives, {.link = ClassLinkForm::kPlain});

}  // namespace tsr
