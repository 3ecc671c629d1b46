#pragma once
// The reflected classes of audio: the user's audio settings, the project's audio configuration
// with its terrain-diffraction curves, the piecewise curve and its points, and three item
// classes of signal projects (curve and square modulator points, the range convertor of an item
// operation). Each declares its variables in RegisterVariables; the registrators of the "Audio"
// module make them.

#include <cstdint>

#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

inline constexpr const char* kAudioModule = "AudioModule";

class AudioSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(AudioSettingsClass, ModuleUserSettingsClass);

 public:
  static constexpr const char* kRegisteredName = "AudioSettings";
  using ModuleUserSettingsClass::ModuleUserSettingsClass;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

class AudioGlobalConfigClass : public ModuleSettingsClass {
  TSR_TYPED_ITEM(AudioGlobalConfigClass, ModuleSettingsClass);

 public:
  static constexpr const char* kRegisteredName = "AudioGlobalConfig";
  using ModuleSettingsClass::ModuleSettingsClass;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

class PiecewiseCurveClass : public BaseClass {
  TSR_TYPED_ITEM(PiecewiseCurveClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "CurveDefinition";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

class PiecewiseCurvePointClass : public BaseClass {
  TSR_TYPED_ITEM(PiecewiseCurvePointClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "CurvePoint";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

namespace iop {

// TSR_TYPED_ITEM for the signal-project classes: their hash is that of "tsr::iop::" and the
// name, their class name the bare descriptor name.
#define TSR_IOP_DESCRIPTOR(Name) TSR_TYPED_ITEM_NAMED(Name, ::tsr::BaseClass, "iop::" #Name)

class IOPCurveModulatorPointClass : public BaseClass {
  TSR_IOP_DESCRIPTOR(IOPCurveModulatorPointClass);

 public:
  static constexpr const char* kRegisteredName = "IOPCurveModulatorPoint";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

class IOPSquareModulatorPointClass : public BaseClass {
  TSR_IOP_DESCRIPTOR(IOPSquareModulatorPointClass);

 public:
  static constexpr const char* kRegisteredName = "IOPSquareModulatorPoint";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

class IOPItemOpConvertorRangeClass : public BaseClass {
  TSR_IOP_DESCRIPTOR(IOPItemOpConvertorRangeClass);

 public:
  static constexpr const char* kRegisteredName = "IOPItemOpConvertorRange";
  // Its values are fractions: declared with six decimals.
  static constexpr uint8_t kDecimals = 6;
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

#undef TSR_IOP_DESCRIPTOR

}  // namespace iop
}  // namespace tsr
