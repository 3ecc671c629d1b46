#pragma once
// The words every script record carries: the type word (kind in the top four bits, index in the
// owning context's type table below), the type flags, the variable flags and the function flags.
// Compiled code and every native read these bits, so their values are fixed.

#include <cstdint>

namespace tsr {

class ScriptContext;
class VarType;
class Class;
class ManagedClass;
class TemplatedClass;
struct Variable;
struct Funct;
class Instance;
class ManagedInstance;
class WeakPtrTracker;
struct ScriptThread;
struct ScriptFrame;
struct DebugInfo;
struct OperandEntry;
struct CallSiteEntry;
struct PreparedCode;
class SerializeInputAdapter;
class SerializeOutputAdapter;

enum VarTypeKind : uint32_t {
  KIND_INT_LIKE = 1,  // 4 bytes, handled like KIND_INT
  KIND_INT = 2,       // int and bool
  KIND_FLOAT = 3,
  KIND_VECTOR = 4,  // three floats; every vector variable is a static array of 3
  KIND_STRING = 5,  // a script text pointer; string and ResourceName
  KIND_CLASS = 6,   // an instance pointer or a weak tracker; classes and enumerations
  KIND_VOID = 7,
  KIND_QWORD = 8,  // 8 bytes copied whole, never serialized
  KIND_WORD = 9,   // 4 bytes
  KIND_TYPEDEF = 10,
  KIND_TYPENAME = 11,  // a VarType pointer
};

inline constexpr uint32_t kTypeIndexMask = 0x0FFFFFFF;
inline constexpr uint32_t TypeWordKind(uint32_t type_word) {
  return type_word >> 28;
}
inline constexpr uint32_t TypeWordIndex(uint32_t type_word) {
  return type_word & kTypeIndexMask;
}

// VarType::typeFlags.
inline constexpr uint32_t TYPE_NATIVE = 0x01;  // registered natively, not yet declared by script
inline constexpr uint32_t TYPE_TEMPLATED = 0x08;
inline constexpr uint32_t TYPE_MANAGED = 0x10;
inline constexpr uint32_t TYPE_ENUM = 0x20;
inline constexpr uint32_t TYPE_MANAGED_MARK = 0x80;  // set with TYPE_MANAGED on every managed class
inline constexpr uint32_t TYPE_MANAGED_TEMPLATE = 0x100;

// Variable::flags.
inline constexpr uint32_t VAR_READONLY = 0x01;
inline constexpr uint32_t VAR_STATIC = 0x04;  // the Variable itself is the storage
inline constexpr uint32_t VAR_MEMBER = 0x08;
inline constexpr uint32_t VAR_NO_STORAGE = 0x10;
inline constexpr uint32_t VAR_STORAGE_MASK =
    0x1C;  // == VAR_MEMBER: a member stored in the instance
inline constexpr uint32_t VAR_STATIC_ARRAY = 0x40;
inline constexpr uint32_t VAR_STRONG = 0x200;
inline constexpr uint32_t VAR_ARRAY_ARG = 0x800;
inline constexpr uint32_t VAR_REF_A = 0x1000;
inline constexpr uint32_t VAR_REF_B = 0x2000;
inline constexpr uint32_t VAR_NOT_NULL = 0x4000;
inline constexpr uint32_t VAR_UNTRACKED = 0x8000;
// Enumeration constants: VAR_REF_A | VAR_NO_STORAGE | VAR_MEMBER | VAR_STATIC.
inline constexpr uint32_t VAR_ENUM_CONSTANT = 0x101C;

// Funct::functFlags.
inline constexpr uint32_t FUNC_PRIVATE_CTOR = 0x03;  // either bit
inline constexpr uint32_t FUNC_STATIC = 0x04;
inline constexpr uint32_t FUNC_METHOD = 0x08;
inline constexpr uint32_t FUNC_SCRIPT = 0x10;
inline constexpr uint32_t FUNC_NATIVE_DIRECT = 0x20;
inline constexpr uint32_t FUNC_NATIVE = 0x40;
inline constexpr uint32_t FUNC_CREATED_BY_LINK = 0x400;
inline constexpr uint32_t FUNC_LINKED = 0x800;
inline constexpr uint32_t FUNC_BOUND_FIRST_ARG = 0x4000;
inline constexpr uint32_t FUNC_PLAIN_ARGS = 0x100000;    // arguments copied as raw 8-byte values
inline constexpr uint32_t FUNC_CLEAR_LOCALS = 0x400000;  // every local is cleared on leaving

}  // namespace tsr
