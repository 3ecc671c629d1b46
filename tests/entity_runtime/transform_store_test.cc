// The compact transform store against the entities' own walk: same marks,
// same world transforms to the bit, and its own edges (reorder, slot reuse,
// trees it must leave to the walk).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/transform_store.h"

namespace tsr {
namespace {

using Slot = TransformStore::Slot;

// The axes carry the scale and FromMatrixChecked reads it back from them: between 1 and 2 for a
// scaled transform, about 1 otherwise.
EntityTransform RandomTransform(std::mt19937& rng, bool scaled) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Matrix33 axes;
  // The order in which these arguments draw from rng is unspecified, so one seed may give other
  // transforms under another compiler. The tests hold regardless, because each drawn transform
  // goes to both sides.
  axes.FromAnglesScaled(u(rng) * 3.0f, u(rng) * 1.5f, u(rng) * 3.0f,
                        scaled ? 1.5f + u(rng) * 0.5f : 1.0f);
  Matrix34 m;
  m.axes = axes;
  m.position = {u(rng) * 8.0f, u(rng) * 8.0f, u(rng) * 8.0f};
  return EntityTransform::FromMatrixChecked(m);
}

// Stricter than comparing floats: -0 and +0 differ here, while two NaNs with the same bits match.
bool SameTransformBits(const EntityTransform& a, const EntityTransform& b) {
  return std::memcmp(&a, &b, sizeof(EntityTransform)) == 0;
}

// Its type keeps its trees on the entity walk, which the store is checked against.
class StoreWalkedEntity : public Entity {
 public:
  void OnTransformChanged(const EntityTransform& world) override {}
};

// The same forest as walked entities and as store slots, parents before children.
class Forest {
 public:
  // Builds each node twice from the same draws. The store slot then copies the entity's world,
  // flags and local, so both sides start from identical bits.
  explicit Forest(int count, uint32_t seed) : rng_(seed) {
    for (int i = 0; i < count; ++i) {
      Entity* e = new StoreWalkedEntity();
      // The test for i == 0 comes first, which also keeps the modulo from dividing by zero. A
      // parent's index is below i, so its entity and slot exist already.
      const int parent = i == 0 || rng_() % 5 == 0 ? -1 : static_cast<int>(rng_() % i);
      const bool follows = rng_() % 6 != 0;
      const EntityTransform local = RandomTransform(rng_, rng_() % 4 == 0);
      if (parent < 0) {
        e->SetWorldTransform(local, false);
      } else {
        entities_[parent]->AddChild(e, -1, follows, &local, false);
      }
      entities_.push_back(e);
      parents_.push_back(parent);
      const Slot slot = store_.Allocate(nullptr);
      slots_.push_back(slot);
      if (parent >= 0) store_.SetParent(slot, slots_[parent]);
      // A child that does not follow its parent keeps its place in the tree but has auto transform
      // off, like the entity attached with follows false.
      store_.SetAutoTransform(slot, parent >= 0 && follows);
      store_.World(slot) = e->GetWorldTransform();
      // The entity flags are masked and stored unshifted, so the pass bits must have the same
      // positions in both flag words.
      store_.Bits(slot) = e->GetFlags() & TransformStore::kPassBits;
      if (e->GetHierarchy() != nullptr) store_.Local(slot) = e->GetHierarchy()->LocalTransform();
    }
    EXPECT_TRUE(store_.Reorder());
  }
  ~Forest() {
    for (Entity* e : entities_) e->Delete();
  }

