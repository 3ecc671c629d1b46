// Entities keep their transforms, bounds and pass bits in the transform
// store: trees of plain entities are swept, trees with anything more are
// walked. Both must leave every entity as the walk alone would, through
// reparenting (the store reorders), handlers that change the tree while it is
// walked, and slots freed and reused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/transform_store.h"

namespace tsr {
namespace {

// Its type makes every tree it is in take the walk; it may act once when its
// transform changes during a pass.
class WalkedEntity : public Entity {
 public:
  void OnTransformChanged(const EntityTransform& world) override {
    ++changes;
    if (!act) return;
    std::function<void()> action = std::move(act);
    act = nullptr;
    action();
  }
  std::function<void()> act;
  int changes = 0;
};

EntityTransform RandomTransform(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Matrix34 m;
  m.axes.FromAnglesScaled(u(rng) * 3.0f, u(rng) * 1.5f, u(rng) * 3.0f,
                          rng() % 4 == 0 ? 1.5f : 1.0f);
  m.position = {u(rng) * 8.0f, u(rng) * 8.0f, u(rng) * 8.0f};
  return EntityTransform::FromMatrixChecked(m);
}

EntityTransform SlotTransformAt(float x) {
  EntityTransform t = EntityTransform::Identity();
  t.matrix.position = {x, 0.0f, 0.0f};
  return t;
}

bool SameBits(const EntityTransform& a, const EntityTransform& b) {
  return std::memcmp(&a, &b, sizeof(EntityTransform)) == 0;
}

bool SameBox(const Aabb& a, const Aabb& b) {
  return std::memcmp(&a, &b, sizeof(Aabb)) == 0;
}

void UpdateRoots(const std::vector<Entity*>& entities) {
  for (Entity* e : entities) {
    if (e->GetParent() == nullptr && (e->GetFlags() & Entity::TRANSFORM_DIRTY)) e->Update();
  }
}

// The world transform from the local transforms, composed again from the
// top of the entity's auto-transform chain.
EntityTransform Recomputed(const Entity* e) {
  if (!e->IsAttachedWithAutoTransform()) return e->GetWorldTransform();
  return EntityTransform::Multiply(Recomputed(e->GetParent()), e->GetHierarchy()->LocalTransform());
}

void ExpectSettled(const std::vector<Entity*>& entities) {
  for (size_t i = 0; i < entities.size(); ++i) {
    const Entity* e = entities[i];
    ASSERT_EQ(e->GetFlags() & Entity::TRANSFORM_DIRTY, 0u) << "entity " << i;
    const float* got = &e->GetWorldTransform().matrix.axes.right.x;
    const EntityTransform want = Recomputed(e);
    const float* w = &want.matrix.axes.right.x;
    for (int k = 0; k < 12; ++k) {
      ASSERT_NEAR(got[k], w[k], 1e-3f * (1.0f + std::fabs(w[k]))) << "entity " << i;
    }
  }
}

// The same random forest twice, of plain entities and of walked ones, with
// the same edits each frame: local and world transforms, origins, scales,
// moves to other parents, deletions and new entities.
class TwinForests {
 public:
  explicit TwinForests(uint32_t seed) : rng_(seed) {
    for (int i = 0; i < 200; ++i) Create();
  }
  ~TwinForests() {
    for (int side = 0; side < 2; ++side) {
      for (Entity* e : entities_[side]) e->Delete();
    }
  }

  void Frame() {
    const int edits = 40;
    for (int k = 0; k < edits; ++k) {
      const size_t i = rng_() % entities_[0].size();
      const EntityTransform t = RandomTransform(rng_);
      const uint32_t op = rng_() % 8;
      const size_t other = rng_() % entities_[0].size();
      const bool follows = rng_() % 5 != 0;
      for (int side = 0; side < 2; ++side) Edit(op, entities_[side], i, other, t, follows);
      if (op == 6) Replace(i);
    }
    for (int side = 0; side < 2; ++side) UpdateRoots(entities_[side]);
  }

