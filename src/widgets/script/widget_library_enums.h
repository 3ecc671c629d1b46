#pragma once
// The script enumerations of the widget library: the pixel format and blend mode choices of
// render-target widgets and the scale mode of scale widgets. The objects are defined in
// widgets/widget_registrators.cc, in the start-up sequence of the widget registrators.

#include "script/enum_registrator.h"

namespace tsr {

extern EnumRegistrator RenderTargetWidgetBlendModeRegistrator;  // RenderTargetWidgetBlendMode
extern EnumRegistrator RenderTargetWidgetFormatRegistrator;     // RenderTargetWidgetFormat
extern EnumRegistrator ScaleModeRegistrator;                    // EScaleWidgetMode

namespace widget_library_enums {

inline constexpr ScriptEnumValue kBlendModeValues[] = {
    {"DISABLED", 0},
    {"ALPHA_BLEND", 1},
    {"ADDITIVE", 2},
};
inline constexpr ScriptEnumValue kFormatValues[] = {
    {"DEFAULT", 0}, {"INHERIT", 1}, {"LDR", 2}, {"LDR_SRGB", 3}, {"HDR_LOW", 4}, {"HDR_HIGH", 5},
};
inline constexpr ScriptEnumValue kScaleModeValues[] = {
    {"SCALE_TO_FIT", 0},
    {"SCALE_TO_FILL", 1},
    {"USER_DEFINED", 2},
};

}  // namespace widget_library_enums
}  // namespace tsr