  // Both sides must be marked with the same arguments, or ExpectSame reports a difference that
  // comes from the test itself.
  void MarkBoth(int i) {
    entities_[i]->MarkTransformDirty(0, true);
    store_.MarkDirty(slots_[i], true);
  }
  // Passes start at roots only and reach the children from there. A dirty child is found because
  // marking it also marks its ancestors.
  void UpdateBoth() {
    for (size_t i = 0; i < entities_.size(); ++i) {
      if (parents_[i] >= 0) continue;
      if (entities_[i]->GetFlags() & Entity::TRANSFORM_DIRTY) entities_[i]->Update();
      if (store_.IsDirty(slots_[i])) {
        // No slot of the forest is set to need the walk and the constructor has reordered the
        // store, so a refused sweep is a failure.
        EXPECT_TRUE(store_.Sweep(slots_[i], [](Slot) {}));
      }
    }
  }
  // A failing ASSERT returns from this function only; the calling test goes on with its next step.
  void ExpectSame() {
    for (size_t i = 0; i < entities_.size(); ++i) {
      const bool entity_dirty = (entities_[i]->GetFlags() & Entity::TRANSFORM_DIRTY) != 0;
      ASSERT_EQ(entity_dirty, store_.IsDirty(slots_[i])) << "entity " << i;
      ASSERT_TRUE(SameTransformBits(entities_[i]->GetWorldTransform(), store_.World(slots_[i])))
          << "entity " << i;
      const bool scaled = (entities_[i]->GetFlags() & Entity::SCALED) != 0;
      ASSERT_EQ(scaled, (store_.Bits(slots_[i]) & TransformStore::kScaled) != 0) << "entity " << i;
    }
  }

  std::mt19937 rng_;
  std::vector<Entity*> entities_;
  // Index i means the same node in entities_, parents_ and slots_. A parent is an index into them,
  // or -1 for a root.
  std::vector<int> parents_;
  std::vector<Slot> slots_;
  TransformStore store_;
};

TEST(TransformStoreTest, MarksAndSweepsAsTheEntityWalkDoes) {
  Forest forest(300, 7);
  forest.UpdateBoth();
  forest.ExpectSame();
  std::mt19937 rng(3);
  for (int frame = 0; frame < 4; ++frame) {
    for (int k = 0; k < 30; ++k) forest.MarkBoth(static_cast<int>(rng() % 300));
    // Compared before the pass runs, while the marks are still there to differ.
    forest.ExpectSame();
    // New locals for some dirty ones, so that the sweep has work that shows.
    for (int k = 0; k < 10; ++k) {
      const int i = static_cast<int>(rng() % 300);
      if (forest.entities_[i]->GetHierarchy() == nullptr) continue;
      const EntityTransform local = RandomTransform(rng, k % 3 == 0);
      forest.entities_[i]->GetHierarchy()->LocalTransform() = local;
      forest.store_.Local(forest.slots_[i]) = local;
      // The locals were written directly, past any setter, so without this mark a clean node would
      // keep its old world transform.
      forest.MarkBoth(i);
    }
    forest.UpdateBoth();
    forest.ExpectSame();
  }
}

TEST(TransformStoreTest, ReorderKeepsEachSlotsDataAndRangesFollowTheTree) {
  TransformStore store;
  std::vector<Slot> slots;
  for (int i = 0; i < 64; ++i) {
    slots.push_back(store.Allocate(nullptr));
    store.World(slots.back()).matrix.position = {static_cast<float>(i), 0.0f, 0.0f};
  }
  // Children made before their parents, then a subtree moved elsewhere.
  for (int i = 0; i < 63; ++i) store.SetParent(slots[i], slots[i / 2 + 32]);
  // Slot 40 moves from under 52 to under 3, whose chain runs 33, 48, 56, 60, 62, 63. Its own
  // children are 16 and 17, so no cycle arises and 63 stays the only root.
  store.SetParent(slots[40], slots[3]);
  EXPECT_FALSE(store.IsOrdered());
  {
    // While the scope lives Reorder refuses, and Sweep refuses a tree whose order is stale. The
    // reorder after the block succeeds because the scope has ended.
    TransformStore::PassScope pass(store);
    EXPECT_FALSE(store.Reorder());
    EXPECT_FALSE(store.Sweep(slots[63], [](Slot) {}));
  }
  ASSERT_TRUE(store.Reorder());
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(store.World(slots[i]).matrix.position.x, static_cast<float>(i));
  }
  // Clean everything, then mark one subtree: exactly it and its ancestors.
  for (Slot s : slots) {
    if (store.GetParent(s) == TransformStore::kNoSlot) {
      ASSERT_TRUE(store.Sweep(s, [](Slot) {}));
    }
  }
  for (Slot s : slots) ASSERT_FALSE(store.IsDirty(s));
  store.MarkDirty(slots[40], true);
  auto is_under = [&](Slot s, Slot top) {
    for (; s != TransformStore::kNoSlot; s = store.GetParent(s)) {
      if (s == top) return true;
    }
    return false;
  };
  for (Slot s : slots) {
    // Ten slots are dirty: 40, its children 16 and 17, and the seven ancestors from 3 up to 63.
    // The old parent 52 stays clean.
    EXPECT_EQ(store.IsDirty(s), is_under(s, slots[40]) || is_under(slots[40], s)) << s;
  }
}

