// The process-wide registrator list of a program that links the script libraries whole: every
// registrator is there once, in ascending priority.

#include <gtest/gtest.h>

#include <set>

#include "entity_runtime/prefabs/entity_component_prefab_data_class.h"
#include "entity_runtime/prefabs/entity_prefab_data_class.h"
#include "script/callbacks/script_event.h"
#include "script/registration/script_registrator.h"
#include "script/serializer/file_script_serializer.h"
#include "script/serializer/script_serializer.h"
#include "scriptapi/basic_types/bool_api.h"
#include "scriptapi/basic_types/common_types.h"
#include "scriptapi/basic_types/float_api.h"
#include "scriptapi/basic_types/int_api.h"
#include "scriptapi/basic_types/obsolete_class.h"
#include "scriptapi/basic_types/resource_name_api.h"
#include "scriptapi/basic_types/typename_api.h"
#include "scriptapi/color/color_api.h"
#include "scriptapi/containers/base_container_api.h"
#include "scriptapi/containers/base_container_list.h"
#include "scriptapi/containers/entity_source_api.h"
#include "scriptapi/containers/user_settings_api.h"
#include "scriptapi/debug/debug_api.h"
#include "scriptapi/debug/diag_menu_api.h"
#include "scriptapi/debug/shape_api.h"
#include "scriptapi/debug_text/debug_text_classes.h"
#include "scriptapi/files/file_handle.h"
#include "scriptapi/files/file_io_api.h"
#include "scriptapi/files/file_path_api.h"
#include "scriptapi/files/parse_handle.h"
#include "scriptapi/math/math2d_api.h"
#include "scriptapi/math/math_api.h"
#include "scriptapi/math3d/math3d_api.h"
#include "scriptapi/physics/contact_class.h"
#include "scriptapi/physics/surface_properties_api.h"
#include "scriptapi/random/random_generator_api.h"
#include "scriptapi/resources/animation_api.h"
#include "scriptapi/resources/base_resource_object_api.h"
#include "scriptapi/resources/mesh_object_api.h"
#include "scriptapi/resources/resource_holder.h"
#include "scriptapi/resources/vobject_api.h"
#include "scriptapi/script_enums.h"
#include "scriptapi/static_array_api.h"
#include "scriptapi/string_api.h"
#include "scriptapi/system/game_project_api.h"
#include "scriptapi/system/memory_stats_snapshot.h"
#include "scriptapi/system/system_api.h"
#include "scriptapi/vector_api.h"
#include "widgets/library/script/library_script_registrators.h"
#include "widgets/script/frame_widget_natives.h"
#include "widgets/script/image_widget_natives.h"
#include "widgets/script/ui_widget_natives.h"
#include "widgets/script/widget_library_enums.h"
#include "widgets/script/widget_script_registrators.h"
#include "widgets/script/workspace_widget_natives.h"
#include "widgets/text/edit/edit_box_natives.h"
#include "widgets/text/edit/multiline_edit_box_natives.h"
#include "widgets/text/script/rich_text_widget_natives.h"
#include "widgets/text/script/text_widget_natives.h"
#include "world_api/audio/audio_system_api.h"
#include "world_api/containers/base_container_tools.h"
#include "world_api/debug/dbgui_api.h"

