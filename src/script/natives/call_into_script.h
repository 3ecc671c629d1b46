#pragma once
// Native code calling script methods with native arguments. Each C++ argument becomes a typed
// NativeArg; PackArguments writes it into the method's parameter variable by the parameter's
// kind, and the result comes back in a holder that releases the object the result refers to.
//
//   static int32_t on_hit = type->FindFunctionIndex("OnHit");  // cache the index once
//   ScriptResult result;
//   CallScriptMethod(instance, &result, on_hit, damage, "head", hit_position, attacker);
//   if (result) use(result->value.i);
//
// Native types and the parameter kinds they fill: integers up to 32 bits and bool (int, bool,
// enumerations), float and double (float; an integer is converted, and a float for an int
// parameter too), const char* and std::string (string; null is the empty text), Vector3
// (vector), Instance pointers and nullptr (objects, by the parameter's strong, weak or plain
// rule), 64-bit integers and VarType pointers (8-byte values and typenames). An array parameter
// or a reference static array takes a ScriptStorageRef to the caller's storage, which the
// script then reads and writes in place. An argument that fits none of these leaves its
// parameter as it was.

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/script_thread.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "script/values/value_rules.h"
#include "system/math/math_types.h"

namespace tsr {

// The record Instance::CallMethod takes: bit 0 of `flags` runs the call on a script thread of
// its own (a started thread carrying `userTag`), otherwise it runs on the current one.
using CallOptions = ThreadStartOptions;
inline constexpr uint8_t kCallOnNewThread = 1;

// The caller's storage for an array parameter ({element pointer, 16-bit count}) or for a
// reference static array (its elements).
struct ScriptStorageRef {
  void* storage;
};

enum class NativeArgKind : uint8_t {
  kInt,
  kFloat,
  kText,
  kVector,
  kInstance,
  kStorage,
  kQword,
  kType,
};

struct NativeArg {
  NativeArgKind kind;
  union {
    int32_t i;
    double f;
    const char* text;
    const float* floats;
    Instance* instance;
    void* storage;
    uint64_t bits;
    const VarType* type;
  };
};

// At most this many native arguments go into one call (one redirect each at most).
inline constexpr uint32_t kMaxNativeArgs = 32;

struct NativeArgList {
  NativeArgList() = default;
  template <size_t N>
  NativeArgList(const std::array<NativeArg, N>& args)  // NOLINT: lists are made from arrays
      : items(args.data()), count(static_cast<uint32_t>(N)) {
    static_assert(N <= kMaxNativeArgs, "too many native arguments for one script call");
  }

  const NativeArg* items = nullptr;
  uint32_t count = 0;
};

template <typename T>
inline constexpr bool kNoScriptForm = false;

template <typename T>
NativeArg ToNativeArg(const T& value) {
  using U = std::decay_t<T>;
  NativeArg arg{};
  if constexpr (std::is_same_v<U, bool>) {
    arg.kind = NativeArgKind::kInt;
    arg.i = value ? 1 : 0;
  } else if constexpr (std::is_enum_v<U> && sizeof(U) <= 4) {
    arg.kind = NativeArgKind::kInt;
    arg.i = static_cast<int32_t>(value);
  } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
    arg.kind = NativeArgKind::kInt;
    arg.i = static_cast<int32_t>(value);
  } else if constexpr (std::is_integral_v<U>) {
    arg.kind = NativeArgKind::kQword;
    arg.bits = static_cast<uint64_t>(value);
  } else if constexpr (std::is_floating_point_v<U>) {
    arg.kind = NativeArgKind::kFloat;
    arg.f = static_cast<double>(value);
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    arg.kind = NativeArgKind::kText;
    arg.text = value;
  } else if constexpr (std::is_same_v<U, std::string>) {
    arg.kind = NativeArgKind::kText;
    arg.text = value.c_str();
  } else if constexpr (std::is_same_v<U, Vector3>) {
    arg.kind = NativeArgKind::kVector;
    arg.floats = &value.x;
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
    arg.kind = NativeArgKind::kInstance;
    arg.instance = nullptr;
  } else if constexpr (std::is_pointer_v<U> &&
                       std::is_base_of_v<Instance, std::remove_cv_t<std::remove_pointer_t<U>>>) {
    arg.kind = NativeArgKind::kInstance;
    arg.instance = const_cast<std::remove_cv_t<std::remove_pointer_t<U>>*>(value);
  } else if constexpr (std::is_pointer_v<U> &&
                       std::is_base_of_v<VarType, std::remove_cv_t<std::remove_pointer_t<U>>>) {
    arg.kind = NativeArgKind::kType;
    arg.type = value;
  } else if constexpr (std::is_same_v<U, ScriptStorageRef>) {
    arg.kind = NativeArgKind::kStorage;
    arg.storage = value.storage;
  } else {
    static_assert(kNoScriptForm<U>, "this native type has no script argument form");
  }
  return arg;
}

