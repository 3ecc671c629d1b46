// The descriptors of visual components: their declarations as the module walk makes them, the
// mesh component data a component source gives (flags, biases, remapped materials), when a
// component can be made, and the one visual component an entity holds.

#include "visual/objects/mesh/mesh_object_component_class.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "reflection/containers/base_container.h"
#include "support/files/resource_names.h"
#include "support/process/capture_log.h"
#include "support/reflection/declaration_dump.h"
#include "system/resources/resource_manager.h"
#include "visual/materials/material.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/objects/material_assign_class.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/mesh/mesh_object_component_data.h"
#include "visual/objects/skeleton/skeleton.h"
#include "visual/objects/vobject_component_class.h"

namespace tsr {
namespace {

using test::CaptureLog;
using test::MakeName;

// The module walk fills the registry, and the MeshObject descriptor found there is compared as a
// text dump with a stored fixture. A change to what the dump prints has to be made in the fixture
// too.
TEST(VisualComponentClassTest, DeclarationsOfTheVisualAndMeshComponentClasses) {
  test::ModuleWalk walk("EntityModule");
  ASSERT_NE(walk.registry().FindByName("MeshObject"), nullptr);
  EXPECT_EQ(test::DumpClasses(walk, {"MeshObject"}),
            test::ReadFixture("visual/mesh_object_component_class.txt"));
  // The base has no registrator of its own: made as a derived descriptor would make it.
  VObjectComponentClass base("VObject", nullptr);
  base.RegisterVariables(&walk.registry(), nullptr);
  EXPECT_EQ(test::DumpDescriptor(base, 0), test::ReadFixture("visual/vobject_component_class.txt"));
  // The relation has a direction: materials asked against object gives 2, object asked against
  // materials gives 0. The order of the two arguments matters to callers.
  EXPECT_EQ(base.GetVariableRelation(VObjectComponentClass::materials_index,
                                     VObjectComponentClass::object_index),
            2u);
  EXPECT_EQ(base.GetVariableRelation(VObjectComponentClass::object_index,
                                     VObjectComponentClass::materials_index),
            0u);
}

// Models found by the path of their name, as the resource manager would load them.
class NamedModels : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
  // Searches the list in order and compares the path part of the name alone, so
  // "{11}models/man.xob" is found as "models/man.xob" whatever number stands in the braces. A path
  // that is not listed gives an empty pointer, which is how the tests get an unknown object.
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t) override {
    const std::string path = ResourceName::GetPath(name).c_str();
    for (const auto& [known, model] : models) {
      if (known == path) return RefPtr<SharedItem>(model.Get());
    }
    return RefPtr<SharedItem>();
  }
  std::vector<std::pair<std::string, RefPtr<MeshObject>>> models;
};

// Puts its own renderer and resource manager in the global places for the length of one test, and
// gives them one two-material model. Tests describe a component with Source, add remaps with
// AddAssignment and pass the result to the mesh descriptor that the walk registered.
class MeshComponentClassTest : public ::testing::Test {
 protected:
  MeshComponentClassTest() : walk_("EntityModule") {
    previous_renderer_ = SetMaterialRenderer(&renderer_);
    previous_manager_ = GetResourceManager();
    SetResourceManager(&models_);
    // The third material belongs to no slot of the model; it is there as a remap target.
    // "m/leather.tmat" is left out here and in the model, so a remap from it finds no source.
    for (const char* path : {"m/skin.tmat", "m/cloth.tmat", "m/red.tmat"}) {
      renderer_.materials[path] =
          RefPtr<Material>(new Material(&renderer_, nullptr, MakeName(0, path)));
    }
    mesh_ = RefPtr<MeshObject>(new MeshObject);
    mesh_->SetResourceName(MakeName(0x11, "models/man.xob"));
    // The order of these calls fixes the slots: skin is 0 and cloth is 1, and the remapping test
    // reads the names back by those indices.
    mesh_->FindOrAddMaterialName("m/skin.tmat", 0);
    mesh_->FindOrAddMaterialName("m/cloth.tmat", 0);
    mesh_->EnsureDefaultComponentData();
    models_.models.emplace_back("models/man.xob", mesh_);
    mesh_class_ = static_cast<MeshObjectComponentClass*>(walk_.registry().FindByName("MeshObject"));
  }
  // The body of a destructor runs before the members are destroyed, so the globals stop pointing
  // at renderer_ and models_ while both still exist.
  ~MeshComponentClassTest() override {
    SetResourceManager(previous_manager_);
    SetMaterialRenderer(previous_renderer_);
  }

