// The static registrators of the configuration classes, all in this one file
// so that they are constructed in the engine's start-up sequence: among
// registrators of equal order the list keeps the last constructed first, and
// the constructors of different files run in no fixed order. Registrators of
// further configuration classes join this sequence at their place.
#include "config/input/input_settings.h"
#include "config/project/editor_descriptors.h"
#include "config/project/editor_links.h"
#include "config/project/game_project.h"
#include "config/project/resource_manager_settings.h"
#include "config/project/script_project_settings.h"
#include "config/quality/clutter_config.h"
#include "config/quality/display_settings.h"
#include "config/quality/environment_profiles.h"
#include "config/quality/material_quality_settings.h"
#include "config/quality/overall_setting_preset.h"
#include "config/quality/pp_materials.h"
#include "config/quality/quality_profiles.h"
#include "config/quality/render_pipeline_settings.h"
#include "config/quality/shore_map_config.h"
#include "config/strings/string_tables.h"
#include "config/support/module_settings.h"
#include "config/user/user_settings.h"
#include "config/user/video_user_settings.h"
#include "config/weather/lens_flares.h"
#include "config/weather/weather_items.h"
#include "config/weather/weather_parameters.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/named_class_registrator.h"

namespace tsr {
namespace {

// The spelling matters: the registrators written out in this file pass it through ClassHash, so
// changing a letter files their classes under another module hash.
constexpr const char* kGameProjectModule = "GameProject";

// These names carry the suffix "Module" and the one above does not. Each is hashed exactly as
// written, with nothing added.
constexpr const char* kLensFlaresModule = "LensFlaresModule";
constexpr const char* kWeatherModule = "WeatherModule";

// The registrator of a descriptor that the editor lists: it marks the
// descriptor in the third flag byte of its editor information.
template <class Descriptor>
class ModuleEditorListRegistrator : public DescriptorRegistrator<Descriptor> {
 public:
  // The base receives only the hash, computed while the registrator is constructed during static
  // initialization.
  explicit ModuleEditorListRegistrator(const char* module_class_name)
      : DescriptorRegistrator<Descriptor>(ClassHash(module_class_name)) {}

