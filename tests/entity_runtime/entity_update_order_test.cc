// The update pass walks each entity's children through a compact array: it
// must keep the sibling chain's order (newest first) through attaching,
// detaching, deleting and freeing children, and survive a handler that
// detaches a sibling while the pass runs.
#include <gtest/gtest.h>

#include <vector>

#include "entity_runtime/entities/entity.h"

namespace tsr {
namespace {

// Logs every change of its world transform; may detach a sibling on the way.
class LoggingEntity : public Entity {
 public:
  explicit LoggingEntity(std::vector<Entity*>* log) : log_(log) {}
  void OnTransformChanged(const EntityTransform& world) override {
    log_->push_back(this);
    if (detach_on_change != nullptr) {
      Entity* sibling = detach_on_change;
      detach_on_change = nullptr;
      GetParent()->RemoveChild(sibling, true);
    }
  }
  Entity* detach_on_change = nullptr;

 private:
  std::vector<Entity*>* log_;
};

EntityTransform OrderTransformAt(float x) {
  EntityTransform t = EntityTransform::Identity();
  t.matrix.position = {x, 0.0f, 0.0f};
  return t;
}

class EntityUpdateOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      children_.push_back(new LoggingEntity(&log_));
      const EntityTransform local = OrderTransformAt(static_cast<float>(i + 1));
      ASSERT_TRUE(parent_->AddChild(children_.back(), -1, true, &local, false));
    }
    parent_->Update();
  }
  void TearDown() override {
    for (Entity* child : children_) child->Delete();
    parent_->Delete();
  }

  // Moves the parent and runs the pass; returns the children in the order
  // they were recomputed.
  std::vector<Entity*> MoveParent(float x) {
    log_.clear();
    parent_->SetWorldTransform(OrderTransformAt(x), false);
    parent_->Update();
    return log_;
  }
  std::vector<Entity*> Chain() const {
    std::vector<Entity*> chain;
    for (Entity* c = parent_->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
      chain.push_back(c);
    }
    return chain;
  }

  std::vector<Entity*> log_;
  Entity* parent_ = new Entity();
  std::vector<LoggingEntity*> children_;
};

TEST_F(EntityUpdateOrderTest, ThePassFollowsTheSiblingChainThroughEveryChange) {
  LoggingEntity* a = children_[0];
  LoggingEntity* b = children_[1];
  LoggingEntity* c = children_[2];
  LoggingEntity* d = children_[3];
  EXPECT_EQ(MoveParent(10.0f), (std::vector<Entity*>{d, c, b, a}));
  EXPECT_EQ(Chain(), (std::vector<Entity*>{d, c, b, a}));

  ASSERT_TRUE(parent_->RemoveChild(b, true));
  EXPECT_EQ(MoveParent(20.0f), (std::vector<Entity*>{d, c, a}));
  EXPECT_EQ(b->GetParent(), nullptr);

  // Re-attached, b is the newest child again.
  const EntityTransform local = OrderTransformAt(2.0f);
  ASSERT_TRUE(parent_->AddChild(b, -1, true, &local, false));
  EXPECT_EQ(MoveParent(30.0f), (std::vector<Entity*>{b, d, c, a}));
  EXPECT_EQ(Chain(), (std::vector<Entity*>{b, d, c, a}));

  // A deleted child leaves the pass as it leaves the chain.
  c->Delete();
  children_.erase(children_.begin() + 2);
  EXPECT_EQ(MoveParent(40.0f), (std::vector<Entity*>{b, d, a}));
  EXPECT_FLOAT_EQ(a->GetWorldTransform().matrix.position.x, 41.0f);
  EXPECT_FLOAT_EQ(b->GetWorldTransform().matrix.position.x, 42.0f);
  EXPECT_FLOAT_EQ(d->GetWorldTransform().matrix.position.x, 44.0f);

  // Freed children are roots: the parent's pass no longer reaches them.
  parent_->DestroyComponentsAndChildren();
  EXPECT_EQ(Chain(), std::vector<Entity*>{});
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(MoveParent(50.0f), std::vector<Entity*>{});
  EXPECT_FLOAT_EQ(a->GetWorldTransform().matrix.position.x, 41.0f);
}

TEST_F(EntityUpdateOrderTest, AHandlerMayDetachTheSiblingTheOrderVisitsNext) {
  LoggingEntity* a = children_[0];
  LoggingEntity* b = children_[1];
  LoggingEntity* c = children_[2];
  LoggingEntity* d = children_[3];
  d->detach_on_change = c;
  EXPECT_EQ(MoveParent(10.0f), (std::vector<Entity*>{d, b, a}));
  EXPECT_EQ(c->GetParent(), nullptr);
  EXPECT_FLOAT_EQ(c->GetWorldTransform().matrix.position.x, 3.0f);
  EXPECT_FLOAT_EQ(a->GetWorldTransform().matrix.position.x, 11.0f);
  EXPECT_FLOAT_EQ(b->GetWorldTransform().matrix.position.x, 12.0f);
  EXPECT_EQ(Chain(), (std::vector<Entity*>{d, b, a}));
}

}  // namespace
}  // namespace tsr