// The arguments of one call; texts and vectors are referred to, so the array lives no longer
// than the values it was made from (a call's full expression does).
template <typename... Args>
std::array<NativeArg, sizeof...(Args)> MakeNativeArgs(const Args&... args) {
  return {ToNativeArg(args)...};
}

// Parameters whose storage PackArguments pointed at the caller's. Restore (or leaving the scope)
// points each back at its own storage and element count.
class ParamRedirects {
 public:
  ParamRedirects() = default;
  ~ParamRedirects() { Restore(); }
  ParamRedirects(const ParamRedirects&) = delete;
  ParamRedirects& operator=(const ParamRedirects&) = delete;

  // False when full: the parameter must then not be redirected.
  bool Save(Variable* param);
  void Restore();

 private:
  struct Saved {
    Variable* param;
    ScriptValue value;
    uint16_t dim1;
    uint16_t dim2;
  };
  Saved saved_[kMaxNativeArgs];
  uint32_t count_ = 0;
};

// Holds the result variable of a call; letting it go releases the object the result refers to.
class ScriptResult {
 public:
  ScriptResult() = default;
  explicit ScriptResult(Variable* result) : result_(result) {}
  ~ScriptResult() { ClearObjectResult(result_); }
  ScriptResult(ScriptResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  ScriptResult& operator=(ScriptResult&& other) noexcept {
    if (this != &other) {
      Reset(other.result_);
      other.result_ = nullptr;
    }
    return *this;
  }
  ScriptResult(const ScriptResult&) = delete;
  ScriptResult& operator=(const ScriptResult&) = delete;

  // Releases what the held result refers to, unless it is the new one.
  void Reset(Variable* result = nullptr) {
    if (result_ != result) ClearObjectResult(result_);
    result_ = result;
  }
  Variable* Get() const { return result_; }
  Variable* operator->() const { return result_; }
  explicit operator bool() const { return result_ != nullptr; }

 private:
  Variable* result_ = nullptr;
};

template <typename... Args>
void Instance::CallMethod(ScriptResult* out, uint32_t method_index, const CallOptions& options,
                          const Args&... args) {
  const auto packed = MakeNativeArgs(args...);
  CallMethodWithArgs(out, method_index, options, NativeArgList(packed));
}

// A new instance whose constructors, when run, get the native arguments.
template <typename First, typename... Rest>
Instance* CreateInstance(ScriptContext* context, Class* type, bool run_constructors,
                         void* native_arg, const First& first, const Rest&... rest) {
  Instance* instance = CreateInstance(context, type, false, native_arg);
  if (run_constructors) {
    const auto packed = MakeNativeArgs(first, rest...);
    ScriptContext* vm = context != nullptr ? context->root : type->context->root;
    vm->CallConstructorsWithArgs(type, instance, NativeArgList(packed));
  }
  return instance;
}

// Calls method `method_index` of the instance's class on the current script thread.
template <typename... Args>
void CallScriptMethod(Instance* instance, ScriptResult* out, uint32_t method_index,
                      const Args&... args) {
  instance->CallMethod(out, method_index, CallOptions{}, args...);
}

}  // namespace tsr