  // A component source showing the model, with properties set from texts.
  RefPtr<BaseContainer> Source(std::vector<std::pair<const char*, const char*>> values) {
    RefPtr<BaseContainer> source = mesh_class_->CreateContainer(ResourceName());
    source->SetValueText(VObjectComponentClass::object_index, "{11}models/man.xob");
    for (const auto& [name, text] : values) {
      // Properties are given by name and looked up in the mesh descriptor, while the object above
      // is set through the index constant of the base descriptor. Both kinds of index address the
      // same container.
      source->SetValueText(mesh_class_->FindVariable(name), text);
    }
    return source;
  }
  // Appends one remap entry to the materials array of the source. Nothing here checks that the
  // model has the material named by from; that is found out when the component data is made.
  void AddAssignment(BaseContainer& source, const char* from, const char* to) {
    BaseClass* assign_class = walk_.registry().FindByName("MaterialAssignClass");
    RefPtr<BaseContainer> entry = assign_class->CreateContainer(ResourceName());
    entry->SetValueText(MaterialAssignClass::source_material_index, from);
    entry->SetValueText(MaterialAssignClass::assigned_material_index, to);
    source.GetWritableArray<VariableType::kObjectArray>(VObjectComponentClass::materials_index)
        ->Push(RefPtr<SharedItem>(entry));
  }

  // Members are destroyed in reverse order, so the model and the manager's list go before the
  // renderer whose address the materials were given, and the walk goes last. mesh_class_ is a
  // plain pointer into the walk's registry and must not be used beyond it.
  test::ModuleWalk walk_;
  RecordingMaterialRenderer renderer_;
  MaterialRenderer* previous_renderer_ = nullptr;
  NamedModels models_;
  ResourceManager* previous_manager_ = nullptr;
  RefPtr<MeshObject> mesh_;
  MeshObjectComponentClass* mesh_class_ = nullptr;
};

TEST_F(MeshComponentClassTest, PropertiesGiveTheMeshFlagsAndPackedBiases) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> values;
    // Bits mark departures from the defaults: a source that sets nothing gives 0. Turning over the
    // eight booleans in the third case gives 0xF80B, which has eight bits set, one for each.
    uint32_t flags;
    // The heightmap bias is in the low byte and the trace bias in the next one, each limited to
    // 0..1 and scaled by 255. So 0.5 gives 127.5, cut to 0x7F, and 1 gives 0xFF, together 0xFF7F.
    // Out of range, 2.0 becomes 0xFF and -1 becomes 0, together 0x00FF.
    uint32_t biases;
    // Kept as a float outside the packed biases and not limited to their range: -2 comes back as
    // -2, and 1.5 is what an unset property gives.
    float clip_plane;
  } cases[] = {
      {"defaults", {}, 0, 0, 1.5f},
      {"no shadow, clutter occluder",
       {{"CastShadow", "0"}, {"ClutterOccluder", "1"}},
       0x4002,
       0,
       1.5f},
      {"every boolean turned",
       {{"PixelSizeFilter", "0"},
        {"CastShadow", "0"},
        {"ReceiveLight", "0"},
        {"CastFarShadow", "0"},
        {"RainOccluder", "0"},
        {"WetnessOccluder", "0"},
        {"ClutterOccluder", "1"},
        {"WetnessAdder", "1"}},
       0xF80B,
       0,
       1.5f},
      {"biases beyond their range",
       {{"ObjectHeightmapBias", "2.0"}, {"ObjectHeightmapTraceBias", "-1"}},
       0,
       0x00FF,
       1.5f},
      {"biases within it",
       {{"ObjectHeightmapBias", "0.5"},
        {"ObjectHeightmapTraceBias", "1"},
        {"ClutterOccluderClipPlane", "-2"}},
       0,
       0xFF7F,
       -2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<BaseContainer> source = Source(c.values);
    EXPECT_EQ(MeshObjectComponentData::MeshFlagsOf(*source), c.flags);
    RefPtr<VObjectComponentData> data = mesh_class_->CreateComponentData(source.Get());
    ASSERT_NE(data, nullptr);
    // The mask drops flags of the data that do not come from these mesh properties, so the
    // comparison is with the same bits that MeshFlagsOf computed from the source.
    EXPECT_EQ(data->GetFlags() & kMeshDataFlags, c.flags);
    EXPECT_EQ(data->GetPackedHeightmapBiases(), c.biases);
    EXPECT_EQ(data->GetClutterOccluderClipPlane(), c.clip_plane);
    EXPECT_TRUE(data->Matches(*source));
  }
}

// Sharing goes by values, not by source: each call builds a new container, yet equal mesh values
// lead to the same data object. A source without changes gets the mesh's default data itself. The
// held pointers keep the compared objects alive, so an equal address cannot come from reused
// memory.
TEST_F(MeshComponentClassTest, SourcesShareDataOnlyWithEqualMeshValues) {
  RefPtr<VObjectComponentData> plain = mesh_class_->CreateComponentData(Source({}).Get());
  EXPECT_EQ(plain.Get(), mesh_->GetDefaultComponentData());
  RefPtr<VObjectComponentData> wet =
      mesh_class_->CreateComponentData(Source({{"WetnessAdder", "1"}}).Get());
  ASSERT_NE(wet, nullptr);
  EXPECT_NE(wet.Get(), plain.Get());
  EXPECT_EQ(mesh_class_->CreateComponentData(Source({{"WetnessAdder", "1"}}).Get()).Get(),
            wet.Get());
  EXPECT_NE(mesh_class_->CreateComponentData(Source({{"ObjectHeightmapBias", "0.5"}}).Get()).Get(),
            plain.Get());
}

