// The static registrators of the resource-import and entity data classes, in
// the engine's start-up sequence (within one order, the list keeps the last
// constructed first).
#include "entity/resources/import_param_classes.h"
#include "entity/resources/meta_data.h"
#include "entity/resources/resource_classes.h"
#include "entity/sources/entity_data_hierarchy.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/named_class_registrator.h"

namespace tsr {
namespace {

// The engine module classes that own the two groups.
constexpr const char* kResourceImportModule = "ResourceImportModule";
constexpr const char* kEntityModule = "EntityModule";

// Model import settings are listed by the editor: its registrator marks the
// descriptor in the third flag byte of its editor information.
class TXOCommonClassBaseClassRegistrator final : public NamedDescriptorRegistrator<TXOCommonClass> {
 public:
  TXOCommonClassBaseClassRegistrator()
      : NamedDescriptorRegistrator(ClassHash(kResourceImportModule)) {}

  BaseClass* CreateClass() const override {
    BaseClass* descriptor = NamedDescriptorRegistrator::CreateClass();
    if (descriptor != nullptr) descriptor->GetEditorInfo()->flags[2] = 1;
    return descriptor;
  }
};

// The start-up sequence.
TSR_NAMED_CLASS_REGISTRATOR(FolderResourceClass, kResourceImportModule);
TSR_CLASS_REGISTRATOR(FurParamClass, kResourceImportModule);
TSR_CLASS_REGISTRATOR(MeshParamClass, kResourceImportModule);
TSR_CLASS_REGISTRATOR(TXACameraTrackClass, kResourceImportModule);
TXOCommonClassBaseClassRegistrator g_TXOCommonClassBaseClassRegistrator;
TSR_CLASS_REGISTRATOR(VolumeParamClass, kResourceImportModule);
TSR_NAMED_CLASS_REGISTRATOR(EntityDataFolderClass, kEntityModule);
TSR_NAMED_CLASS_REGISTRATOR(EntityDataHierarchyItemClass, kEntityModule);
TSR_NAMED_CLASS_REGISTRATOR(EntityDataLayerClass, kEntityModule);
TSR_CLASS_REGISTRATOR(SubSceneClass, kEntityModule);
TSR_NAMED_CLASS_REGISTRATOR(MetaFileClass, kResourceImportModule);

}  // namespace
}  // namespace tsr
