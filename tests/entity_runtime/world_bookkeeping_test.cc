/*
 * Checks how a world keeps track of its entities: which subtree roots get frame events, which IDs
 * and names are held, how INIT is sent, how the frame walk proceeds and how points pass through a
 * camera slot. The fixture owns one recording world; Make joins new entities to it and lists them,
 * and the fixture's destructor takes the listed ones out and deletes them. A test that deletes an
 * entity itself must therefore drop it from that list. Event masks are set on entities deep in a
 * tree, and the effects are read at the root through the registry. INIT calls land in a static
 * list that outlives a single test, so tests clear it before counting.
 */
#include "entity_runtime/world/world_bookkeeping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world_test_support.h"

namespace tsr {
namespace {

using test::BookkeepingWorld;

// A component that asks for a fixed mask and counts INIT.
class MaskComponent : public EntityComponent {
 public:
  explicit MaskComponent(uint32_t mask) : mask_(mask) {}
  uint32_t GetEventMask() const override { return mask_; }
  // Keeps the bare address; tests compare it with saved pointers, even after the entity is gone.
  void OnInit(Entity* entity) override { inits.push_back(entity); }

  // Shared by all instances, derived components included, so the order of calls across entities
  // can be read from one list.
  static inline std::vector<Entity*> inits;

 private:
  uint32_t mask_;
};

class WorldBookkeepingTest : public ::testing::Test {
 protected:
  ~WorldBookkeepingTest() override {
    // Roots go first; their children become roots and go after.
    for (Entity* entity : entities_) entity->SetWorld(nullptr);
    // Runs after every entity has left the world, so each delete destroys at once instead of
    // filling the world's queue.
    for (Entity* entity : entities_) entity->Delete();
  }

  Entity* Make(Entity* parent = nullptr) {
    auto* entity = new Entity();
    // The entity joins the world before it gets a parent, so at first it stands there as a root.
    entity->SetWorld(&world_);
    if (parent != nullptr) {
      EXPECT_TRUE(parent->AddChild(entity, -1, true, nullptr, false));
    }
    entities_.push_back(entity);
    return entity;
  }
  // Needed for an entity that a test deletes itself; otherwise the destructor would call SetWorld
  // and Delete on it a second time.
  void Forget(Entity* entity) { std::erase(entities_, entity); }

