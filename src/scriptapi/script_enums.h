#pragma once
// The engine's flag sets and codes as script enumerations: one registrator per enumeration,
// declared into every context the registrator list is declared into. The objects are named here
// so that a program that names one keeps the whole set (a static library drops unreferenced
// objects, and with them their registrators).

#include "script/registration/enum_registrator.h"

namespace tsr::API {

extern EnumRegistrator KeyCodeRegistrator;
extern EnumRegistrator TraceFlagsRegistrator;
extern EnumRegistrator ProjTypeRegistrator;            // CameraType
extern EnumRegistrator QueryEntitiesFlagsRegistrator;  // EQueryEntitiesFlags
extern EnumRegistrator FileModeRegistrator;
extern EnumRegistrator FileAttributeRegistrator;
extern EnumRegistrator EmitterParamRegistrator;
extern EnumRegistrator MeshObjectFlagsRegistrator;
extern EnumRegistrator LightFlagsRegistrator;
extern EnumRegistrator LightTypeRegistrator;
extern EnumRegistrator VCFlagsRegistrator;
extern EnumRegistrator AnimFlagsRegistrator;
extern EnumRegistrator LightLensFlareTypeRegistrator;
extern EnumRegistrator CameraLensFlareSetTypeRegistrator;
extern EnumRegistrator SimulationStateRegistrator;
extern EnumRegistrator ActiveStateRegistrator;
extern EnumRegistrator EntityVisualizerTypeRegistrator;
extern EnumRegistrator EntityFlagsRegistrator;
extern EnumRegistrator EntityEventsRegistrator;  // EntityEvent
extern EnumRegistrator LogLevelRegistrator;
extern EnumRegistrator DebugTextFlagsRegistrator;
extern EnumRegistrator ShapeTypeRegistrator;
extern EnumRegistrator ShapeFlagsRegistrator;
extern EnumRegistrator WidgetFlagsRegistrator;
extern EnumRegistrator ControlIDRegistrator;
extern EnumRegistrator WidgetNavigationRuleTypeRegistrator;
extern EnumRegistrator ImageMaskModeRegistrator;
extern EnumRegistrator VideoCommandRegistrator;
extern EnumRegistrator DataVarTypeRegistrator;
extern EnumRegistrator MouseStateRegistrator;
extern EnumRegistrator ECurveTypeRegistrator;
extern EnumRegistrator WindingOrderRegistrator;
extern EnumRegistrator EPlatformRegistrator;

}  // namespace tsr::API
