// Values as text for debug output and the script Format function. Formatting runs on values that
// may be half-built or stale (an exception in a constructor, a crash text), so instance pointers
// are probed before anything reads through them and every write is bounded.

#include "script/values/value_format.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/process/memory_probe.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/script_thread.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "script/values/value_rules.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// Names start at this offset when the type is printed: "int" and its blank take 4 places and 10
// blanks follow. Longer type names push the name further right.
constexpr uint32_t kTypeColumn = 14;
// Bounds the text of one element, terminator included, so a string value is cut after 1023
// characters.
constexpr uint32_t kElementScratch = 1024;

// A bounded writer: `Room` counts the places left, the terminator's included.
class TextOut {
 public:
  TextOut(char* buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}

  uint32_t Length() const { return length_; }
  // Unsigned, so the length must not pass the capacity. Append keeps to that by itself; callers of
  // Advance have to.
  uint32_t Room() const { return capacity_ - length_; }
  char* Cursor() { return buffer_ + length_; }
  // For text already written at Cursor; the count must be less than Room to leave a place for the
  // terminator.
  void Advance(uint32_t count) { length_ += count; }

  // Appends as much of the text as leaves room for the terminator.
  void Append(const char* text, uint32_t count) {
    // Covers a zero capacity too. With capacity 8 and 5 characters written, Room is 3 and at most
    // 2 more fit.
    if (Room() <= 1) return;
    if (count > Room() - 1) count = Room() - 1;
    std::memcpy(buffer_ + length_, text, count);
    length_ += count;
  }
  void Append(const char* text) { Append(text, static_cast<uint32_t>(std::strlen(text))); }
  void Put(char c) { Append(&c, 1); }

  uint32_t Finish() {
    // The terminator is written only here, so each path that returns text has to end in Finish. A
    // zero capacity writes nothing.
    if (capacity_ > 0) buffer_[length_ < capacity_ ? length_ : capacity_ - 1] = '\0';
    return length_;
  }
  // Drops what was written so far, leaving an empty text instead of a cut prefix.
  uint32_t Empty() {
    length_ = 0;
    return Finish();
  }

 private:
  char* buffer_;
  uint32_t capacity_;
  uint32_t length_ = 0;
};

// Turns the result of snprintf, the length the full text would have had or a negative error, into
// the characters really stored: 20 written with capacity 8 gives 7.
uint32_t Clip(int written, uint32_t capacity) {
  if (written <= 0 || capacity == 0) return 0;
  return static_cast<uint32_t>(written) < capacity ? static_cast<uint32_t>(written) : capacity - 1;
}

