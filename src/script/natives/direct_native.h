#pragma once
// Natives of the plain C signature form are called through an adapter made from their C++
// signature at registration. The caller lays the arguments out as consecutive 8-byte slots (the
// instance, the vector-result address, then the parameters: ints and floats in the low 32 bits,
// everything else as its 8-byte value); the adapter reads each slot as its parameter's type and
// hands the result back as 64 bits. No call sequence depends on the platform's ABI.
//
//   void* entry = DirectNative<&MyFunction>();   // stored in Funct::code
//
// Results: integers extended to 64 bits, bool exactly 0 or 1, a float as its 32 bits in the low
// half, pointers as their address, void as 0.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "script/interpreter/script_thread.h"
#include "script/natives/finite_float.h"

namespace tsr {

// `count` slots were filled; a parameter beyond them (a registration that declares fewer
// arguments than the native takes) reads 0.
using DirectNativeEntry = uint64_t (*)(const uint64_t* slots, uint32_t count);

namespace direct_native_internal {

template <class T>
inline constexpr bool kUnsupported = false;

template <class T>
T FromSlot(uint64_t slot) {
  if constexpr (std::is_same_v<T, bool>) {
    // Script bools are one byte wide, like the ABI's: the bits above it say nothing.
    return static_cast<uint8_t>(slot) != 0;
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(static_cast<uint32_t>(slot));
  } else if constexpr (std::is_same_v<T, FiniteFloat>) {
    return FiniteFloat{std::bit_cast<float>(static_cast<uint32_t>(slot))};
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(slot));
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(slot);
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(slot));
  } else {
    static_assert(kUnsupported<T>, "a direct native takes integers, floats, bools and pointers");
  }
}

// False for a FiniteFloat parameter whose slot holds NaN or an infinity.
template <class T>
bool SlotAccepted([[maybe_unused]] uint64_t slot) {
  if constexpr (std::is_same_v<T, FiniteFloat>) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(slot));
    return value - value == 0.0f;  // NaN and the infinities give NaN
  } else {
    return true;
  }
}

template <class R>
uint64_t ToResult(R value) {
  if constexpr (std::is_same_v<R, bool>) {
    return value ? 1 : 0;
  } else if constexpr (std::is_same_v<R, float>) {
    return std::bit_cast<uint32_t>(value);
  } else if constexpr (std::is_enum_v<R>) {
    return ToResult(static_cast<std::underlying_type_t<R>>(value));
  } else if constexpr (std::is_integral_v<R> && std::is_signed_v<R>) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));
  } else if constexpr (std::is_integral_v<R>) {
    return static_cast<uint64_t>(value);
  } else if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<uintptr_t>(value);
  } else {
    static_assert(kUnsupported<R>, "a direct native returns void, integers, floats or pointers");
  }
}

template <auto Function, class Signature = decltype(Function)>
struct Adapter;

template <auto Function, class R, class... Args>
struct Adapter<Function, R (*)(Args...)> {
  static_assert(sizeof...(Args) <= kMaxDirectArgSlots, "a direct native takes at most 16 slots");

  static uint64_t Call(const uint64_t* slots, uint32_t count) {
    return Unpack(slots, count, std::index_sequence_for<Args...>{});
  }

  template <size_t... I>
  static uint64_t Unpack([[maybe_unused]] const uint64_t* slots, [[maybe_unused]] uint32_t count,
                         std::index_sequence<I...>) {
    if (!(SlotAccepted<Args>(I < count ? slots[I] : 0) && ...)) {
      RaiseNotFinite("a native", "a number argument");
      return 0;
    }
    if constexpr (std::is_void_v<R>) {
      Function(FromSlot<Args>(I < count ? slots[I] : 0)...);
      return 0;
    } else {
      return ToResult<R>(Function(FromSlot<Args>(I < count ? slots[I] : 0)...));
    }
  }
};

template <auto Function, class R, class... Args>
struct Adapter<Function, R (*)(Args...) noexcept> : Adapter<Function, R (*)(Args...)> {};

}  // namespace direct_native_internal

// The entry to store in Funct::code for a native with a plain C signature.
template <auto Function>
void* DirectNative() {
  DirectNativeEntry entry = &direct_native_internal::Adapter<Function>::Call;
  return reinterpret_cast<void*>(entry);
}

}  // namespace tsr
