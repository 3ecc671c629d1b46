#pragma once
// The enumerations of the widget library that scripts see too: the pixel format and blend mode
// choices of render-target widgets and the scale mode of scale widgets. They live here, below
// the library, because their script registrators start up with the widget framework's. The objects
// are defined in widgets/widget_registrators.cc, in the start-up sequence of the widget
// registrators.

#include <cstdint>

#include "script/registration/enum_registrator.h"

namespace tsr {

extern EnumRegistrator RenderTargetWidgetBlendModeRegistrator;  // RenderTargetWidgetBlendMode
extern EnumRegistrator RenderTargetWidgetFormatRegistrator;     // RenderTargetWidgetFormat
extern EnumRegistrator ScaleModeRegistrator;                    // EScaleWidgetMode

// The values as the library kinds store them; the script tables below are made from them.
enum class RenderTargetWidgetBlendMode : int32_t { DISABLED = 0, ALPHA_BLEND = 1, ADDITIVE = 2 };
enum class RenderTargetWidgetFormat : int32_t {
  DEFAULT = 0,
  INHERIT = 1,
  LDR = 2,
  LDR_SRGB = 3,
  HDR_LOW = 4,
  HDR_HIGH = 5,
};
enum class EScaleWidgetMode : int32_t { SCALE_TO_FIT = 0, SCALE_TO_FILL = 1, USER_DEFINED = 2 };

namespace widget_library_enums {

template <typename Enum>
constexpr ScriptEnumValue Entry(const char* name, Enum value) {
  return {name, static_cast<int32_t>(value)};
}

inline constexpr ScriptEnumValue kBlendModeValues[] = {
    Entry("DISABLED", RenderTargetWidgetBlendMode::DISABLED),
    Entry("ALPHA_BLEND", RenderTargetWidgetBlendMode::ALPHA_BLEND),
    Entry("ADDITIVE", RenderTargetWidgetBlendMode::ADDITIVE),
};
inline constexpr ScriptEnumValue kFormatValues[] = {
    Entry("DEFAULT", RenderTargetWidgetFormat::DEFAULT),
    Entry("INHERIT", RenderTargetWidgetFormat::INHERIT),
    Entry("LDR", RenderTargetWidgetFormat::LDR),
    Entry("LDR_SRGB", RenderTargetWidgetFormat::LDR_SRGB),
    Entry("HDR_LOW", RenderTargetWidgetFormat::HDR_LOW),
    Entry("HDR_HIGH", RenderTargetWidgetFormat::HDR_HIGH),
};
inline constexpr ScriptEnumValue kScaleModeValues[] = {
    Entry("SCALE_TO_FIT", EScaleWidgetMode::SCALE_TO_FIT),
    Entry("SCALE_TO_FILL", EScaleWidgetMode::SCALE_TO_FILL),
    Entry("USER_DEFINED", EScaleWidgetMode::USER_DEFINED),
};

}  // namespace widget_library_enums
}  // namespace tsr