uint64_t AsAddress(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A type counts as derived from itself; a null type derives from nothing.
bool IsOrDerivesFrom(const VarType* type, const VarType* base) {
  for (; type != nullptr; type = type->baseType) {
    if (type == base) return true;
  }
  return false;
}

// Where the elements of a value lie and how to read them.
struct ElementSource {
  const char* data = nullptr;  // null: no storage
  uint32_t count = 0;
  uint32_t stride = 0;
  const VarType* type = nullptr;
  uint32_t kind = 0;
  bool weak_objects = false;  // class elements are weak trackers
  bool bracketed = false;     // an array or container object
  bool quote = false;         // texts between single quotes
  const void* address = nullptr;
};

// The object a class-kind cell leads to: a weak cell holds the tracker.
Instance* ObjectOf(const void* cell, bool weak) {
  // The same 8 bytes are an instance or a tracker depending on the weak flag, so a wrong flag
  // would read one as the other.
  void* held = *static_cast<void* const*>(cell);
  if (!weak) return static_cast<Instance*>(held);
  return GetTrackedInstance(static_cast<const WeakPtrTracker*>(held));
}

// Bytes from one element to the next. A vector counts as one element of three floats, unlike in
// GetElementCount, which counts the floats.
uint32_t StrideOf(uint32_t kind, const VarType* type) {
  switch (kind) {
    case KIND_VECTOR:
      return 12;
    case KIND_STRING:
    case KIND_CLASS:
    case KIND_QWORD:
    case KIND_TYPENAME:
      return 8;
    default:
      // A type with 8-byte values but a 4-byte kind must step by 8, or the second element would be
      // read from the middle of the first.
      return type != nullptr && type->valueSize == 8 ? 8 : 4;
  }
}

bool IsWeakVariable(const Variable& variable) {
  return variable.IsTrackedRef() && (variable.flags & VAR_STRONG) == 0;
}

// Describes the contents of an array or set object. Element type, strides and weakness come from
// the declared type and the instance's class, the data from the container itself.
ElementSource ContainerElements(const Variable& variable) {
  ElementSource source;
  source.bracketed = true;
  const auto* type = static_cast<const Class*>(variable.GetType());
  const VarType* element_type = ScriptClass::FindVariableType(type, 0);
  Instance* container = ObjectOf(&variable.value, IsWeakVariable(variable));
  source.address = container;
  // The probe must come before the class, data and count are read through the pointer. On failure
  // the count stays 0, so the value prints as its address and empty braces.
  if (element_type == nullptr || container == nullptr || !IsReadableInstance(container)) {
    return source;
  }
  source.type = element_type;
  source.kind = element_type->GetKind();
  source.stride = StrideOf(source.kind, element_type);
  // An "@" in the container's name holds class elements strongly; otherwise a managed element
  // class is held weakly.
  const Class* container_class = container->GetClass();
  const bool strong = container_class != nullptr && std::strchr(container_class->name, '@');
  source.weak_objects =
      source.kind == KIND_CLASS && !strong && (element_type->typeFlags & TYPE_MANAGED) != 0;
  source.data = static_cast<const char*>(ScriptContainerData(container));
  source.count = ScriptContainerCount(container);
  return source;
}

ElementSource ElementsOf(const Variable& variable) {
  const VarType* type = variable.GetType();
  const uint32_t kind = TypeWordKind(variable.typeWord);
  // Both class tests are needed before the cast to Class. Static arrays are left to the code below
  // even if their elements are containers.
  if (!variable.IsStaticArray() && kind == KIND_CLASS && type != nullptr && type->IsClass()) {
    const auto* type_class = static_cast<const Class*>(type);
    if (type_class->InheritsFromName("array") || type_class->InheritsFromName("set")) {
      return ContainerElements(variable);
    }
  }
  ElementSource source;
  source.type = type;
  source.kind = kind;
  source.stride = StrideOf(kind, type);
  source.weak_objects = kind == KIND_CLASS && IsWeakVariable(variable);
  if (!variable.IsStaticArray()) {
    // Points into the variable itself, so the source must not outlive it.
    source.data = reinterpret_cast<const char*>(&variable.value);
    source.count = 1;
    return source;
  }
  // A static array's value is the pointer to its elements, not the first element.
  source.data = static_cast<const char*>(variable.value.pointer);
  if (kind == KIND_VECTOR && variable.dim2 == 0) {
    source.count = 1;  // a plain vector
    return source;
  }
  source.bracketed = true;
  source.address = source.data;
  source.count = variable.GetElementCount();
  // The count is in floats: an array of 4 vectors has 3 * 4 = 12, which makes 4 elements to print.
  if (kind == KIND_VECTOR) source.count /= 3;
  // Without storage only the kinds that print their absence have elements to show.
  const bool prints_absence =
      kind == KIND_VECTOR || (MainScriptVM && IsOrDerivesFrom(type, MainScriptVM->pointerType));
  // FormatElement would read through null for the remaining kinds, so they get no elements at all.
  if (source.data == nullptr && !prints_absence) source.count = 0;
  return source;
}

// Writes one element and returns the characters stored. Only pointer types and vectors cope with a
// source without data; the caller must not ask for elements of other kinds then.
uint32_t FormatElement(const ElementSource& source, uint32_t index, char* out, uint32_t capacity) {
  const char* element =
      source.data != nullptr ? source.data + uint64_t{index} * source.stride : nullptr;
  const VarType* pointer_type = MainScriptVM ? MainScriptVM->pointerType : nullptr;
  switch (source.kind) {
    case KIND_INT:
      // Pointer types share the integer kind but hold 8 bytes, so they are told apart by descent
      // and printed as 16 hex digits.
      if (pointer_type != nullptr && IsOrDerivesFrom(source.type, pointer_type)) {
        if (element == nullptr) return Clip(std::snprintf(out, capacity, "NULL"), capacity);
        uint64_t bits;
        // Copied out byte by byte, so the element's address needs no particular alignment.
        std::memcpy(&bits, element, sizeof(bits));
        return Clip(std::snprintf(out, capacity, "0x%016" PRIX64, bits), capacity);
      } else {
        int32_t value;
        std::memcpy(&value, element, sizeof(value));
        return Clip(std::snprintf(out, capacity, "%d", value), capacity);
      }
    case KIND_FLOAT: {
      float value;
      std::memcpy(&value, element, sizeof(value));
      return Clip(std::snprintf(out, capacity, "%g", static_cast<double>(value)), capacity);
    }
    case KIND_VECTOR: {
      if (element == nullptr) return Clip(std::snprintf(out, capacity, "null"), capacity);
      float v[3];
      std::memcpy(v, element, sizeof(v));
      // Prints six decimals for each part, as in <1.000000,0.500000,0.000000>.
      return Clip(std::snprintf(out, capacity, "<%f,%f,%f>", static_cast<double>(v[0]),
                                static_cast<double>(v[1]), static_cast<double>(v[2])),
                  capacity);
    }
    case KIND_STRING: {
      const char* text = *reinterpret_cast<const char* const*>(element);
      // A half-built value may still hold null, which prints as an empty text.
      if (text == nullptr) text = "";
      if (source.quote) return Clip(std::snprintf(out, capacity, "'%s'", text), capacity);
      return Clip(std::snprintf(out, capacity, "%s", text), capacity);
    }
    case KIND_CLASS:
      // Resolves a weak element first; a tracker that leads to no instance prints as NULL.
      return FormatInstancePointer(out, capacity, ObjectOf(element, source.weak_objects));
    case KIND_TYPENAME: {
      const auto* type = *reinterpret_cast<const VarType* const*>(element);
      return Clip(std::snprintf(out, capacity, "%s", type != nullptr ? type->name : "NULL"),
                  capacity);
    }
    default:
      return Clip(std::snprintf(out, capacity, "unknown"), capacity);
  }
}

// Spaces up to the type column; false when the room is short.
bool PadToTypeColumn(TextOut& out) {
  if (out.Length() >= kTypeColumn) return true;
  // The room must also hold the terminator: at length 4, 10 blanks are missing and 11 places are
  // needed.
  if (out.Room() <= kTypeColumn - out.Length()) return false;
  while (out.Length() < kTypeColumn) out.Put(' ');
  return true;
}

}  // namespace