  // Still alive while the fixture's destructor body runs, which SetWorld(nullptr) relies on; its
  // own destructor then destroys whatever is left in the delete queue.
  BookkeepingWorld world_;
  std::vector<Entity*> entities_;
};

// A mask set two levels down travels up through the children masks, and only the root gets a
// registry entry. An entry for the child or grandchild would have the same subtree served twice.
TEST_F(WorldBookkeepingTest, AChildsFrameEventsRegisterItsRoot) {
  Entity* root = Make();
  Entity* child = Make(root);
  Entity* grandchild = Make(child);
  grandchild->SetEventMask(EntityEvents::FRAME);
  EXPECT_TRUE(world_.IsRegistered(root));
  EXPECT_FALSE(world_.HasEntry(child));
  EXPECT_FALSE(world_.HasEntry(grandchild));
  EXPECT_EQ(grandchild->GetFlags() & Entity::EVENTS_REGISTERED, 0u);
  EXPECT_NE(child->GetChildrenMask() & EntityEvents::FRAME, 0u);
  EXPECT_NE(root->GetChildrenMask() & EntityEvents::FRAME, 0u);
  EXPECT_NE(world_.GetEventRegistry().FindMask(root) & EntityEvents::FRAME, 0u);
  EXPECT_EQ(world_.GetEventRegistry().GetCount(), 1u);

  // The fixed-step lists follow the stored mask both ways.
  grandchild->SetEventMask(EntityEvents::FIXEDFRAME);
  EXPECT_TRUE(world_.GetEventRegistry().HasFixedFrame(root));
  grandchild->ClearEventMask(EntityEvents::FIXEDFRAME);
  EXPECT_FALSE(world_.GetEventRegistry().HasFixedFrame(root));
  // The FRAME bit from the first call still holds: SetEventMask adds bits to the mask and does not
  // replace it.
  EXPECT_TRUE(world_.IsRegistered(root));

  // This was the last bit in the subtree and the root is not ACTIVE, so the whole entry goes.
  grandchild->ClearEventMask(EntityEvents::FRAME);
  EXPECT_FALSE(world_.IsRegistered(root));
  EXPECT_EQ(world_.GetEventRegistry().GetCount(), 0u);
}

// ACTIVE alone is reason enough for an entry. The fixed-step lists look at the bits only, so the
// root leaves the post-fixed list while its entry stays.
TEST_F(WorldBookkeepingTest, AnActiveRootStaysRegisteredWithoutFrameBits) {
  Entity* root = Make();
  root->SetFlags(Entity::ACTIVE, false);
  root->SetEventMask(EntityEvents::FRAME | EntityEvents::POSTFIXEDFRAME);
  EXPECT_TRUE(world_.IsRegistered(root));
  EXPECT_TRUE(world_.GetEventRegistry().HasPostFixedFrame(root));
  root->ClearEventMask(EntityEvents::FRAME | EntityEvents::POSTFIXEDFRAME);
  EXPECT_TRUE(world_.IsRegistered(root));
  EXPECT_FALSE(world_.GetEventRegistry().HasPostFixedFrame(root));
  // Clearing bits that are not set changes nothing.
  EXPECT_EQ(root->ClearEventMask(EntityEvents::FRAME), 0u);
  EXPECT_TRUE(world_.IsRegistered(root));
}

TEST_F(WorldBookkeepingTest, DeletingTheOnlyPerFrameEntityUnregistersItsRoot) {
  struct Case {
    const char* what;
    bool by_component;   // the child's FRAME comes from a component, not its own mask
    bool sibling_frame;  // another entity of the subtree still needs frames
  };
  const Case cases[] = {
      {"own mask", false, false},
      {"component mask", true, false},
      {"a sibling still needs frames", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity* root = Make();
    Entity* middle = Make(root);
    Entity* child = Make(middle);
    Entity* sibling = Make(middle);
    if (c.by_component) {
      // The child's own mask stays without FRAME here, so the component is the only source of the
      // bits that reach the root.
      child->AddComponent(new MaskComponent(EntityEvents::FRAME | EntityEvents::FIXEDFRAME));
      child->OnEventMaskChanged(child->GetOwnEventMask());
    } else {
      child->SetEventMask(EntityEvents::FRAME | EntityEvents::FIXEDFRAME);
    }
    // The sibling asks for FRAME but not for FIXEDFRAME, so after the delete the root must keep
    // its entry and still leave the fixed-step list.
    if (c.sibling_frame) sibling->SetEventMask(EntityEvents::FRAME);
    ASSERT_TRUE(world_.IsRegistered(root));
    ASSERT_TRUE(world_.GetEventRegistry().HasFixedFrame(root));

    // Drops the calls made while the tree was built, so that the list compared below holds those
    // of the delete alone.
    world_.calls.clear();
    child->Delete();
    Forget(child);
    EXPECT_EQ(world_.calls, (std::vector<std::string>{"unlink", "deleted"}));
    // The child has a world, so Delete only queues it; the pointer can still be used in the checks
    // below.
    EXPECT_EQ(world_.delete_queue.Back(), child);
    EXPECT_EQ(world_.IsRegistered(root), c.sibling_frame);
    EXPECT_FALSE(world_.GetEventRegistry().HasFixedFrame(root)) << "no stale fixed-step root";
    EXPECT_FALSE(world_.HasEntry(child));
  }
}

// While the lock is non-zero, mask changes are stored but the registry is neither extended nor
// reduced. Resetting the lock does not catch up by itself; the explicit register and unregister
// calls do that from the stored masks.
TEST_F(WorldBookkeepingTest, NothingRegistersWhileTheHierarchyIsLocked) {
  Entity* root = Make();
  world_.hierarchy_lock = 1;
  root->SetEventMask(EntityEvents::FRAME);
  EXPECT_FALSE(world_.IsRegistered(root));
  world_.hierarchy_lock = 0;
  world_.RegisterEntityEvents(root);
  EXPECT_TRUE(world_.IsRegistered(root));
  world_.hierarchy_lock = 1;
  root->ClearEventMask(EntityEvents::FRAME);
  EXPECT_TRUE(world_.IsRegistered(root));
  world_.hierarchy_lock = 0;
  world_.UnregisterEntityEvents(root, false);
  EXPECT_FALSE(world_.IsRegistered(root));
}

TEST_F(WorldBookkeepingTest, IdListsFollowTheTopThreeBits) {
  // The top three bits choose one of eight lists: 0xE… begins with 111 and goes to list 7, 12
  // begins with 000 and goes to list 0.
  const uint64_t top7 = 0xE000000000000000ull;
  EXPECT_FALSE(world_.IsEntityIDIssued(top7 + 5));
  Entity* a = Make();
  Entity* b = Make();
  Entity* c = Make();
  a->SetID(top7 + 9);
  b->SetID(top7 + 3);
  c->SetID(12);
  for (Entity* e : {a, b, c}) EXPECT_TRUE(world_.AddEntityID(e));
  EXPECT_FALSE(world_.AddEntityID(a)) << "an ID is held once";
  // The eighth list answers for top bits 7, the first one for plain numbers.
  EXPECT_TRUE(world_.IsEntityIDIssued(top7 + 5));
  EXPECT_TRUE(world_.IsEntityIDIssued(top7 + 9));
  // List 7 has seen 3 and 9. An ID up to the highest one entered counts as issued, so 5 does
  // although no entity holds it, and 10 does not.
  EXPECT_FALSE(world_.IsEntityIDIssued(top7 + 10));
  EXPECT_TRUE(world_.IsEntityIDIssued(12));
  EXPECT_FALSE(world_.IsEntityIDIssued(13));
  EXPECT_EQ(world_.GetIdList(7).entities.Count(), 2u);
  // Ordered by ID and not by arrival: b with 3 stands before a with 9, though a was added first.
  EXPECT_EQ(world_.GetIdList(7).entities[0], b);
  EXPECT_EQ(world_.FindEntityByID(top7 + 9), a);
  EXPECT_EQ(world_.FindEntityByID(top7 + 3), b);
  EXPECT_EQ(world_.FindEntityByID(12), c);
  EXPECT_EQ(world_.FindEntityByID(top7 + 12), nullptr);
  // Top bits 001 choose list 1, which has no entities; the lookup must cope with an empty list.
  EXPECT_EQ(world_.FindEntityByID(0x2000000000000000ull), nullptr);
  world_.RemoveEntityID(a);
  EXPECT_EQ(world_.FindEntityByID(top7 + 9), nullptr);
  EXPECT_TRUE(world_.IsEntityIDIssued(top7 + 9)) << "issued stays issued";
}

TEST_F(WorldBookkeepingTest, NamesMayRepeatAndRenamesFindTheirOwnEntry) {
  Entity* a = Make();
  Entity* b = Make();
  a->SetName("door");
  b->SetName("door");
  EXPECT_EQ(world_.CountEntitiesNamed("door"), 2u);
  a->SetName("door");  // the same name: nothing
  EXPECT_EQ(world_.CountEntitiesNamed("door"), 2u);
  // Two entries share the key "door"; the rename has to remove the one that belongs to b, which
  // the lookup of a below confirms.
  b->SetName("gate");
  EXPECT_EQ(world_.CountEntitiesNamed("door"), 1u);
  EXPECT_EQ(world_.FindEntityByName("door"), a);
  EXPECT_EQ(world_.FindEntityByName("gate"), b);
  b->SetName("");
  EXPECT_EQ(world_.FindEntityByName("gate"), nullptr);
  EXPECT_EQ(world_.CountEntitiesNamed(""), 1u) << "an empty name is entered too";
}

// However the world's entity is destroyed (from its delete queue, or at once
// while the world is destroying it), its names and its ID go with it, also
// the empty-name entries that renames from the empty name leave behind.
TEST_F(WorldBookkeepingTest, DestroyedEntitiesLeaveTheNameMapAndTheIdLists) {
  for (const bool queued : {true, false}) {
    SCOPED_TRACE(queued ? "from the delete queue" : "at once");
    // The kept entity of the first run stays in the world under "door" with ID 8, so the second
    // run needs another name and other IDs for its counts to start afresh.
    const char* door = queued ? "door" : "gate";
    Entity* gone = Make();
    Entity* kept = Make();
    gone->SetID(queued ? 7 : 9);
    kept->SetID(queued ? 8 : 10);
    ASSERT_TRUE(world_.AddEntityID(gone));
    ASSERT_TRUE(world_.AddEntityID(kept));
    gone->SetName("x");
    // Enters the empty name. The next rename leaves that entry in place, which is why one is
    // counted before the delete and none may be left after it.
    gone->SetName("");
    gone->SetName(door);
    kept->SetName(door);
    ASSERT_EQ(world_.CountEntitiesNamed(""), 1u);
    // Comes before the delete, because in the second run the entity no longer exists once Delete
    // returns.
    Forget(gone);
    // With DESTROYING set, Delete destroys the entity at once even though it still belongs to a
    // world.
    if (!queued) gone->SetFlags(Entity::DESTROYING, false);
    gone->Delete();
    world_.DestroyQueued();
    EXPECT_EQ(world_.CountEntitiesNamed(door), 1u);
    EXPECT_EQ(world_.FindEntityByName(door), kept);
    EXPECT_EQ(world_.CountEntitiesNamed(""), 0u);
    EXPECT_EQ(world_.FindEntityByID(queued ? 7 : 9), nullptr);
    EXPECT_EQ(world_.FindEntityByID(kept->GetID()), kept);
  }
}

// Reports after the 3rd, 6th, ... of 250 entities: the step is 2 and a report comes once the
// running count exceeds it.
TEST_F(WorldBookkeepingTest, InitEntitiesSendsInitAndReportsProgress) {
  struct Progress : EntityInitProgress {
    void SetProgress(float fraction) override { fractions.push_back(fraction); }
    void Refresh() override { ++refreshes; }
    std::vector<float> fractions;
    int refreshes = 0;
  } progress;
  GenericArray<Entity*> list;
  MaskComponent::inits.clear();
  for (int i = 0; i < 250; ++i) {
    Entity* entity = Make();
    entity->AddComponent(new MaskComponent(EntityEvents::INIT));
    entity->OnEventMaskChanged(0);
    entity->SetFlags(Entity::TRANSFORM_CHANGED, false);
    list.Push(entity);
  }
  world_.InitEntities(list, &progress);
  // Reports fall on 3, 6, … 249, which makes 83. The last fraction is 249/250 = 0.996, so a full
  // 1.0 is not reported.
  ASSERT_EQ(progress.fractions.size(), 83u);
  EXPECT_EQ(progress.refreshes, 83);
  for (size_t k = 0; k < progress.fractions.size(); ++k) {
    EXPECT_FLOAT_EQ(progress.fractions[k], static_cast<float>(3 * (k + 1)) / 250.0f) << k;
  }
  ASSERT_EQ(MaskComponent::inits.size(), 250u);
  EXPECT_EQ(MaskComponent::inits[0], list[0]);
  // InitEntities also clears TRANSFORM_CHANGED, which was set on every entity above.
  for (Entity* entity : list) EXPECT_EQ(entity->GetFlags() & Entity::TRANSFORM_CHANGED, 0u);
  // A null progress is allowed. INIT goes out again to all 250, since a repeated call does not
  // skip entities that had it before.
  world_.InitEntities(list, nullptr);
  EXPECT_EQ(MaskComponent::inits.size(), 500u);
}

TEST_F(WorldBookkeepingTest, IterationVisitsRootsBackwardsAndSubtreesInReversePreOrder) {
  // Two roots; registry order is by address, so the expectation follows it.
  Entity* r1 = Make();
  Entity* a = Make(r1);
  Entity* b = Make(a);
  Entity* c = Make(r1);
  // Has neither frame bits nor ACTIVE, so the walk must pass over it although its parent is
  // visited.
  Entity* idle = Make(c);
  Entity* r2 = Make();
  for (Entity* e : {a, b, c}) e->SetEventMask(EntityEvents::FRAME);
  // Makes r1 itself part of the walk; its children's bits alone would only get it registered.
  r1->SetFlags(Entity::ACTIVE, false);
  r2->SetEventMask(EntityEvents::POSTFRAME);
  (void)idle;
  // Pre-order of r1 (children stand newest first): r1, c, a, b.
  std::vector<Entity*> pre_order;
  pre_order.push_back(r1);
  for (Entity* child = r1->GetFirstChild(); child; child = child->GetNextSibling()) {
    pre_order.push_back(child);
    if (child == a) pre_order.push_back(b);
  }
  std::vector<Entity*> expected;
  WorldEntityRegistry& registry = world_.GetEventRegistry();
  ASSERT_EQ(registry.GetCount(), 2u);
  // Counts an unsigned index down without wrapping: with two entries, i is 1 and then 0.
  for (uint32_t i = registry.GetCount(); i-- > 0;) {
    if (registry.GetEntry(i).root == r2) {
      expected.push_back(r2);
    } else {
      // Reversed, the subtree reads b, a, c, r1: children come before their parent.
      expected.insert(expected.end(), pre_order.rbegin(), pre_order.rend());
    }
  }
  std::vector<Entity*> visited;
  for (WorldEntityIterator it(world_); !it.IsDone(); it.Next()) visited.push_back(it.Get());
  EXPECT_EQ(visited, expected);
}

// An identity camera sees its forward axis at the screen centre; the slot rules pick it.
TEST_F(WorldBookkeepingTest, ProjectionGoesThroughTheChosenCameraSlot) {
  WorldCamera camera;
  camera.transform.SetIdentity();
  camera.projection.projectionKind = kCameraProjectionPerspective;
  camera.projection.symmetric = 1;
  // Equal tangents on all sides put the forward axis in the middle of the picture, so a point on
  // it lands at 400, 300 of 800 by 600.
  camera.projection.tanUp = camera.projection.tanDown = 1.0f;
  camera.projection.tanLeft = camera.projection.tanRight = 1.0f;
  camera.projection.nearDistance = 0.1f;
  camera.projection.farDistance = 100.0f;
  const Vector3 ahead{0.0f, 0.0f, 10.0f};
  // An all-zero vector is how both projection calls report that they have no usable camera.
  const auto zero = [](const Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };

  EXPECT_TRUE(zero(world_.ProjectWorldToScreen(ahead, 800, 600, -1))) << "no camera yet";
  world_.SetCamera(2, &camera);
  world_.current_camera = 2;
  // Slot -1 stands for current_camera, so both values must reach the same camera.
  for (int32_t slot : {-1, 2}) {
    const Vector3 screen = world_.ProjectWorldToScreen(ahead, 800, 600, slot);
    EXPECT_FLOAT_EQ(screen.x, 400.0f) << slot;
    EXPECT_FLOAT_EQ(screen.y, 300.0f) << slot;
    EXPECT_GT(screen.z, 0.0f) << slot;
    Vector3 direction;
    world_.ProjectScreenToWorld(400, 300, 800, 600, direction, slot);
    EXPECT_NEAR(direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
  }
  EXPECT_TRUE(zero(world_.ProjectWorldToScreen(ahead, 800, 600, 3))) << "a free slot";
  EXPECT_EQ(world_.GetCamera(3), nullptr);
  // Unlike the projection calls, GetCamera does not turn -1 into the current slot.
  EXPECT_EQ(world_.GetCamera(-1), nullptr);
  // The world notices this change without another SetCamera, so the slot refers to this object and
  // not to a copy.
  camera.projection.projectionKind = 0;
  EXPECT_TRUE(zero(world_.ProjectWorldToScreen(ahead, 800, 600, -1))) << "a camera without a view";
  // Starts as ones, so that the check below proves the call wrote zeros into it.
  Vector3 direction{1, 1, 1};
  EXPECT_TRUE(zero(world_.ProjectScreenToWorld(1, 2, 800, 600, direction, 2)));
  EXPECT_TRUE(zero(direction));
}

// Frame handlers run between the iterator's steps and register, drop and
// delete roots: every root registered from start to end that is still
// registered when its turn comes is visited once, and none twice.
TEST_F(WorldBookkeepingTest, IterationSurvivesRootsComingAndGoingBetweenSteps) {
  std::vector<Entity*> roots;
  for (int i = 0; i < 6; ++i) {
    roots.push_back(Make());
    roots.back()->SetEventMask(EntityEvents::FRAME);
  }
  Entity* late = Make();
  // Order the roots as the walk meets them: from the highest address down.
  std::sort(roots.begin(), roots.end(), std::greater<Entity*>());
  std::vector<Entity*> visited;
  for (WorldEntityIterator it(world_); !it.IsDone(); it.Next()) {
    Entity* entity = it.Get();
    visited.push_back(entity);
    // Entries stand in ascending address order, so roots[1] is at index 4 of 0 to 5. With
    // roots[3], roots[4] and roots[0] gone it is at index 2, before late joins. A walk that merely
    // stepped from 4 to 3 would lose its place.
    if (entity == roots[1]) {
      // Drop two that are still to come and one that was visited.
      roots[3]->Delete();
      roots[4]->ClearEventMask(EntityEvents::FRAME);
      roots[0]->ClearEventMask(EntityEvents::FRAME);
      late->SetEventMask(EntityEvents::FRAME);
    }
  }
  Forget(roots[3]);
  std::vector<Entity*> expected = {roots[0], roots[1], roots[2], roots[5]};
  // Late joins while roots[1] is being visited. Only a lower address puts it in the part still to
  // be walked; a higher one falls in the part already passed.
  if (std::less<Entity*>()(late, roots[1])) expected.push_back(late);
  std::sort(expected.begin(), expected.end(), std::greater<Entity*>());
  EXPECT_EQ(visited, expected);
}

// INIT handlers that delete their entity or a later one of the list, or
// empty the list being walked. Without a world a deleted entity is destroyed,
// not queued.
TEST_F(WorldBookkeepingTest, InitEntitiesSurvivesHandlersChangingTheList) {
  struct Acting : MaskComponent {
    using MaskComponent::MaskComponent;
    // Notes the call before acting, because act may delete the entity.
    void OnInit(Entity* entity) override {
      MaskComponent::OnInit(entity);
      if (act) act(entity);
    }
    std::function<void(Entity*)> act;
  };
  GenericArray<Entity*> list;
  MaskComponent::inits.clear();
  std::vector<Acting*> parts;
  for (int i = 0; i < 4; ++i) {
    // Made without the fixture, so it has no world and the test must delete the survivors itself.
    auto* entity = new Entity();
    parts.push_back(new Acting(EntityEvents::INIT));
    entity->AddComponent(parts.back());
    entity->OnEventMaskChanged(0);
    list.Push(entity);
  }
  // Saved now, because the second handler empties the list.
  Entity* first = list[0];
  Entity* second = list[1];
  Entity* last = list[3];
  parts[0]->act = [](Entity* entity) { entity->Delete(); };
  // Removes the third entity and then the whole list in the middle of the walk. The last entity
  // must still get its INIT, so InitEntities cannot depend on the caller's list staying filled.
  parts[1]->act = [&list](Entity* entity) {
    list[2]->Delete();
    list.Clear();
  };
  world_.InitEntities(list, nullptr);
  EXPECT_EQ(MaskComponent::inits, (std::vector<Entity*>{first, second, last}))
      << "the third was deleted before its turn";
  second->Delete();
  last->Delete();
}

}  // namespace
}  // namespace tsr