namespace tsr {
namespace {

// Walks the process-wide linked list of registrators once and compares it with a hand-kept set of
// addresses. For each entry the walk checks that its address has not been met before and that its
// priority is not below the preceding one, and it collects the address on the way. The collected
// set must then equal the expected one. No registrator is asked to declare anything here; the test
// only follows next and reads GetPriority. The checks are EXPECTs, so one failure does not stop
// the walk or hide later ones.
TEST(RegistratorListTest, EveryRegistratorOnceInAscendingPriority) {
  // Registrators are identified by address, so two objects with the same priority still count as
  // two. The order of the names carries no meaning, because the set sorts by pointer, and a name
  // written twice would collapse silently into one element. A registrator added to the linked
  // libraries has to be added here too, or the final comparison fails. Taking the address also
  // requires the object to be defined, so a name whose registrator was removed breaks the build
  // instead of the test.
  const std::set<const ScriptRegistrator*> expected = {
      &API::KeyCodeRegistrator,
      &API::TraceFlagsRegistrator,
      &API::ProjTypeRegistrator,
      &API::QueryEntitiesFlagsRegistrator,
      &API::FileModeRegistrator,
      &API::FileAttributeRegistrator,
      &API::EmitterParamRegistrator,
      &API::MeshObjectFlagsRegistrator,
      &API::LightFlagsRegistrator,
      &API::LightTypeRegistrator,
      &API::VCFlagsRegistrator,
      &API::AnimFlagsRegistrator,
      &API::LightLensFlareTypeRegistrator,
      &API::CameraLensFlareSetTypeRegistrator,
      &API::SimulationStateRegistrator,
      &API::ActiveStateRegistrator,
      &API::EntityVisualizerTypeRegistrator,
      &API::EntityFlagsRegistrator,
      &API::EntityEventsRegistrator,
      &API::LogLevelRegistrator,
      &API::DebugTextFlagsRegistrator,
      &API::ShapeTypeRegistrator,
      &API::ShapeFlagsRegistrator,
      &API::WidgetFlagsRegistrator,
      &API::ControlIDRegistrator,
      &API::WidgetNavigationRuleTypeRegistrator,
      &API::ImageMaskModeRegistrator,
      &API::VideoCommandRegistrator,
      &API::DataVarTypeRegistrator,
      &API::MouseStateRegistrator,
      &API::ECurveTypeRegistrator,
      &API::WindingOrderRegistrator,
      &API::EPlatformRegistrator,
      &API::StaticArrayAPIRegistrator,
      &API::MathRegistrator,
      &API::Math2DRegistrator,
      &API::Math3DRegistrator,
      &API::VectorAPIRegistrator,
      &API::ColorClassRegistrator,
      &API::RandomGeneratorClassRegistrator,
      &API::CommonTypesRegistrator,
      &API::ObsoleteClassRegistrator,
      &API::ResourceNameAPIRegistrator,
      &API::BoolAPIRegistrator,
      &API::IntAPIRegistrator,
      &API::FloatAPIRegistrator,
      &API::TypenameAPIRegistrator,
      &API::StringAPIRegistrator,
      &API::FilePathAPIRegistrator,
      &API::ContainersAPI::BaseContainerAPIRegistrator,
      &API::ContainersAPI::BaseContainerListClassRegistrator,
      &API::FileIORegistrator,
      &API::FileHandleClassRegistrator,
      &API::ParseHandleRegistrator,
      &ScriptEventClassRegistrator,
      &EntityPrefabDataClassRegistrator,
      &EntityComponentPrefabDataClassRegistrator,
      &ScriptSerializerClassRegistrator,
      &API::FileScriptSerializerClassRegistrator,
      &API::BaseResourceObjectHolderClassRegistrator,
      &API::ResourcesAPI::BaseResourceObjectAPIRegistrator,
      &API::ResourcesAPI::VObjectAPIRegistrator,
      &API::ResourcesAPI::MeshObjectAPIRegistrator,
      &API::ResourcesAPI::AnimationAPIRegistrator,
      &API::SystemAPIRegistrator,
      &API::GameProjectAPIRegistrator,
      &API::GameSessionStorageRegistrator,
      &API::ContainersAPI::BaseContainerToolsRegistrator,
      &API::ContainersAPI::UserSettingsAPIRegistrator,
      &API::ContainersAPI::EntitySourceAPIRegistrator,
      &API::ContainersAPI::EntityComponentSourceAPIRegistrator,
      &API::ContainersAPI::WidgetSourceAPIRegistrator,
      &API::DbgUIAPIRegistrator,
      &API::AudioSystemAPIRegistrator,
      &API::DebugRegistrator,
      &API::DiagMenuAPIRegistrator,
      &API::ShapeClassRegistrator,
      &API::MemoryStatsSnapshotClassRegistrator,
      &ContactClassRegistrator,
      &SurfacePropertiesAPIRegistrator,
      &DebugTextClassRegistrator,
      &DebugTextScreenSpaceClassRegistrator,
      &DebugTextWorldSpaceClassRegistrator,
      &WidgetRegistrator,
      &FrameWidgetRegistrator,
      &UIWidgetRegistrator,
      &ScriptedWidgetEventHandlerClassRegistrator,
      &ScriptedWidgetComponentClassRegistrator,
      &WidgetClassesRegistrator,
      &ImageWidgetRegistrator,
      &RenderTargetWidgetBlendModeRegistrator,
      &RenderTargetWidgetFormatRegistrator,
      &ScaleModeRegistrator,
      &WorkspaceWidgetRegistrator,
      &LayoutWidgetBaseRegistrator,
      &HorizontalLayoutWidgetRegistrator,
      &VerticalLayoutWidgetRegistrator,
      &GridLayoutWidgetRegistrator,
      &UniformGridLayoutWidgetRegistrator,
      &OverlayWidgetRegistrator,
      &PanelWidgetRegistrator,
      &ScaleWidgetRegistrator,
      &SizeLayoutWidgetRegistrator,
      &SocketWidgetRegistrator,
      &UserWidgetRegistrator,
      &ContentWidgetRegistrator,
      &ScrollLayoutWidgetRegistrator,
      &ButtonWidgetRegistrator,
      &CheckBoxWidgetRegistrator,
      &ThreeStateCheckboxWidgetRegistrator,
      &WindowWidgetRegistrator,
      &XComboBoxWidgetRegistrator,
      &SliderWidgetRegistrator,
      &ProgressBarWidgetRegistrator,
      &BaseListboxWidgetRegistrator,
      &SimpleListboxWidgetRegistrator,
      &TextListboxWidgetRegistrator,
      &GenericListboxWidgetRegistrator,
      &UniversalListboxWidgetRegistrator,
      &BasicGraphWidgetRegistrator,
      &RingBufferGraphWidgetRegistrator,
      &TimeBasedGraphWidgetRegistrator,
      &TimeBasedGraphWithAxesWidgetRegistrator,
      &CanvasWidgetBaseRegistrator,
      &CanvasWidgetRegistrator,
      &CanvasWidgetOldRegistrator,
      &BlurWidgetRegistrator,
      &RenderTargetWidgetRegistrator,
      &VideoWidgetRegistrator,
      &TextWidgetRegistrator,
      &RichTextWidgetRegistrator,
      &EditBoxWidgetRegistrator,
      &MultilineEditBoxWidgetRegistrator,
  };

  // Gathers the addresses met on the walk. It has the same element type as expected, so the two
  // can be compared directly at the end, and its insert doubles as the duplicate check.
  std::set<const ScriptRegistrator*> walked;
  // Zero is the lowest unsigned value, so the first entry passes the order check whatever its
  // priority is, and the loop needs no special case for it.
  uint32_t previous = 0;
  // GetScriptRegistratorList returns a pointer to the head pointer, hence the dereference to reach
  // the first entry. The walk ends only at a null next, so the list has to be null-terminated. An
  // empty list skips the body altogether, and the test then fails at the set comparison, since
  // expected is not empty.
  for (ScriptRegistrator* entry = *GetScriptRegistratorList(); entry != nullptr;
       entry = entry->next) {
    // insert returns a pair whose second is false when the address is already in the set. This has
    // to be checked during the walk: the set keeps one copy of a repeated address, so the
    // comparison after the loop could not tell an entry met twice from one met once.
    EXPECT_TRUE(walked.insert(entry).second) << "listed twice";
    // Equal neighbours are allowed, so registrators may share a priority and their order among
    // themselves is not tested. Priorities 10, 10, 20 pass, while 10, 20, 15 fail at the 15.
    EXPECT_GE(entry->GetPriority(), previous);
    // Moves on even after a failed check, so each entry is measured against its direct neighbour
    // and not against the highest priority so far. With 10, 30, 20, 25 only the 20 is reported;
    // the 25 is then compared with 20 and passes.
    previous = entry->GetPriority();
  }
  // Equality works in both directions: it fails when a named registrator is not in the list and
  // also when the list holds one that is not named above. Order plays no part here, as both sets
  // are sorted by address; the loop has already dealt with it.
  EXPECT_EQ(walked, expected);
}

}  // namespace
}  // namespace tsr
