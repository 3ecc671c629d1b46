#pragma once
// The script class "Color": a managed object whose native part holds r, g, b, a as floats.
// Native code declares the class and binds its natives; the scripts must declare it as well.
// Other engine code hands colours to script through Color::NewInstance.
//
//   Color* red = Color::NewInstance(1, 0, 0, 1);  // null before a link pass found the class
//
// Components are not limited to [0, 1]; only Saturate and Clamp bound them.

#include <cstdint>

#include "script/instances/instance.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr::API {

class Color : public ManagedScriptInstance {
 public:
  // `rgba`, when given, is the four components; otherwise they start at 0.
  Color(Class* type, const float* rgba);
  // A new instance's native part: the record's argument, when given, is the four components.
  explicit Color(const NativeConstruct& record);

  // A new Color of the linked class; null while no link pass has run.
  static Color* NewInstance(float r, float g, float b, float a);

  // The sRGB transfer functions on r, g and b; alpha is kept.
  void SRGBToLinear();
  void LinearToSRGB();

  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

class ColorClass final : public NativeScriptClass<Color, "Color", ColorClass> {
 public:
  using NativeScriptClass::NativeScriptClass;

  // "%s<0x%016zX> { %f, %f, %f, %f }": name, address and the components.
  int32_t FormatInstance(const Instance* instance, char* buffer, uint32_t capacity) const override;
};

using ColorClassRegistratorType = NativeClassRegistrator<ColorClass>;

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern ColorClassRegistratorType ColorClassRegistrator;

// The class the natives instantiate: set by every bind pass of the link walk.
Class* GetLinkedColorClass();

}  // namespace tsr::API