TEST_F(MeshComponentClassTest, MaterialsAreRemappedBySourceNameAndAMissingOneIsLogged) {
  RefPtr<BaseContainer> source = Source({});
  AddAssignment(*source, "m/cloth.tmat", "m/red.tmat");
  // The model has no such material. The entry is logged and passed over, and the valid one before
  // it still takes effect: slot 1 turns red and slot 0 stays skin.
  AddAssignment(*source, "m/leather.tmat", "m/red.tmat");
  RefPtr<VObjectComponentData> data;
  const std::string log =
      CaptureLog([&] { data = mesh_class_->CreateComponentData(source.Get()); });
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data.Get(), mesh_->GetDefaultComponentData());
  EXPECT_EQ(ResourceName::GetPath(data->GetMaterialName(0)).sv(), "m/skin.tmat");
  EXPECT_EQ(ResourceName::GetPath(data->GetMaterialName(1)).sv(), "m/red.tmat");
  // The object's path comes first, then the source name and the assigned material.
  EXPECT_NE(log.find("Can't remap 'models/man.xob' material from 'm/leather.tmat' to "
                     "'m/red.tmat'. Source material do not exist"),
            std::string::npos)
      << log;
}

// Having no data and having to wait are separate answers. A missing or unknown object gives null
// data although CanCreate is true, so nobody waits for it; CanCreate turns false while the model
// has a pending load.
TEST_F(MeshComponentClassTest, NoObjectOrAnUnknownOneGivesNoDataAndALoadingOneNoComponentYet) {
  RefPtr<BaseContainer> empty = mesh_class_->CreateContainer(ResourceName());
  EXPECT_EQ(mesh_class_->CreateComponentData(empty.Get()), nullptr);
  EXPECT_TRUE(mesh_class_->CanCreate(empty.Get()));
  RefPtr<BaseContainer> unknown = Source({});
  unknown->SetValueText(VObjectComponentClass::object_index, "{12}models/nobody.xob");
  EXPECT_EQ(mesh_class_->CreateComponentData(unknown.Get()), nullptr);
  EXPECT_TRUE(mesh_class_->CanCreate(unknown.Get()));

  RefPtr<BaseContainer> source = Source({});
  EXPECT_TRUE(mesh_class_->CanCreate(source.Get()));
  // The pointer holds its own address merely to be non-null. No request lies behind it, so nothing
  // may read through it, and it is cleared again before the model is released.
  FileLoadRequest* pending = reinterpret_cast<FileLoadRequest*>(&pending);
  mesh_->pendingLoad = pending;  // a load job that has not finished
  EXPECT_FALSE(mesh_class_->CanCreate(source.Get()));
  mesh_->pendingLoad = nullptr;
}

TEST_F(MeshComponentClassTest, TheComponentGoesToTheVisualSlotAndIsTheOnlyVisualComponent) {
  auto skeleton = std::make_unique<Skeleton>();
  skeleton->Allocate(2);
  skeleton->SetBone(1, "head", 0, BonePose());
  // The skeleton has to be in place before the component is made, because the kind of component is
  // chosen then: with bones the mesh makes an animated one, which the cast below depends on.
  mesh_->SetSkeleton(std::move(skeleton));
  RefPtr<BaseContainer> source = Source({{"InheritSkeleton", "1"}});
  Entity* entity = new Entity();
  EntityComponentCreateContext context;
  context.entity = entity;
  EntityComponent* made = mesh_class_->CreateComponent(source.Get(), nullptr, context);
  ASSERT_NE(made, nullptr);
  // The returned pointer is the one in the entity's visual slot. The test does not free it
  // separately; it goes with the entity.
  EXPECT_EQ(made, static_cast<EntityComponent*>(entity->GetVisualComponent()));
  auto* animated = ItemCast<MeshObjectAnimatedComponent>(made);
  ASSERT_NE(animated, nullptr);
  EXPECT_NE(animated->GetFlags() & kComponentInheritsSkeleton, 0u);

  // The descriptor refuses a second visual source beside its own but accepts a container of
  // another kind, here a material assignment.
  EXPECT_FALSE(mesh_class_->IsCompatibleWith(source.Get()));
  EXPECT_TRUE(mesh_class_->IsCompatibleWith(
      walk_.registry().FindByName("MaterialAssignClass")->CreateContainer(ResourceName()).Get()));
  // This context names no entity, so there is no visual slot to fill and the result is null,
  // although the same source worked above.
  EXPECT_EQ(mesh_class_->CreateComponent(source.Get(), nullptr, {}), nullptr);
  entity->Delete();
}

}  // namespace
}  // namespace tsr