TEST(TransformStoreTest, FreedSlotsComeBackCleanAndTheirChildrenBecomeRoots) {
  TransformStore store;
  std::vector<Slot> slots;
  for (int i = 0; i < 1000; ++i) {
    slots.push_back(store.Allocate(nullptr));
    if (i > 0) store.SetParent(slots[i], slots[(i - 1) / 3]);
    store.World(slots[i]).matrix.position = {static_cast<float>(i), 0.0f, 0.0f};
  }
  std::set<Slot> freed;
  for (int i = 0; i < 1000; i += 2) {
    store.Free(slots[i]);
    freed.insert(slots[i]);
  }
  EXPECT_EQ(store.LiveCount(), 500u);
  for (int i = 1; i < 1000; i += 2) {
    const Slot parent = store.GetParent(slots[i]);
    // For example 5 was put under 1, which stays live, while 7 was put under 2, which is freed and
    // must no longer be its parent.
    EXPECT_TRUE(parent == TransformStore::kNoSlot || freed.count(parent) == 0) << i;
  }
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(store.ReorderIfWorthIt());
    std::vector<Slot> again;
    for (int i = 0; i < 500; ++i) again.push_back(store.Allocate(nullptr));
    for (Slot s : again) {
      // The freed slots held positions and parents, so a reused one would show leftovers here. A
      // new slot also starts dirty, so that the first pass computes it.
      EXPECT_TRUE(SameTransformBits(store.World(s), EntityTransform::Identity()));
      EXPECT_EQ(store.GetParent(s), TransformStore::kNoSlot);
      EXPECT_TRUE(store.IsDirty(s));
    }
    for (Slot s : again) store.Free(s);
  }
  ASSERT_TRUE(store.Reorder());
  for (int i = 1; i < 1000; i += 2) {
    EXPECT_EQ(store.World(slots[i]).matrix.position.x, static_cast<float>(i));
  }
}

// Churn without passes (loading, a burst of short-lived entities) must not
// grow the arrays: new slots take the holes freed ones left, and the order
// holds for the roots that take them.
TEST(TransformStoreTest, HolesAreReusedWithoutAReorder) {
  TransformStore store;
  std::vector<Slot> slots;
  for (int i = 0; i < 100; ++i) slots.push_back(store.Allocate(nullptr));
  for (int round = 0; round < 50; ++round) {
    for (Slot s : slots) store.Free(s);
    slots.clear();
    for (int i = 0; i < 100; ++i) {
      slots.push_back(store.Allocate(nullptr));
      // The position is the place in the arrays, not the handle. Staying below 100 shows that each
      // round fills the holes of the last.
      ASSERT_LT(store.PositionOf(slots.back()), 100u) << "round " << round;
    }
  }
  EXPECT_TRUE(store.IsOrdered());
  store.World(slots[5]).matrix.position = {3.0f, 0.0f, 0.0f};
  store.Local(slots[6]).matrix.position = {1.0f, 0.0f, 0.0f};
  store.SetParent(slots[6], slots[5]);
  store.SetAutoTransform(slots[6], true);
  // Slot 6 may lie before its new parent in the arrays, and a sweep needs parents first. The
  // result is the parent's 3 plus the local 1.
  ASSERT_TRUE(store.Reorder());
  ASSERT_TRUE(store.Sweep(slots[5], [](Slot) {}));
  EXPECT_EQ(store.World(slots[6]).matrix.position.x, 4.0f);
}

