#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/entity_component_class.h"
#include "entity_runtime/components/entity_component_container.h"
#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_runtime_fixture.h"
#include "entity_runtime/prefabs/entity_component_prefab_data.h"
#include "entity_runtime/prefabs/entity_from_source.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

// A component with a fixed mask that records the frames it gets.
class Part : public EntityComponent {
 public:
  explicit Part(uint32_t mask) : mask_(mask) {}
  uint32_t GetEventMask() const override { return mask_; }
  void OnFrame(Entity* entity, float time_slice) override { ++frames; }
  int frames = 0;

 private:
  uint32_t mask_;
};

// A component that holds components of its own; it destroys them with itself.
class PartGroup : public Part, public EntityComponentContainer {
 public:
  using Part::Part;
  ~PartGroup() override {
    while (GetComponentCount() > 0) {
      EntityComponent* last = GetComponent(GetComponentCount() - 1);
      RemoveComponent(last);
      last->Destroy();
    }
  }
  EntityComponentContainer* AsContainer() override { return this; }
};

// Makes a Part (a PartGroup when "container" is set) per source; "mask" -1 makes nothing.
struct PartClass : EntityComponentClass {
  enum : uint32_t { kMask, kParent, kContainer };

  PartClass() : EntityComponentClass("TestPart", nullptr) {
    test::DeclareVariable(*this, VariableType::kInteger, "mask");
    test::DeclareVariable(*this, VariableType::kInteger, "parent");
    test::DeclareVariable(*this, VariableType::kInteger, "container");
  }
  ManagedInstance* CreatePrefabData(BaseContainer* source,
                                    const EntityComponentPrefabContext* context) override {
    auto* data = new EntityComponentPrefabData();
    data->SetClass(source->GetInt(kContainer) != 0 ? group_type : part_type);
    return data;
  }
  EntityComponent* CreateComponent(BaseContainer* source, ManagedInstance* prefab_data,
                                   const EntityComponentCreateContext& context) override {
    const int32_t mask = source->GetInt(kMask);
    parents.push_back(context.parent_container);
    if (on_create) on_create(context.entity);
    if (mask < 0) return nullptr;
    Part* part = source->GetInt(kContainer) != 0 ? new PartGroup(mask) : new Part(mask);
    if (context.parent_container != nullptr) {
      context.parent_container->AddComponent(part);
    } else {
      orphans.push_back(part);
    }
    made.push_back(part);
    return part;
  }

  // Runs as each component is asked for, with the entity being made.
  std::function<void(Entity*)> on_create;
  Class* part_type = nullptr;
  Class* group_type = nullptr;
  std::vector<EntityComponentContainer*> parents;
  std::vector<Part*> made;
  std::vector<Part*> orphans;
};

class EntityComponentsTest : public test::EntityFilesTest {
 protected:
  EntityComponentsTest() {
    registry_.AddClass(&part_class_);
    part_class_.part_type = part_type_;
    part_class_.group_type = group_type_;
    entity_class_.parent_of = [](BaseContainer* source) {
      return source->GetInt(PartClass::kParent);
    };
    LoadPrefabs("parts.et");
  }
  ~EntityComponentsTest() override {
    for (Part* part : part_class_.orphans) part->Destroy();
    // The part sources go while their class exists.
    prefabs_->Clear(true);
  }

  test::ScriptModule module_;
  Class* part_type_ = module_.AddClass("PartData");
  Class* group_type_ = module_.AddClass("GroupData", part_type_);
  PartClass part_class_;
  test::BookkeepingWorld world_;
};

// Entries: 0 a FRAME-less part (POSTFRAME), 1 nothing, 2 a group, 3 a FRAME part inside the
// group, 4 a part whose parent entry made nothing.
TEST_F(EntityComponentsTest, ComponentsJoinTheirParentContainers) {
  auto* entity = new Entity();
  entity->SetWorld(&world_);
  const EntityTransform identity = EntityTransform::Identity();
  InitEntityFromSource(entity,
                       {&world_, Prefab("prefabs/rig.et"), nullptr, 7, &identity, &identity});

  ASSERT_EQ(part_class_.made.size(), 4u);
  Part* top = part_class_.made[0];
  Part* group = part_class_.made[1];
  Part* nested = part_class_.made[2];
  EntityComponentContainer* as_container = entity;
  EXPECT_EQ(part_class_.parents, (std::vector<EntityComponentContainer*>{
                                     as_container, as_container, as_container,
                                     static_cast<PartGroup*>(group)->AsContainer(), nullptr}));
  ASSERT_EQ(entity->GetComponentCount(), 2u);
  EXPECT_EQ(entity->GetComponent(0), top);
  EXPECT_EQ(entity->GetComponent(1), group);
  EXPECT_EQ(group->AsContainer()->GetComponent(0), nested);
  EXPECT_EQ(part_class_.orphans.size(), 1u);

  // The masks were recomputed: the nested FRAME part registers the entity.
  EXPECT_EQ(entity->GetComponentMask(), EntityEvents::FRAME | EntityEvents::POSTFRAME);
  EXPECT_TRUE(world_.IsRegistered(entity));
  entity->SendEvent(EntityEvents::FRAME, nullptr);
  EXPECT_EQ(nested->frames, 1);
  EXPECT_EQ(top->frames, 0);

  // Component data by script class: the first whose class is the type or derives from it.
  EntityPrefabData* data = entity->GetPrefabData();
  ASSERT_EQ(data->GetEntries().Count(), 5u);
  EXPECT_EQ(FindEntityComponentData(entity, group_type_), data->GetEntries()[2].prefab_data.Get());
  EXPECT_EQ(FindEntityComponentData(entity, part_type_), data->GetEntries()[0].prefab_data.Get());
  EXPECT_EQ(FindEntityComponentData(entity, module_.AddClass("Other")), nullptr);

  entity->SetWorld(nullptr);
  entity->Delete();
}

// A component class whose creation deletes the entity (one without a world,
// so that nothing queues it): no further component is made, and the entity
// goes with the one already made once the creation is over.
TEST_F(EntityComponentsTest, AnEntityDeletedWhileItsComponentsAreMadeGetsNoMore) {
  auto* entity = new Entity();
  part_class_.on_create = [this](Entity* made_for) {
    part_class_.on_create = nullptr;
    made_for->Delete();
  };
  const EntityTransform identity = EntityTransform::Identity();
  InitEntityFromSource(entity,
                       {nullptr, Prefab("prefabs/rig.et"), nullptr, 7, &identity, &identity});
  EXPECT_EQ(part_class_.made.size(), 1u);
  EXPECT_EQ(part_class_.parents.size(), 1u);
}

}  // namespace
}  // namespace tsr
