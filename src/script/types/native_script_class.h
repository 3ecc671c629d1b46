#pragma once
// NativeScriptClass: the class object of a script class whose instances carry one C++ native
// part. The VM builds that part in each new instance, natives recognise it by the instance type
// name, and a class a script derives from it is again such a class with the same native part, so
// the derived instances keep it:
//
//   using RandomGeneratorClass = NativeScriptClass<RandomGenerator, "RandomGenerator">;
//
// The native part is built from the construction record when Native has a constructor taking
// it (`explicit Native(const NativeConstruct& record)`), else from the class alone. A native part
// that is a typed item answers its class chain as the native type keys. Native = Instance makes
// a plain (unmanaged) class whose instances have no native part of their own. A class with
// operations of its own names itself as Self, so that the classes made from it are of its type:
//
//   class ColorClass final : public NativeScriptClass<Color, "Color", ColorClass> { ... };

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "script/instances/instance.h"
#include "script/types/script_class.h"

namespace tsr {

// The instance type name of a native script class, as a template argument; empty keeps the name
// of the base class object ("Instance").
template <size_t N>
struct InstanceTypeName {
  constexpr InstanceTypeName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr bool empty() const { return text[0] == '\0'; }
  char text[N];
};

// A new class object, or null when memory runs out. Some class objects bring an allocator of
// their own that throws, so the failure is caught rather than asked for with std::nothrow.
template <class ClassType>
Class* NewClassObject(ScriptContext* context, const char* class_name, uint32_t native_size,
                      Class* base) {
  try {
    return new ClassType(context, class_name, native_size, base);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// What a class made from a native class does with the flags it is made with.
enum class DerivedFlags {
  kIgnored,
  kKept,
};

template <class Native, InstanceTypeName kTypeName = "", class Self = void,
          DerivedFlags kDerivedFlags = DerivedFlags::kIgnored>
class NativeScriptClass
    : public std::conditional_t<std::is_base_of_v<ManagedInstance, Native>, ManagedClass, Class> {
  using Base = std::conditional_t<std::is_base_of_v<ManagedInstance, Native>, ManagedClass, Class>;
  using Made = std::conditional_t<std::is_void_v<Self>, NativeScriptClass, Self>;

 public:
  // The native size the class registrator gives the class.
  static constexpr uint32_t kNativeSize = sizeof(Native);

  using Base::Base;

  Instance* ConstructNative(const NativeConstruct& record) override {
    if constexpr (std::is_constructible_v<Native, const NativeConstruct&>) {
      return ::new (record.memory) Native(record);
    } else {
      return ::new (record.memory) Native(record.type);
    }
  }

  const char* GetInstanceTypeName() const override {
    if constexpr (kTypeName.empty()) {
      return Base::GetInstanceTypeName();
    } else {
      return kTypeName.text;
    }
  }

  uint32_t GetNativeTypeKeys(uint32_t* keys) const override {
    if constexpr (requires { Native::kClassHashes; }) {
      for (size_t i = 0; i < Native::kClassHashes.size(); ++i) {
        keys[i] = static_cast<uint32_t>(Native::kClassHashes[i]);
      }
      return static_cast<uint32_t>(Native::kClassHashes.size());
    } else {
      return Base::GetNativeTypeKeys(keys);
    }
  }

  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override {
    return MakeDerived<Made>(owner, class_name, flags);
  }

 protected:
  // A class of type Derived on this one, with the same native part; null when memory runs out.
  template <class Derived>
  Class* MakeDerived(ScriptContext* owner, const char* class_name, uint32_t flags) {
    Class* made = NewClassObject<Derived>(owner, class_name, this->nativeSize, this);
    if (made != nullptr && kDerivedFlags == DerivedFlags::kKept) made->typeFlags |= flags;
    return made;
  }
};

}  // namespace tsr