TEST(TransformStoreTest, SweepLeavesTreesWithWalkedEntitiesUntouched) {
  struct Case {
    const char* name;
    bool dirty_child_needs_walk;
    bool swept;
  };
  const Case cases[] = {{"walked entity dirty", true, false}, {"walked entity clean", false, true}};
  for (const Case& c : cases) {
    TransformStore store;
    const Slot root = store.Allocate(nullptr);
    const Slot walked = store.Allocate(nullptr);
    const Slot plain = store.Allocate(nullptr);
    store.SetParent(walked, root);
    store.SetParent(plain, root);
    store.SetAutoTransform(walked, true);
    store.SetAutoTransform(plain, true);
    store.SetNeedsWalk(walked, true);
    store.Local(plain).matrix.position = {2.0f, 0.0f, 0.0f};
    store.World(root).matrix.position = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(store.Reorder());
    // New slots start dirty, so only the second case needs a call to make the walked slot clean.
    if (!c.dirty_child_needs_walk) store.ClearDirty(walked);
    EXPECT_EQ(store.Sweep(root, [](Slot) {}), c.swept) << c.name;
    EXPECT_EQ(store.IsDirty(plain), !c.swept) << c.name;
    // A refused sweep changes nothing: plain keeps the identity's 0 and stays dirty for the walk.
    // A completed one gives 1 + 2 = 3.
    EXPECT_EQ(store.World(plain).matrix.position.x, c.swept ? 3.0f : 0.0f) << c.name;
  }
}

TEST(TransformStoreTest, SweepReportsTheSlotsWhoseLinkNeedsRenewing) {
  TransformStore store;
  const Slot root = store.Allocate(nullptr);
  const Slot near = store.Allocate(nullptr);
  const Slot far = store.Allocate(nullptr);
  for (Slot s : {near, far}) {
    store.SetParent(s, root);
    store.SetAutoTransform(s, true);
  }
  store.Local(near).matrix.position = {0.25f, 0.0f, 0.0f};
  store.Local(far).matrix.position = {5.0f, 0.0f, 0.0f};
  ASSERT_TRUE(store.Reorder());
  store.Bits(root) |= TransformStore::kBoundsReset;
  std::vector<Slot> relinked;
  auto sweep = [&] {
    relinked.clear();
    EXPECT_TRUE(store.Sweep(root, [&](Slot s) { relinked.push_back(s); }));
    // Sorting makes the check independent of the visiting order. The expected lists rely on a new
    // store handing out ascending slots.
    std::sort(relinked.begin(), relinked.end());
  };
  sweep();
  EXPECT_EQ(relinked, (std::vector<Slot>{root, near, far}));
  EXPECT_EQ(store.Bits(root) & TransformStore::kBoundsReset, 0u);
  // Within its unit cell a move needs no link; out of it, or asked for, it does.
  store.Local(near).matrix.position = {0.5f, 0.0f, 0.0f};
  store.Local(far).matrix.position = {7.0f, 0.0f, 0.0f};
  store.Bits(root) |= TransformStore::kUpdateLink;
  // The new locals were written directly, so the children need the mark as well as the root.
  store.MarkDirty(root, true);
  sweep();
  // The root has not moved and is reported for its kUpdateLink bit alone. Far went from 5 to 7 and
  // left its cell; near went from 0.25 to 0.5 and stayed inside.
  EXPECT_EQ(relinked, (std::vector<Slot>{root, far}));
  // Near is not reported, yet its bounds still follow the move.
  EXPECT_EQ(store.Bounds(near).min.x, 0.5f);
  EXPECT_EQ(store.Bits(root) & TransformStore::kUpdateLink, 0u);
}

}  // namespace
}  // namespace tsr