  void ExpectSame() {
    for (size_t i = 0; i < entities_[0].size(); ++i) {
      const Entity* plain = entities_[0][i];
      const Entity* walked = entities_[1][i];
      ASSERT_TRUE(SameBits(plain->GetWorldTransform(), walked->GetWorldTransform())) << i;
      ASSERT_TRUE(SameBox(plain->GetBounds(), walked->GetBounds())) << i;
      const uint32_t bits = Entity::SCALED | Entity::TRANSFORM_CHANGED | Entity::TRANSFORM_DIRTY;
      ASSERT_EQ(plain->GetFlags() & bits, walked->GetFlags() & bits) << i;
    }
    ExpectSettled(entities_[0]);
  }

  std::vector<Entity*> entities_[2];

 private:
  void Create() {
    const EntityTransform t = RandomTransform(rng_);
    const bool attach = !entities_[0].empty() && rng_() % 4 != 0;
    const size_t parent = attach ? rng_() % entities_[0].size() : 0;
    const bool follows = rng_() % 6 != 0;
    for (int side = 0; side < 2; ++side) {
      Entity* e = side == 0 ? new Entity() : new WalkedEntity();
      if (attach) {
        entities_[side][parent]->AddChild(e, -1, follows, &t, false);
      } else {
        e->SetWorldTransform(t, false);
      }
      entities_[side].push_back(e);
    }
  }

  // A deleted entity's place goes to a new one, which may reuse its slot.
  void Replace(size_t i) {
    for (int side = 0; side < 2; ++side) {
      entities_[side][i] = entities_[side].back();
      entities_[side].pop_back();
    }
    Create();
  }

  static void Edit(uint32_t op, std::vector<Entity*>& entities, size_t i, size_t other,
                   const EntityTransform& t, bool follows) {
    Entity* e = entities[i];
    switch (op) {
      case 0:
        e->SetLocalTransform(t);
        break;
      case 1:
        e->SetWorldTransform(t, false);
        break;
      case 2:
        e->SetOrigin(t.matrix.position);
        break;
      case 3:
        e->SetScale(t.scale + 0.25f);
        break;
      case 4:
        // Refused when it would close a cycle, on both sides alike.
        entities[other]->AddChild(e, -1, follows, &t, false);
        break;
      case 5:
        if (e->GetParent() != nullptr) e->GetParent()->RemoveChild(e, other % 2 == 0);
        break;
      case 6:
        e->Delete();
        break;
      default:
        e->MarkTransformDirty(0, true);
        break;
    }
  }