// Writes an optional prefix, then the elements separated by commas, with address and braces around
// a whole array or container. A negative index means the whole variable, otherwise only that
// element is shown. The result is the length without the terminator.
uint32_t FormatVariableValue(const Variable* variable, char* buffer, uint32_t capacity,
                             bool with_type, bool with_name, bool quote_strings, int32_t index) {
  TextOut out(buffer, capacity);
  // A null variable gives an empty text, not an error mark.
  if (variable == nullptr) return out.Finish();
  char scratch[kElementScratch];

  // The prefix: type and name of the whole variable, or the element's index.
  if (index < 0) {
    if (with_type) {
      const VarType* type = variable->GetType();
      const char* type_name = type != nullptr ? type->name : "unknown";
      const auto length = static_cast<uint32_t>(std::strlen(type_name));
      // The name, one blank and the terminator have to fit, or nothing is printed.
      if (capacity < length + 2) return out.Empty();
      out.Append(type_name, length);
      out.Put(' ');
      // Names line up in the column after the type.
      if (!PadToTypeColumn(out)) return out.Finish();
    }
    const char* name = variable->name;
    // Names that begin with '@' or '#' are left out along with the equals sign, so only the value
    // follows.
    if (with_name && name != nullptr && name[0] != '\0' && name[0] != '@' && name[0] != '#') {
      const auto length = static_cast<uint32_t>(std::strlen(name));
      // Five places are " = ", at least one character of the value and the terminator. If they are
      // missing, the text ends after the type.
      if (out.Room() < length + 5) return out.Finish();
      out.Append(name, length);
      out.Append(" = ");
    }
  } else {
    const int length = std::snprintf(scratch, sizeof(scratch), "[%d] ", index);
    // Unlike a name that doesn't fit, an index that doesn't fit empties the whole text.
    if (out.Room() < static_cast<uint32_t>(length) + 5) return out.Empty();
    out.Append(scratch, static_cast<uint32_t>(length));
    out.Append(" = ");
    if (with_type && !PadToTypeColumn(out)) return out.Finish();
  }

  ElementSource source = ElementsOf(*variable);
  source.quote = quote_strings;
  // A single element is shown without the array's address and braces.
  const bool bracketed = source.bracketed && index < 0;
  if (bracketed) {
    std::snprintf(scratch, sizeof(scratch), "0x%016" PRIX64 " {", AsAddress(source.address));
    out.Append(scratch);
  }
  uint32_t first = 0;
  uint32_t end = source.count;
  if (index >= 0) {
    first = static_cast<uint32_t>(index);
    // An index at or past the count gives an empty range, so only the prefix is printed.
    end = first < source.count ? first + 1 : first;
  }
  for (uint32_t i = first; i < end; ++i) {
    if (i != first) out.Put(',');
    // Formatted into the scratch buffer first, so that Append can cut it to the room left. Once
    // the buffer is full, further elements add nothing.
    const uint32_t length = FormatElement(source, i, scratch, sizeof(scratch));
    out.Append(scratch, length);
  }
  // A list that fills the buffer ends without its closing brace.
  if (bracketed && out.Room() >= 3) out.Put('}');
  return out.Finish();
}

