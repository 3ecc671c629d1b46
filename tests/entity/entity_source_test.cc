/*
 * Checks an entity source as a container: its class chain, the ID and layer it stores, and how it
 * answers for its components. Component lookups depend on the registered components index and on
 * the chain of ancestors, so the tests link bare sources from the fixture and compare the
 * component sizes read back.
 */
#include "entity/sources/entity_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "entity/entity_test_classes.h"
#include "entity/resources/resource_ref_ptr.h"

namespace tsr {
namespace {

using test::TestEntityClass;

class EntitySourceTest : public test::EntityClassesTest {
 protected:
  // Sizes of the components the source answers, through its accessors.
  static std::vector<int32_t> ComponentSizes(const EntitySource* source) {
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < source->GetComponentCount(); ++i) {
      BaseContainer* component = source->GetComponent(static_cast<uint32_t>(i));
      // Variable 0 of the component class is its size. A null component becomes -1, so a hole
      // shows up in the compared list.
      sizes.push_back(component ? component->GetInt(0) : -1);
    }
    return sizes;
  }
};

TEST_F(EntitySourceTest, IsAPropertySetWithTheEntitySourceIdentity) {
  RefPtr<EntitySource> source = Source();
  EXPECT_STREQ(source->GetClassName(), "EntitySource");
  EXPECT_EQ(source->GetTypeKey(), ClassHash("EntitySource"));
  // The hashes below go into an array of six, so another depth has to stop the test here.
  ASSERT_EQ(source->GetDepth(), 6u);
  uint64_t hashes[6];
  source->GetClassHashes(hashes);
  const char* chain[] = {"BaseItem",      "SharedItem",  "BaseResourceObject",
                         "BaseContainer", "PropertySet", "EntitySource"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(hashes[i], ClassHash(chain[i])) << chain[i];
    // The chain runs from the root, and IsA accepts each class in it except BaseItem at position
    // 0.
    EXPECT_EQ(source->IsA(ClassHash(chain[i])), i > 0) << chain[i];
  }
  EXPECT_FALSE(source->IsA(ClassHash("BaseSource")));
  EXPECT_EQ(source->instanceLink, nullptr);
  EXPECT_EQ(source->GetEntityId(), 0u);
  EXPECT_EQ(source->GetLayerId(), 0);
}

TEST_F(EntitySourceTest, EntityIdKeepsItsSubSceneInTheTopThreeBits) {
  struct Case {
    uint64_t id;
    uint32_t sub_scene;
  };
  // The sub-scene is the ID shifted right by 61 bits: 0xA000000000000001 starts with the bits 101
  // and gives 5, while 0x2000000000000005 gives 1 whatever its low bits are.
  const Case cases[] = {
      {0, 0},
      {0x1FFFFFFFFFFFFFFFull, 0},  // every bit below the sub-scene
      {0x2000000000000005ull, 1},
      {0xA000000000000001ull, 5},
      {0xFFFFFFFFFFFFFFFFull, 7},
  };
  RefPtr<EntitySource> source = Source();
  for (const Case& c : cases) {
    source->SetEntityId(c.id);
    EXPECT_EQ(source->GetEntityId(), c.id);
    EXPECT_EQ(source->GetDataWord(), c.id) << "the id is the container's stored id";
    EXPECT_EQ(source->GetSubScene(), c.sub_scene) << std::hex << c.id;
  }
  // The layer ID is signed, so a negative one has to come back unchanged.
  source->SetLayerId(-3);
  EXPECT_EQ(source->GetLayerId(), -3);
}

TEST_F(EntitySourceTest, ComponentsComeFromTheNearestSourceThatSetsThem) {
  RefPtr<EntitySource> prefab = Source();
  SetComponents(prefab.Get(), {10, 20, 30});
  RefPtr<EntitySource> middle = Source();
  RefPtr<EntitySource> placed = Source();
  // These two calls build the chain placed to middle to prefab.
  ResourceRefPtr::Assign(middle.Get(), prefab.Get());
  ResourceRefPtr::Assign(placed.Get(), middle.Get());

  // Overriding nothing: the prefab's three, through an ancestor that sets none.
  EXPECT_EQ(ComponentSizes(placed.Get()), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(placed->GetComponent(3), nullptr);
  // An own array replaces the inherited one, also when it is empty.
  SetComponents(placed.Get(), {7});
  EXPECT_EQ(ComponentSizes(placed.Get()), (std::vector<int32_t>{7}));
  // The empty list still leaves an array of the source's own, so the answer is 0 and not the
  // inherited 3.
  SetComponents(placed.Get(), {});
  EXPECT_EQ(placed->GetComponentCount(), 0);
  EXPECT_EQ(placed->GetComponent(0), nullptr);
  // Writing to `placed` gave it its own array; the one it had inherited is untouched.
  EXPECT_EQ(ComponentSizes(middle.Get()), (std::vector<int32_t>{10, 20, 30}));
}

TEST_F(EntitySourceTest, NoComponentsWithoutAnArrayOrARegisteredIndex) {
  RefPtr<EntitySource> lone = Source();
  *lone->GetWritableValue<VariableType::kInteger>(TestEntityClass::kHealth) = 5;
  // A value of its own is not enough: without a components array here or in an ancestor the count
  // is 0.
  EXPECT_EQ(lone->GetComponentCount(), 0);
  EXPECT_EQ(lone->GetComponent(0), nullptr);

  RefPtr<EntitySource> source = Source();
  SetComponents(source.Get(), {1, 2});
  // Not registered yet, past the class's variables, or not an object array:
  // nothing is read.
  for (int32_t index : {-1, 3, static_cast<int32_t>(TestEntityClass::kTags)}) {
    // The class has variables 0 to 2, so 3 is the first position past them, and 2 is the integer
    // array. The fixture's destructor sets the index back to -1.
    g_entity_components_index = index;
    EXPECT_EQ(source->GetComponentCount(), 0) << index;
    EXPECT_EQ(source->GetComponent(0), nullptr) << index;
  }
}

}  // namespace
}  // namespace tsr