  std::mt19937 rng_;
};

TEST(EntityTransformSlotsTest, SweptTreesEndAsWalkedTreesThroughEditsMovesAndReuse) {
  TwinForests forests(17);
  UpdateRoots(forests.entities_[0]);
  UpdateRoots(forests.entities_[1]);
  forests.ExpectSame();
  for (int frame = 0; frame < 30; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    forests.Frame();
    forests.ExpectSame();
    if (HasFatalFailure()) return;
  }
}

// A chain root -> a -> b -> c, and beside it a second tree, both walked:
// the first changed entity of the pass acts on the tree before the pass has
// reached the rest of it.
TEST(EntityTransformSlotsTest, HandlersMayChangeTheTreeWhileItIsWalked) {
  struct Case {
    const char* what;
    // The handler's action, given the entities by name.
    std::function<void(std::vector<WalkedEntity*>&)> action;
    bool c_alive;
  };
  // Entities: 0 root, 1 a, 2 b, 3 c, 4 other root, 5 its child.
  const Case cases[] = {
      {"deletes the next entity of the walk", [](auto& e) { e[3]->Delete(); }, false},
      {"moves the rest of the chain to the other tree",
       [](auto& e) {
         const EntityTransform local = SlotTransformAt(5.0f);
         e[4]->AddChild(e[2], -1, true, &local, false);
       },
       true},
      {"makes another subtree dirty",
       [](auto& e) {
         e[5]->SetLocalTransform(SlotTransformAt(9.0f));
         e[3]->SetLocalTransform(SlotTransformAt(0.5f));
       },
       true},
      {"updates the other tree inside the pass",
       [](auto& e) {
         e[4]->SetWorldTransform(SlotTransformAt(-3.0f), false);
         e[4]->Update();
       },
       true},
      {"creates and frees many entities",
       [](auto& e) {
         // The store grows far past its size meanwhile: references into it
         // that the pass holds must stay where they are.
         std::vector<Entity*> made;
         for (int i = 0; i < 5000; ++i) {
           made.push_back(new Entity());
           if (i > 0) made[(i - 1) / 8]->AddChild(made[i], -1, true, nullptr, false);
         }
         made[0]->Update();
         for (Entity* m : made) m->Delete();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<WalkedEntity*> e;
    for (int i = 0; i < 6; ++i) e.push_back(new WalkedEntity());
    for (int i = 1; i < 4; ++i) {
      const EntityTransform local = SlotTransformAt(1.0f);
      ASSERT_TRUE(e[i - 1]->AddChild(e[i], -1, true, &local, false));
    }
    const EntityTransform local = SlotTransformAt(2.0f);
    ASSERT_TRUE(e[4]->AddChild(e[5], -1, true, &local, false));
    e[0]->Update();
    e[4]->Update();
    e[1]->act = [&] { c.action(e); };
    e[0]->SetWorldTransform(SlotTransformAt(10.0f), false);
    EXPECT_EQ(e[0]->Update(), Entity::kUpdated);
    std::vector<Entity*> alive;
    for (int i = 0; i < 6; ++i) {
      if (i != 3 || c.c_alive) alive.push_back(e[i]);
    }
    // What the handler left dirty is settled by the next pass.
    UpdateRoots(alive);
    ExpectSettled(alive);
    EXPECT_FLOAT_EQ(e[1]->GetWorldTransform().Origin().x, 11.0f);
    for (Entity* a : alive) a->Delete();
  }
}

TEST(EntityTransformSlotsTest, ReusedSlotsStartCleanAndKeptReferencesStayValid) {
  std::vector<Entity*> kept;
  for (int i = 0; i < 50; ++i) {
    kept.push_back(new Entity());
    kept.back()->SetWorldTransform(SlotTransformAt(static_cast<float>(i)), false);
    if (i % 5 != 0) kept[i - i % 5]->AddChild(kept.back(), -1, false, nullptr, false);
  }
  UpdateRoots(kept);
  const Vector3* origin = kept[7]->GetOriginPtr();
  const EntityTransform& world = kept[7]->GetWorldTransform();
  for (int round = 0; round < 4; ++round) {
    std::vector<Entity*> batch;
    for (int i = 0; i < 3000; ++i) {
      Entity* e = new Entity();
      EXPECT_TRUE(SameBits(e->GetWorldTransform(), EntityTransform::Identity()));
      EXPECT_NE(e->GetFlags() & Entity::TRANSFORM_DIRTY, 0u);
      EXPECT_EQ(e->GetFlags() & (Entity::SCALED | Entity::TRANSFORM_CHANGED), 0u);
      if (i % 3 != 0) batch[i - 1]->AddChild(e, -1, true, nullptr, false);
      e->SetScale(2.0f);
      batch.push_back(e);
    }
    // Taken while the store grew, read before any pass could reorder it.
    EXPECT_EQ(origin->x, 7.0f);
    EXPECT_EQ(world.Origin().x, 7.0f);
    UpdateRoots(batch);
    for (Entity* e : batch) e->Delete();
    UpdateRoots(kept);
  }
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(kept[i]->GetWorldTransform().Origin().x, static_cast<float>(i));
    EXPECT_EQ(kept[i]->GetParent() == nullptr, i % 5 == 0);
  }
  for (Entity* e : kept) e->Delete();
}

}  // namespace
}  // namespace tsr