uint32_t FormatInstancePointer(char* buffer, uint32_t capacity, const Instance* instance) {
  if (capacity == 0) return 0;
  if (instance == nullptr) return Clip(std::snprintf(buffer, capacity, "NULL"), capacity);
  if (!IsReadableInstance(instance)) {
    return Clip(std::snprintf(buffer, capacity, "INVALID"), capacity);
  }
  // The class is used without a null test because the probe has already turned away class pointers
  // up to 0xFFFF. The returned length may exceed the capacity, hence the clip.
  return Clip(instance->GetClass()->FormatInstance(instance, buffer, capacity), capacity);
}

// Tests in steps, each needed before the next read: the pointer's alignment and range, its
// two-pointer header, the class it names, and finally whether that class's sizes are plausible.
// Passing means the memory looks like an instance, not that the object is still alive.
bool IsReadableInstance(const void* pointer) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
  // Also turns away null, which is below the limit.
  if (address % 4 != 0 || address < 0x10000) return false;
  // The header: the table of virtual operations, then the class.
  const void* header[2];
  // The header is copied through the checked read, so a stale address gives false instead of a
  // fault.
  if (!platform::ReadMemoryChecked(header, pointer, sizeof(header))) return false;
  const uintptr_t class_address = reinterpret_cast<uintptr_t>(header[1]);
  if (class_address % 4 != 0 || class_address <= 0xFFFF) return false;
  // The whole class must be readable before its size fields are used.
  if (!platform::IsReadableMemory(header[1], sizeof(Class))) return false;
  const auto* type = static_cast<const Class*>(header[1]);
  // Added in 64 bits so that garbage sizes can't wrap around into range. Sizes of 24 and 40 make
  // 64 and pass; 0x100000 or more fails.
  const int64_t size = int64_t{type->nativeSize} + type->scriptSize;
  return size >= 0 && size % 4 == 0 && size < 0x100000;
}