  // Lets the base create the descriptor and then marks that instance, so the mark belongs to each
  // descriptor made here and not to the registrator. A null result is handed on as null.
  BaseClass* CreateClass() const override {
    BaseClass* descriptor = DescriptorRegistrator<Descriptor>::CreateClass();
    // Only the third byte is written; the others keep what the base gave them. The descriptor must
    // have editor information, as the pointer is used directly.
    if (descriptor != nullptr) descriptor->GetEditorInfo()->flags[2] = 1;
    return descriptor;
  }
};

// Defines a registrator class and its one global instance. For StringTableClass they are
// StringTableClassBaseClassRegistrator and g_StringTableClassBaseClassRegistrator. The argument is
// pasted into both names, so it must be a plain identifier without a namespace, and using it twice
// for one descriptor does not compile. The closing semicolon comes from the place of use.
#define TSR_MODULE_EDITOR_LIST_REGISTRATOR(Descriptor, module_class_name)                         \
  class Descriptor##BaseClassRegistrator final : public ModuleEditorListRegistrator<Descriptor> { \
   public:                                                                                        \
    Descriptor##BaseClassRegistrator() : ModuleEditorListRegistrator(module_class_name) {}        \
  };                                                                                              \
  Descriptor##BaseClassRegistrator g_##Descriptor##BaseClassRegistrator

// Short form for listed descriptors of the game project module; those of other modules name their
// module through the longer macro.
#define TSR_EDITOR_LIST_REGISTRATOR(Descriptor) \
  TSR_MODULE_EDITOR_LIST_REGISTRATOR(Descriptor, kGameProjectModule)

// The start-up sequence.
TSR_CLASS_REGISTRATOR(ResourceManagerSettingsClass, kGameProjectModule);
// Globals of one source file are constructed from top to bottom, so moving a line changes the
// registration sequence. Of two registrators with equal order, the lower line comes earlier in the
// finished list.
TSR_CLASS_REGISTRATOR(ResourceManagerUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(VideoUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ModuleUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(EngineUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(GameProjectClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(GameProjectConfigClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ModuleSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(UserSettingsClass, kGameProjectModule);
// Marked for the editor's list, while the link, project list and list item classes below use the
// plain macro and do not pass through the marking class above.
TSR_EDITOR_LIST_REGISTRATOR(FDDocumentationClass);
TSR_CLASS_REGISTRATOR(FDDocumentationLinkClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(FDProjectListClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(FDProjectListItemClass, kGameProjectModule);
// Constructed after FDDocumentationClass, so with equal order it stands before it in the list.
TSR_EDITOR_LIST_REGISTRATOR(WelcomeScreenClass);
TSR_CLASS_REGISTRATOR(WelcomeScreenLinkClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(MaterialSystemUserSettingsClass, kGameProjectModule);
// From here three classes are filed under the lens flares module; only the config class is marked
// for the editor's list.
TSR_MODULE_EDITOR_LIST_REGISTRATOR(LensFlaresConfigClass, kLensFlaresModule);
TSR_CLASS_REGISTRATOR(LensFlaresProfileClass, kLensFlaresModule);
TSR_CLASS_REGISTRATOR(LensFlaresSetClass, kLensFlaresModule);
TSR_CLASS_REGISTRATOR(AtmosphereProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(EnvironmentProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(EnvironmentQualityProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(VolCloudsProfileClass, kGameProjectModule);
TSR_EDITOR_LIST_REGISTRATOR(StringTableClass);
// Stands between the two listed string table classes. Gathering the editor macros into one group
// would look tidier but would alter the construction sequence.
TSR_CLASS_REGISTRATOR(StringTableItemClass, kGameProjectModule);
TSR_EDITOR_LIST_REGISTRATOR(StringTableRuntimeClass);
TSR_CLASS_REGISTRATOR(WaterPoolMaterialSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PostprocessUserSettingsClass, kGameProjectModule);
// Both weather classes are marked for the editor's list and share the weather module's hash.
TSR_MODULE_EDITOR_LIST_REGISTRATOR(WeatherItemsClass, kWeatherModule);
TSR_MODULE_EDITOR_LIST_REGISTRATOR(WeatherParametersClass, kWeatherModule);
// This module name comes from an included header, unlike the constants at the top, so a change
// there also changes the hash for the clutter classes here.
TSR_MODULE_EDITOR_LIST_REGISTRATOR(ClutterCollectionClass, kClutterModuleClassName);
TSR_MODULE_EDITOR_LIST_REGISTRATOR(ClutterConfigClass, kClutterModuleClassName);
// The one clutter class of the four that is registered without the editor mark; it keeps its place
// between the marked ones.
TSR_CLASS_REGISTRATOR(ClutterDefinitionClass, kClutterModuleClassName);
TSR_MODULE_EDITOR_LIST_REGISTRATOR(ClutterSetClass, kClutterModuleClassName);
TSR_CLASS_REGISTRATOR(GrassMaterialSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(TerrainGenMaterialSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(DistantShadowsProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(DistantShadowsQualityProfilesClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(GraphicsQualitySettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ShoreCustomMaskConfigClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ShoreMapConfigClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(FurQualityProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(FurQualityProfilesClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ClusteredTilingUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PipelineUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ShadowCascadeProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ShadowsProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ShadowsQualityProfilesClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(WetnessRenderSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(DisplayUserSettingsClass, kGameProjectModule);
// Last in the list: the preset copies variables of the classes before it.
class OverallSettingPresetClassRegistrator final
    : public DescriptorRegistrator<OverallSettingPresetClass, 999> {
 public:
  // Written out by hand because the order, 999, is the second template argument and the list
  // macros above offer no way to pass it. The module hash is given as for the other game project
  // classes.
  OverallSettingPresetClassRegistrator() : DescriptorRegistrator(ClassHash(kGameProjectModule)) {}
};
// The instance is constructed in the middle of the sequence, but its place in the list comes from
// the order value. Its line would matter only against another registrator of order 999.
OverallSettingPresetClassRegistrator g_OverallSettingPresetClassRegistrator;
// Registrators from here on are constructed after the preset and still come before it in the list,
// since position in the file decides only between equal orders.
TSR_CLASS_REGISTRATOR(PPEffectsConfigClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPEffectsSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterialSSRClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterials1Class, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterials2Class, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterials3Class, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterials4Class, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterials5Class, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterials6Class, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterialsAAClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(PPMaterialsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(SSRProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(SSRWaterProfileClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(SettingProfilesConfigClass, kGameProjectModule);
// This class and the next use the named registrator macro from its own header, yet they take their
// turn in the same construction sequence.
TSR_NAMED_CLASS_REGISTRATOR(ScriptConfigurationClass, kGameProjectModule);
TSR_NAMED_CLASS_REGISTRATOR(ScriptModulePathClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ScriptProjectManagerSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(InputDeviceUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(InputProfileGamepadClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(InputProfileJoystickClass, kGameProjectModule);
// Constructed last in this file, so it comes before the others of equal order registered here. A
// line added below it would take that place.
TSR_CLASS_REGISTRATOR(InputProfileKeyClass, kGameProjectModule);

#undef TSR_EDITOR_LIST_REGISTRATOR
#undef TSR_MODULE_EDITOR_LIST_REGISTRATOR

}  // namespace
}  // namespace tsr
