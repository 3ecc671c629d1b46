#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_runtime_fixture.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

using test::BookkeepingWorld;
using test::CaptureLog;
using test::TestCreator;
using test::TestFactory;

class CreateEntitiesTest : public test::EntityFilesTest {
 protected:
  CreateEntitiesTest() { creator_.factory = &factory_; }
  ~CreateEntitiesTest() override {
    // Parents first: their children become roots, which go next.
    for (Entity* entity : factory_.made) {
      entity->SetWorld(nullptr);
      entity->Delete();
    }
  }

  uint32_t Create(EntitySource* source, Entity* parent = nullptr) {
    const EntityTransform identity = EntityTransform::Identity();
    return world_.CreateEntities(creator_, source, identity, identity, nullptr, parent);
  }
  Entity* Made(const char* name) const {
    for (size_t i = 0; i < factory_.names.size(); ++i) {
      if (factory_.names[i] == name) return factory_.made[i];
    }
    return nullptr;
  }

  BookkeepingWorld world_;
  TestFactory factory_;
  TestCreator creator_;
};

TEST_F(CreateEntitiesTest, MakesTheTreeWithChildTransforms) {
  LoadPlaced("street.et");
  EXPECT_EQ(Create(Placed("street")), 4u);
  EXPECT_EQ(factory_.names, (std::vector<std::string>{"street", "lamp", "bulb", "bench"}));
  EXPECT_EQ(creator_.created, 4);
  EXPECT_EQ(Made("lamp")->GetParent(), Made("street"));
  EXPECT_EQ(Made("bulb")->GetParent(), Made("lamp"));
  EXPECT_EQ(Made("bench")->GetParent(), Made("street"));
  // Each child source stands one unit along x from its parent.
  EXPECT_FLOAT_EQ(Made("street")->GetWorldTransform().Origin().x, 0.0f);
  EXPECT_FLOAT_EQ(Made("lamp")->GetWorldTransform().Origin().x, 1.0f);
  EXPECT_FLOAT_EQ(Made("bulb")->GetWorldTransform().Origin().x, 2.0f);
  for (size_t i = 0; i < factory_.made.size(); ++i) {
    Entity* entity = factory_.made[i];
    EXPECT_EQ(entity->GetFlags() & (Entity::TRANSFORM_CHANGED | Entity::TRANSFORM_DIRTY), 0u);
    EXPECT_EQ(entity->GetID(), Placed(factory_.names[i].c_str())->GetEntityId());
  }
}

TEST_F(CreateEntitiesTest, ARefusedSourceStillDescendsUnderTheGivenParent) {
  LoadPlaced("street.et");
  auto* holder = new Entity();
  holder->SetWorld(&world_);
  factory_.made.insert(factory_.made.begin(), holder);
  factory_.names.insert(factory_.names.begin(), "holder");
  creator_.decide = [](EntitySpawnDecision& out, BaseContainer* source) {
    const char* path = ResourceName::GetPath(source->GetName()).data();
    if (std::string(path) == "street") out.create = false;
    if (std::string(path) == "bench") out.descend = out.create = false;
  };
  EXPECT_EQ(Create(Placed("street"), holder), 2u);
  EXPECT_EQ(factory_.names, (std::vector<std::string>{"holder", "lamp", "bulb"}));
  EXPECT_EQ(Made("lamp")->GetParent(), holder);
  EXPECT_EQ(Made("bulb")->GetParent(), Made("lamp"));
  EXPECT_FLOAT_EQ(Made("bulb")->GetWorldTransform().Origin().x, 2.0f);
}

// A source that is its own instance gets a fresh ID (and its link cleared); a world that defers
// initialisation gets the new entities un-updated; entities asking for INIT are listed.
TEST_F(CreateEntitiesTest, FreshIdsDeferredInitAndTheInitList) {
  LoadPlaced("street.et");
  EntitySource* street = Placed("street");
  street->instanceLink = street;
  creator_.fresh_ids = true;
  world_.current_id_counter = 1;
  struct Deferred : EntityDeferredInit {
    void Add(Entity* entity) override { entities.push_back(entity); }
    std::vector<Entity*> entities;
  } deferred;
  world_.deferred_init = 1;
  world_.deferred_init_handler = &deferred;
  factory_.init_names = {"bulb"};

  EXPECT_EQ(Create(street), 4u);
  EXPECT_EQ(street->instanceLink, nullptr);
  EXPECT_EQ(Made("street")->GetID(), 0x2000000000000001ull) << "the current counter's next";
  EXPECT_EQ(Made("lamp")->GetID(), Placed("lamp")->GetEntityId()) << "not its own instance";
  EXPECT_EQ(deferred.entities, factory_.made);
  for (Entity* entity : factory_.made) {
    EXPECT_NE(entity->GetFlags() & Entity::TRANSFORM_DIRTY, 0u) << "left to the handler";
  }
  ASSERT_EQ(creator_.init_entities.Count(), 1u);
  EXPECT_EQ(creator_.init_entities[0], Made("bulb"));
}

// A prefab that holds an instance of itself: a file cannot name itself as an ancestor while it
// is read, so the loop is closed after loading.
TEST_F(CreateEntitiesTest, APrefabContainingItselfIsExpandedOnce) {
  LoadPlaced("loop.et");
  EntitySource* loop = Placed("loop");
  EntitySource* inner = Placed("inner");
  SetAncestor(inner, loop);
  uint32_t made = 0;
  const std::string log = CaptureLog([&] { made = Create(loop); });
  EXPECT_EQ(made, 2u);
  EXPECT_EQ(factory_.names, (std::vector<std::string>{"loop", "inner"}));
  EXPECT_NE(log.find("contains an instance of itself"), std::string::npos) << log;
  // The path is empty again afterwards: the same tree is made the same way twice.
  EXPECT_EQ(Create(loop), 2u);
  SetAncestor(inner, nullptr);
}

// The creator's handler deletes the lamp as soon as it is made; outside a
// world nothing queues it. Its child is still made below it, and becomes a
// root once the lamp goes.
TEST_F(CreateEntitiesTest, AnEntityDeletedAsItIsCreatedGoesAfterItsChildren) {
  LoadPlaced("street.et");
  factory_.in_world = false;
  creator_.on_created = [this](Entity* entity) {
    if (entity != Made("lamp")) return;
    const auto at = std::find(factory_.made.begin(), factory_.made.end(), entity);
    factory_.names.erase(factory_.names.begin() + (at - factory_.made.begin()));
    factory_.made.erase(at);
    entity->Delete();
  };
  EXPECT_EQ(Create(Placed("street")), 4u);
  EXPECT_EQ(factory_.names, (std::vector<std::string>{"street", "bulb", "bench"}));
  EXPECT_EQ(Made("bulb")->GetParent(), nullptr);
  EXPECT_FLOAT_EQ(Made("bulb")->GetWorldTransform().Origin().x, 2.0f);
  EXPECT_EQ(Made("bench")->GetParent(), Made("street"));
}

}  // namespace
}  // namespace tsr