// Makes a shallow copy for reading: no reference is counted and no text duplicated, so the copy
// must not be cleared or released, nor used after the cell's value is gone.
void CopyValueWithType(Variable* destination, const Variable* variable, const void* cell) {
  std::memset(static_cast<void*>(destination), 0, sizeof(Variable));
  destination->name = variable->name;
  destination->typeWord = variable->typeWord;
  destination->flags = variable->flags;
  destination->context = variable->context;
  destination->dim1 = variable->dim1;
  destination->dim2 = variable->dim2;
  // The declaration is complete and the value stays zero.
  if (cell == nullptr) return;
  // A static array's cell holds just the pointer to its elements, which the copy then shares.
  uint32_t bytes = 8;
  if (!variable->IsStaticArray()) {
    const VarType* type = variable->GetType();
    bytes = type != nullptr ? type->valueSize : 0;
    // The union holds 8 bytes, so a larger value size must not overrun it. An unresolved type
    // copies nothing.
    if (bytes > sizeof(ScriptValue)) bytes = sizeof(ScriptValue);
  }
  std::memcpy(&destination->value, cell, bytes);
}

namespace {

// Names the script function that called Format: its class (from the frame's instance) and name.
void WarnMissingArgument(uint32_t digit) {
  const ScriptContext* vm = CurrentScriptVM;
  const ScriptThread* thread = vm != nullptr ? vm->currentThread : nullptr;
  const ScriptFrame* frame =
      thread != nullptr && thread->frameCount > 0 ? &thread->frames[thread->frameCount] : nullptr;
  // Outside a script frame the warning names Format itself.
  const char* function_name =
      frame != nullptr && frame->function != nullptr ? frame->function->name : "Format";
  const Class* type =
      frame != nullptr && frame->instance != nullptr ? frame->instance->GetClass() : nullptr;
  if (type != nullptr) {
    LogPrintf(WARNING, SCRIPT, "%s.%s: Missing Format argument '%d'", type->name, function_name,
              static_cast<int>(digit));
  } else {
    LogPrintf(WARNING, SCRIPT, "%s: Missing Format argument '%d'", function_name,
              static_cast<int>(digit));
  }
}

}  // namespace

// Expands %0 to %9 from the call's arguments. Argument 0 is the format text, so "%1 of %2" with 3
// and 7 gives "3 of 7". Only one digit is read: "%10" is argument 1 followed by '0'.
uint32_t FormatScriptString(const ScriptArgs* args, uint32_t arg_count, char* buffer,
                            uint32_t capacity) {
  TextOut out(buffer, capacity);
  const char* text = arg_count > 0 && args->values[0] != nullptr
                         ? *static_cast<const char* const*>(args->values[0])
                         : nullptr;
  if (text == nullptr) return out.Finish();
  // Two places are one character and the terminator; the rest of the format is dropped when they
  // run out.
  for (const char* c = text; *c != '\0' && out.Room() >= 2; ++c) {
    if (*c != '%') {
      out.Put(*c);
      continue;
    }
    const char next = *++c;
    // A lone '%' at the end prints nothing. Without this stop, the loop's increment would step
    // past the terminator.
    if (next == '\0') break;
    // Any other character stands for itself: "%%" prints '%' and "%d" prints 'd'.
    if (next < '0' || next > '9') {
      out.Put(next);
      continue;
    }
    const uint32_t digit = static_cast<uint32_t>(next - '0');
    // A digit past the call's arguments has no cell to read: it is a missing argument.
    const Variable* param = digit < arg_count ? args->params[digit] : nullptr;
    const void* cell = digit < arg_count ? args->values[digit] : nullptr;
    Variable copy;
    if (param != nullptr) CopyValueWithType(&copy, param, cell);
    // The parameter test must come first, since the copy is filled only when there is one.
    if (param == nullptr || cell == nullptr || TypeWordKind(copy.typeWord) == KIND_VOID) {
      WarnMissingArgument(digit);
      // A missing argument adds nothing to the text, and formatting goes on after it.
      continue;
    }
    // Writes straight into the rest of the buffer. The returned length is less than the room
    // passed in, so Advance keeps a place for the terminator.
    out.Advance(FormatVariableValue(&copy, out.Cursor(), out.Room(), false, false, false, -1));
  }
  return out.Finish();
}

}  // namespace tsr
