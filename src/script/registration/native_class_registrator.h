#pragma once
// NativeClassRegistrator: the class registrator of a NativeScriptClass. It makes the class object
// with the native part's size on the base its placement gives (the root class of the class's
// kind unless another registrator's class is named), and binds the natives of its table:
//
//   using RandomGeneratorClass = NativeScriptClass<RandomGenerator, "RandomGenerator">;
//   using RandomGeneratorClassRegistratorType = NativeClassRegistrator<RandomGeneratorClass>;
//
//   const ClassNative kNatives[] = {StaticNative("SetSeed", SetSeed), ...};
//   RandomGeneratorClassRegistratorType RandomGeneratorClassRegistrator("RandomGenerator",
//                                                                       kNatives);
//   DebugTextScreenSpaceClassRegistratorType DebugTextScreenSpaceClassRegistrator(
//       "DebugTextScreenSpace", kScreenNatives, {.base = &DebugTextClassRegistrator});

#include <span>
#include <type_traits>

#include "script/registration/class_registrator.h"
#include "script/types/native_script_class.h"
#include "script/types/script_class.h"

namespace tsr {

template <class ScriptClass>
class NativeClassRegistrator : public ClassRegistrator {
 public:
  explicit NativeClassRegistrator(const char* class_name, std::span<const ClassNative> natives = {},
                                  const ClassPlacement& placement = {})
      : ClassRegistrator(
            class_name,
            std::is_base_of_v<ManagedClass, ScriptClass> ? ClassRoot::kManaged : ClassRoot::kPlain,
            natives, placement) {}

 protected:
  Class* CreateClass(ScriptContext* context, Class* base) override {
    return NewClassObject<ScriptClass>(context, class_name(), ScriptClass::kNativeSize, base);
  }
};

}  // namespace tsr
