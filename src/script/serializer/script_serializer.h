#pragma once
// The script class "Serializer": walks a script value (scalars, texts, static arrays, instances
// with their members, and the containers "array", "set" and "map") into primitive values and
// back. Where the primitives go, and whether reading or writing is allowed now, is decided by
// a derived native serializer; "Serializer" itself is abstract.
//
// Reading stops at the first structural mismatch (member or static-array count, a count larger
// than the data left) or short read: everything after it would be read from a wrong position.
// Writing fails on an object met again on its own write path (a cycle), and both directions
// refuse objects nested deeper than kMaxSerializeDepth.

#include <cstdint>
#include <string>
#include <vector>

#include "script/instances/instance.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"
#include "system/io/buffered_file.h"

namespace tsr {

struct ScriptArgs;
struct Variable;
class Funct;

// Objects nested inside objects (containers included) that one value may hold; a write refuses
// a non-null object deeper than this. Reading allows the one level more that a null object or an
// empty container ending the deepest object takes.
inline constexpr uint32_t kMaxSerializeDepth = 64;
// A member count, or an array, set or map count, standing for null.
inline constexpr uint32_t kNullSerializeCount = 0xFFFFFFFF;

class ScriptSerializer : public ManagedScriptInstance {
 public:
  explicit ScriptSerializer(Class* type) : ManagedScriptInstance(type) {}

  // Bodies of the natives "Read" and "Write".
  virtual void Read(ScriptArgs* args, Funct* funct);
  virtual void Write(ScriptArgs* args, Funct* funct);

  // One whole value: the walk, with its stop state reset. What "Read" and "Write" call.
  bool ReadRoot(void* cell, const Variable* variable);
  bool WriteRoot(void* cell, const Variable* variable);

  virtual bool ReadValue(void* cell, const Variable* variable);
  virtual bool WriteValue(void* cell, const Variable* variable);
  virtual bool WriteArray(Instance* object, Class* type);
  virtual bool WriteSet(Instance* object, Class* type);
  virtual bool WriteMap(Instance* object, Class* type);
  virtual bool WriteStaticArray(void* cell, const Variable* variable);
  virtual bool WriteObject(Instance* object, Class* type);
  virtual bool ReadArray(Instance** holder, Class* type);
  virtual bool ReadSet(Instance** holder, Class* type);
  virtual bool ReadMap(Instance** holder, Class* type);
  virtual bool ReadStaticArray(void* cell, const Variable* variable);
  virtual bool ReadObject(Instance** holder, Class* type);
  virtual bool ReadString(void* cell, const Variable* variable);

  // Primitives and hooks of the derived serializer. A text is read whole, of any length.
  virtual bool ReadText(std::string* text) = 0;
  virtual void BeginValue() {}
  virtual void EndValue() {}
  virtual bool CanRead() = 0;
  virtual bool CanWrite() = 0;
  virtual bool ReadInt(int32_t* value) = 0;
  virtual bool ReadFloat(float* value) = 0;
  virtual bool ReadVector(float* xyz) = 0;
  virtual bool ReadArrayCount(uint32_t* count) = 0;
  virtual bool ReadMapCount(uint32_t* count) = 0;
  virtual bool ReadMemberCount(uint32_t* count) = 0;
  virtual bool WriteInt(int32_t value) = 0;
  virtual bool WriteFloat(float value) = 0;
  virtual bool WriteVector(const float* xyz) = 0;
  virtual bool WriteText(const char* text) = 0;
  virtual bool WriteArrayCount(uint32_t count) = 0;
  virtual bool WriteMapCount(uint32_t count) = 0;
  virtual bool WriteMemberCount(uint32_t count) = 0;
  virtual bool CheckWriteType(const VarType* /*type*/) { return true; }
  virtual bool CheckReadType(const VarType* /*type*/) { return true; }

  // The primitives as the walk reads and writes them: straight from the byte form's buffer while
  // a walk has one, through the operations above otherwise.
  bool TakeWord(uint32_t* word) { return bytes_->Read(word, sizeof(*word)); }
  bool TakeInt(int32_t* value) { return bytes_ ? bytes_->Read(value, 4) : ReadInt(value); }
  bool TakeFloat(float* value) { return bytes_ ? bytes_->Read(value, 4) : ReadFloat(value); }
  bool TakeVector(float* xyz) { return bytes_ ? bytes_->Read(xyz, 12) : ReadVector(xyz); }
  bool TakeArrayCount(uint32_t* count) { return bytes_ ? TakeWord(count) : ReadArrayCount(count); }
  bool TakeMapCount(uint32_t* count) { return bytes_ ? TakeWord(count) : ReadMapCount(count); }
  bool TakeMemberCount(uint32_t* count) {
    return bytes_ ? TakeWord(count) : ReadMemberCount(count);
  }
  bool PutWord(uint32_t word) { return bytes_->Write(&word, sizeof(word)); }
  bool PutInt(int32_t value) { return bytes_ ? bytes_->Write(&value, 4) : WriteInt(value); }
  bool PutFloat(float value) { return bytes_ ? bytes_->Write(&value, 4) : WriteFloat(value); }
  bool PutVector(const float* xyz) { return bytes_ ? bytes_->Write(xyz, 12) : WriteVector(xyz); }
  bool PutText(const char* text);
  bool PutArrayCount(uint32_t count) { return bytes_ ? PutWord(count) : WriteArrayCount(count); }
  bool PutMapCount(uint32_t count) { return bytes_ ? PutWord(count) : WriteMapCount(count); }
  bool PutMemberCount(uint32_t count) { return bytes_ ? PutWord(count) : WriteMemberCount(count); }
  void OpenValue() {
    if (bytes_ == nullptr) BeginValue();
  }
  void CloseValue() {
    if (bytes_ == nullptr) EndValue();
  }
  // A text read from the byte form straight into a string cell; false when it cannot be read.
  bool TakeTextInto(void* cell);
  // A text read as ReadText reads it.
  bool TakeText(std::string* text);
  // The byte form's buffer of the walk under way, or null.
  BufferedFile* WalkBytes() const { return bytes_; }

