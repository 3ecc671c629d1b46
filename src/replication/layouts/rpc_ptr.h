#pragma once
// RpcPtr: a native RPC target, a member function of the target class with the signed
// adjustment added to the target pointer before the call (the part of the item the class is).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "replication/layouts/layout_records.h"

namespace tsr::il {

template <class Target, class... Args>
class RpcPtr final : public RpcPtrBase {
 public:
  using Method = void (Target::*)(Args...);

  explicit RpcPtr(Method method, int32_t adjustment = 0)
      : method_(method), adjustment_(adjustment) {}

  void Invoke(void* target, void* const* arguments) override {
    auto* self = reinterpret_cast<Target*>(static_cast<char*>(target) + adjustment_);
    Call(self, arguments, std::index_sequence_for<Args...>{});
  }

 private:
  template <class Arg>
  static std::decay_t<Arg> ArgumentAt(void* value) {
    // A bool travels as one byte.
    if constexpr (std::is_same_v<std::decay_t<Arg>, bool>) {
      return *static_cast<const uint8_t*>(value) != 0;
    } else {
      return *static_cast<const std::decay_t<Arg>*>(value);
    }
  }
  template <size_t... I>
  void Call(Target* self, void* const* arguments, std::index_sequence<I...>) {
    (self->*method_)(ArgumentAt<Args>(arguments[I])...);
  }

  Method method_;
  int32_t adjustment_;
};

}  // namespace tsr::il