  // Bytes the source still holds; bounds the counts read from it. Unknown: the largest value.
  virtual uint64_t BytesLeft() { return UINT64_MAX; }
  // After each whole value written: where the primitives are buffered, they reach the target
  // here. False when they did not all arrive.
  virtual bool FinishWrite() { return true; }

 protected:
  // The buffer of a serializer whose primitives are the file form's little-endian bytes (words,
  // 12-byte vectors, texts as a length and their bytes), with no value hooks, every type
  // accepted, each value read on its own stopping at the end of the bytes, and the walk's own
  // operations left as they are; null for any other. Asked once per "Read" or "Write": the walk
  // then takes its primitives from the buffer without a call each, and runs of numbers in one
  // copy.
  virtual BufferedFile* ByteForm() { return nullptr; }

  // Set by the first structural mismatch or failed primitive read of a "Read": the rest of the
  // value is not read.
  bool stopped_ = false;

 private:
  struct DepthGuard;
  enum class ObjectForm : uint8_t { kObject, kArray, kSet, kMap };
  // Whether the class is an array, set or map class; remembered for the rest of the walk.
  ObjectForm FormOf(Class* type);

  // One member's value, as the serializer's ReadValue reads it.
  bool ReadMember(void* cell, const Variable* member);

  bool Stop();
  // A count read from the source: false (and stopped) when it cannot be right, given that every
  // element takes at least 4 bytes.
  bool CheckCount(uint32_t count);
  // Reads an object into a cell of the variable: the object the cell holds is filled in place
  // (a null one is made), then stored back by the variable's reference rule.
  bool ReadObjectInto(void* cell, const Variable* variable, Class* type);
  bool ReadMemberValues(Instance* object, Class* type);
  bool ReadArrayElements(Instance* array, Class* type, uint32_t count);
  bool ReadSetElements(Instance* set, Class* type, uint32_t count);
  bool ReadMapPairs(Instance* map, Class* type, uint32_t count);
  // A set or map: its count (null gives a null holder), then its elements into a new instance.
  using CountReader = bool (ScriptSerializer::*)(uint32_t* count);
  using ElementReader = bool (ScriptSerializer::*)(Instance* object, Class* type, uint32_t count);
  bool ReadNewContainer(Instance** holder, Class* type, CountReader read_count,
                        ElementReader read_elements);
  bool WriteElement(uint32_t form, const void* slot, Class* element_type);
  // The elements of an array or set of the form; numbers of the byte form as one run.
  bool WriteElements(Instance* container, uint32_t form, Class* element_type);
  // WriteObject and ReadObject as the walk recurses into them: the byte form's walk is this
  // class's own.
  bool WalkWriteObject(Instance* object, Class* type) {
    return bytes_ != nullptr ? ScriptSerializer::WriteObject(object, type)
                             : WriteObject(object, type);
  }
  bool WalkReadObject(Instance** holder, Class* type) {
    return bytes_ != nullptr ? ScriptSerializer::ReadObject(holder, type)
                             : ReadObject(holder, type);
  }

  uint32_t depth_ = 0;
  const Class* non_serialized_ = nullptr;
  BufferedFile* bytes_ = nullptr;
  // The forms of the object classes met in this walk (a class keeps its names and bases).
  struct KnownForm {
    const Class* type;
    ObjectForm form;
  };
  KnownForm known_forms_[8] = {};
  uint32_t next_known_form_ = 0;
  // Objects being written, outermost first.
  std::vector<const Instance*> write_path_;
};

// "Serializer" is abstract: its instances get no native serializer.
using ScriptSerializerClass = NativeScriptClass<ManagedScriptInstance, "ScriptSerializer">;

// The serializer behind an instance, or null for one without a native serializer.
ScriptSerializer* AsScriptSerializer(Instance* instance);

using ScriptSerializerClassRegistratorType = NativeClassRegistrator<ScriptSerializerClass>;

extern ScriptSerializerClassRegistratorType ScriptSerializerClassRegistrator;

}  // namespace tsr
