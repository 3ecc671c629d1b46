/*
 * Exercises entities directly: parent and child links, deletion, names, visuals, text
 * descriptions, physics merging, and the flags behind bounds and transforms. MakeEntity supplies
 * bare entities with fixed ids, and those ids appear in the world's recorded calls and in the
 * descriptions. With a RecordingWorld, a test compares the recorded calls as text lines, and
 * Delete only queues the entity, so such a test ends with DestroyQueued. Without a world, Delete
 * destroys an entity that nothing else holds at once, and its pointer must not be used afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/sources/entity_source.h"
#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_test_support.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "reflection/classes/base_class.h"
#include "support/script/script_test_tools.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"

namespace tsr {
namespace {

using test::RecordingWorld;
using Calls = std::vector<std::string>;

// The caller owns the raw pointer and must call Delete on it. If a world is passed, its queue must
// be emptied as well, before the world goes out of scope.
Entity* MakeEntity(uint64_t id, RecordingWorld* world = nullptr) {
  Entity* e = new Entity();
  e->SetID(id);
  e->SetWorld(world);
  return e;
}

TEST(EntityHierarchyTest, AttachingAnAncestorIsRefusedWithoutChange) {
  Entity* a = MakeEntity(1);
  Entity* b = MakeEntity(2);
  Entity* c = MakeEntity(3);
  // The second argument is the pivot, and -1 attaches the child without one.
  ASSERT_TRUE(a->AddChild(b, -1, true, nullptr, false));
  ASSERT_TRUE(b->AddChild(c, -1, true, nullptr, false));
  // The child itself, its parent and its grandparent would all close a cycle.
  EXPECT_FALSE(c->AddChild(c, -1, true, nullptr, false));
  EXPECT_FALSE(c->AddChild(b, -1, true, nullptr, false));
  EXPECT_FALSE(c->AddChild(a, -1, true, nullptr, false));
  // The chain must still read a, b, c from the top. GetRootParent climbs two levels from c, so a
  // link broken by a refused call would show here.
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(c->GetParent(), b);
  EXPECT_EQ(c->GetRootParent(), a);
  // Moving a child between unrelated parents is fine.
  EXPECT_TRUE(a->AddChild(c, -1, true, nullptr, false));
  // No RemoveChild came before this move: AddChild itself takes c from its old parent b.
  EXPECT_EQ(c->GetParent(), a);
  for (Entity* e : {c, b, a}) e->Delete();
}

TEST(EntityHierarchyTest, ChildrenOfADeletedEntityBecomeDirtyRoots) {
  Entity* parent = MakeEntity(1);
  Entity* child = MakeEntity(2);
  ASSERT_TRUE(parent->AddChild(child, -1, true, nullptr, false));
  // Clears the dirty flag that attaching left behind. Otherwise the check after the delete could
  // pass without the parent's deletion having marked anything.
  child->Update();
  ASSERT_FALSE(child->GetFlags() & Entity::TRANSFORM_DIRTY);
  parent->Delete();
  EXPECT_EQ(child->GetParent(), nullptr);
  // With no parent and no children left, the survivor has no hierarchy component either. It still
  // belongs to the test, which deletes it separately.
  EXPECT_EQ(child->GetHierarchy(), nullptr);
  EXPECT_TRUE(child->GetFlags() & Entity::TRANSFORM_DIRTY);
  child->Delete();
}

TEST(EntityHierarchyTest, DeletingAFrameChildLetsTheFormerRootDecideAgain) {
  RecordingWorld world;
  Entity* root = MakeEntity(1, &world);
  Entity* child = MakeEntity(2, &world);
  ASSERT_TRUE(root->AddChild(child, -1, true, nullptr, false));
  child->SetEventMask(EntityEvents::FRAME);
  // Drops the calls recorded while attaching the child and setting its mask, so that the
  // comparison covers the deletion alone.
  world.calls.clear();
  child->Delete();
  // The child is unlinked before its mask is cleared: the registration of
  // the root it left is decided again, then the child's own one.
  EXPECT_EQ(world.calls, (Calls{"Reevaluate #1", "Unregister #2", "UpdateMask #2", "Unlink #2",
                                "Queue #2", "Deleted #2"}));
  EXPECT_EQ(root->GetFirstChild(), nullptr);
  // The child was only queued above, so both entities are destroyed together by DestroyQueued.
  root->Delete();
  world.DestroyQueued();
}

TEST(EntityHierarchyTest, RemoveChildRefusalsChangeNothing) {
  RecordingWorld world;
  Entity* a = MakeEntity(1, &world);
  Entity* b = MakeEntity(2, &world);
  Entity* stranger = MakeEntity(3, &world);
  ASSERT_TRUE(a->AddChild(b, -1, true, nullptr, false));
  // Two different mismatches: the stranger has no parent at all, while b has one, but not the
  // entity being asked.
  EXPECT_FALSE(a->RemoveChild(stranger, false));
  EXPECT_FALSE(stranger->RemoveChild(b, false));
  // Here the link between a and b is real, so the refusal can come only from the world's lock.
  world.hierarchy_locked = true;
  EXPECT_FALSE(a->RemoveChild(b, false));
  // Moving the child needs the old parent to let it go.
  EXPECT_FALSE(stranger->AddChild(b, -1, true, nullptr, false));
  EXPECT_EQ(stranger->GetFirstChild(), nullptr);
  world.hierarchy_locked = false;
  EXPECT_EQ(b->GetParent(), a);
  // The same call that was refused under the lock now succeeds, which shows that the refusals left
  // b properly attached.
  EXPECT_TRUE(a->RemoveChild(b, false));
  for (Entity* e : {a, b, stranger}) e->Delete();
  world.DestroyQueued();
}

TEST(EntityLifecycleTest, DeleteWithAWorldQueuesOnceAndAgainDoesNothing) {
  RecordingWorld world;
  Entity* e = MakeEntity(5, &world);
  e->Delete();
  // The pointer is still valid because the world's queue keeps the entity until DestroyQueued.
  // That is also why IsDeleted can be read below.
  e->Delete();
  EXPECT_EQ(world.calls, (Calls{"Unlink #5", "Queue #5", "Deleted #5"}));
  EXPECT_TRUE(e->IsDeleted());
  world.DestroyQueued();
}

TEST(EntityLifecycleTest, RenamingWithAWorldGoesThroughItsNameMap) {
  RecordingWorld world;
  Entity* e = MakeEntity(4, &world);
  e->SetName("door");
  e->SetName("door");   // the same name: nothing
  e->SetName(nullptr);  // empty names are renamed too
  // Three SetName calls give two renames: from no name to "door", and from "door" to the empty
  // name that a null pointer stands for.
  EXPECT_EQ(world.calls, (Calls{"Rename #4", "Rename #4"}));
  EXPECT_STREQ(e->GetName().c_str(), "");
  // Without a world the new name is still stored, though no name map is involved. It also lets the
  // final Delete work without DestroyQueued.
  e->SetWorld(nullptr);
  e->SetName("lamp");
  EXPECT_STREQ(e->GetName().c_str(), "lamp");
  e->Delete();
}

TEST(EntityLifecycleTest, TheSameVisualAndDataKeepTheComponent) {
  Entity* e = MakeEntity(1);
  RefPtr<test::PivotVObject> object(new test::PivotVObject());
  EntityVisual* first = e->SetVObject(object.Get(), nullptr, 0);
  ASSERT_NE(first, nullptr);
  // The pointer comparison shows that the component was kept, not replaced by an equal one.
  // Passing a null object then removes it, and the call returns null.
  EXPECT_EQ(e->SetVObject(object.Get(), nullptr, 0), first);
  EXPECT_EQ(e->SetVObject(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(e->GetVisualComponent(), nullptr);
  e->Delete();
}

TEST(EntityDescribeTest, DescriptionsByNameVisualAndPrefab) {
  // Declared before the prefab, whose source points to this class, so that it is destroyed after
  // it.
  BaseClass entity_class("GenericEntity", nullptr);
  ResourceName prefab_name;
  // The text holds an id in braces followed by a path. The description of a prefab prints both,
  // while that of a visual object prints the path alone.
  ResourceNameFromText(prefab_name, "{0123456789ABCDEF}Prefabs/door.et");
  RefPtr<EntityPrefabData> prefab(
      new EntityPrefabData(RefPtr<EntitySource>(new EntitySource(&entity_class, prefab_name))));

  Entity* named = MakeEntity(17);
  named->SetName("door");
  named->SetOrigin({1.0f, 2.0f, 3.0f});
  Entity* plain = MakeEntity(18);
  Entity* from_prefab = MakeEntity(19);
  from_prefab->SetPrefabData(prefab.Get());
  // Without a name, the path of the shown visual object.
  Entity* shown = MakeEntity(20);
  RefPtr<test::PivotVObject> object(new test::PivotVObject());
  ResourceName object_name;
  ResourceNameFromText(object_name, "{1111111111111111}Objects/door.xob");
  object->SetResourceName(object_name);
  shown->SetVObject(object.Get(), nullptr, 0);

  struct Case {
    const Entity* entity;
    const char* text;
  };
  // The parentheses hold the name and the visual's path. A name without a visual leaves the second
  // place empty, as in ('door', ), an unnamed entity without a visual gives just (''), and a null
  // entity has a text of its own.
  const Case cases[] = {
      {nullptr, "\"ENTITY:NULL\""},
      {named, "@\"ENTITY:17\" ('door', ) at <1.000000 2.000000 3.000000>"},
      {plain, "@\"ENTITY:18\" ('') at <0.000000 0.000000 0.000000>"},
      {from_prefab,
       "@\"ENTITY:19\" ('') at <0.000000 0.000000 0.000000> "
       "@\"{0123456789ABCDEF}Prefabs/door.et\""},
      {shown, "@\"ENTITY:20\" ('','Objects/door.xob') at <0.000000 0.000000 0.000000>"},
  };
  for (const Case& c : cases) EXPECT_STREQ(DescribeEntity(c.entity).c_str(), c.text);

  // Log scopes describe their entity subjects the same way.
  const std::string logged = test::CaptureLog([&] {
    LogScope* scope = LogScope::PushEntity(ENTITY, "Init", named, 0);
    LogPrintf(NORMAL, ENTITY, "inside");
    // PushEntity can return null, in which case no scope of ours is open and Pop must not be
    // called.
    if (scope != nullptr) LogScope::Pop();
  });
  EXPECT_NE(logged.find("'entity @\"ENTITY:17\" ('door', ) at <1.000000 2.000000 3.000000>'"),
            std::string::npos)
      << logged;
  for (Entity* e : {named, plain, from_prefab, shown}) e->Delete();
}

// A body whose answers the test chooses, recording merges and splits.
class ChosenBody : public EntityPhysics {
  TSR_TYPED_ITEM(ChosenBody, EntityComponent);

 public:
  // The log is borrowed and must outlive the body. Several bodies may share one log, which then
  // shows their calls in order.
  ChosenBody(bool dynamic, bool merges, std::vector<std::string>* log)
      : dynamic_(dynamic), merges_(merges), log_(log) {}
  bool IsDynamic() const override { return dynamic_; }
  bool HasCompoundShape() const override { return merges_; }
  // Only the call is recorded. The null result means that no entity is handed back to
  // MergePhysics.
  Entity* MergeChild(Entity* child, bool) override {
    log_->push_back("merge");
    return nullptr;
  }
  void SplitChild(Entity* child, bool) override { log_->push_back("split"); }
  void SetTransform(const EntityTransform& world) override {}
  void GetWorldBounds(Aabb& out) const override { out = Aabb{}; }
  void UpdateSimulateEvents(Entity* entity, uint32_t old_mask, uint32_t new_mask) override {}
  bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) override {
    return false;
  }

 private:
  bool dynamic_;
  bool merges_;
  std::vector<std::string>* log_;
};

TEST(EntityPhysicsTest, MergeAndSplitRefusalsAreLoggedInOrder) {
  enum class Body { kNone, kStatic, kDynamic, kDynamicMerging };
  struct Case {
    Body parent;
    Body child;
    const char* merge_text;  // null: merged
    const char* split_text;
  };
  // The parent must have a body that is dynamic and compound, and the child must have a dynamic
  // body. The second row breaks two conditions, since a static body is also made without merging,
  // and its text shows that the dynamic check comes before the compound one.
  const Case cases[] = {
      {Body::kNone, Body::kDynamic,
       "Trying to merge physics from '%C' into invalid physics object '%P'",
       "Trying to split physics of '%C' from an invalid physics object '%P'"},
      {Body::kStatic, Body::kDynamic,
       "Trying to merge physics from '%C' into non-dynamic physics object '%P'",
       "Trying to split physics of '%C' from non-dynamic physics object '%P'"},
      {Body::kDynamic, Body::kDynamic,
       "Trying to merge physics from '%C' into unsupported physics object '%P'",
       "Trying to split physics of '%C' from unsupported physics object '%P'"},
      {Body::kDynamicMerging, Body::kNone, "Trying to merge invalid physics from '%C' into '%P'",
       "Trying to split invalid physics of '%C' from '%P'"},
      {Body::kDynamicMerging, Body::kStatic,
       "Trying to merge non-dynamic physics from '%C' into '%P'",
       "Trying to split non-dynamic physics of '%C' from '%P'"},
      {Body::kDynamicMerging, Body::kDynamic, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    // Turns a kind into the two answers of ChosenBody: kStatic gives false and false, kDynamic
    // true and false, kDynamicMerging true and true. For kNone the entity gets a null body.
    auto make_body = [&log](Body body) -> EntityPhysics* {
      if (body == Body::kNone) return nullptr;
      return new ChosenBody(body != Body::kStatic, body == Body::kDynamicMerging, &log);
    };
    Entity* parent = MakeEntity(1);
    Entity* child = MakeEntity(2);
    parent->SetPhysics(make_body(c.parent));
    child->SetPhysics(make_body(c.child));
    // Puts the descriptions of the child and the parent in place of %C and %P. Each text must
    // contain both marks, because replace throws when find has no match, and both entities must
    // still be alive.
    auto expected = [&](const char* text) {
      std::string line = text;
      line.replace(line.find("%C"), 2, DescribeEntity(child).c_str());
      line.replace(line.find("%P"), 2, DescribeEntity(parent).c_str());
      return line;
    };
    const std::string merged = test::CaptureLog([&] { parent->MergePhysics(child, nullptr); });
    // The split is tried even after a refused merge, because it makes the same checks on its own
    // and logs its own texts.
    const std::string split = test::CaptureLog([&] { parent->SplitPhysics(child); });
    if (c.merge_text == nullptr) {
      EXPECT_EQ(log, (std::vector<std::string>{"merge", "split"}));
      EXPECT_EQ(merged, "");
    } else {
      // A refusal must come before the body is asked: neither MergeChild nor SplitChild may have
      // run.
      EXPECT_TRUE(log.empty());
      EXPECT_NE(merged.find(expected(c.merge_text)), std::string::npos) << merged;
      EXPECT_NE(split.find(expected(c.split_text)), std::string::npos) << split;
    }
    parent->Delete();
    child->Delete();
  }
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

TEST(EntityFlagsTest, ProxyChildrenJoinTheParentsBoundsUntilTheLastLeaves) {
  test::RecordingWorld world;
  Entity* parent = MakeEntity(1, &world);
  Entity* proxy = MakeEntity(2, &world);
  Entity* other = MakeEntity(3, &world);
  proxy->SetFlags(Entity::PROXY | Entity::VISIBLE, false);
  proxy->SetOrigin({5.0f, 0.0f, 0.0f});
  // The plain child sits at x = -2, on the other side of the parent from the proxy at x = 5, so
  // each child would stretch a different end of the box.
  EntityTransform at_left = EntityTransform::Identity();
  at_left.matrix.position = {-2.0f, 0.0f, 0.0f};
  ASSERT_TRUE(parent->AddChild(proxy, -1, false, nullptr, false));
  ASSERT_TRUE(parent->AddChild(other, -1, true, &at_left, false));
  EXPECT_TRUE(parent->GetFlags() & Entity::HAS_PROXY_CHILDREN);
  parent->Update();
  // The proxy's box enters; the plain child's does not.
  EXPECT_FLOAT_EQ(parent->GetBounds().max.x, 5.0f);
  // The parent's own point at 0 and the proxy at 5 give a box from 0 to 5. Had the plain child
  // counted, the minimum would be -2.
  EXPECT_FLOAT_EQ(parent->GetBounds().min.x, 0.0f);
  ASSERT_TRUE(parent->RemoveChild(proxy, true));
  // The flag follows proxy children alone: the plain child is still attached, yet the flag is
  // cleared.
  EXPECT_FALSE(parent->GetFlags() & Entity::HAS_PROXY_CHILDREN);
  for (Entity* e : {other, proxy, parent}) e->Delete();
  world.DestroyQueued();
}

TEST(EntityFlagsTest, StaticBoundsOnlyGrowAndDynamicOnesRelinkByCells) {
  Entity* e = MakeEntity(1);
  // Stores a first box at the origin, against which the following moves are compared. The results
  // fit a maximum rounded up to whole units: 0 gives 0, 0.2 and 0.7 both give 1, and 1.5 gives 2.
  e->Update();
  e->SetOrigin({0.2f, 0.0f, 0.0f});
  EXPECT_TRUE(e->UpdateBounds());  // the maximum entered the next cell
  e->SetOrigin({0.7f, 0.0f, 0.0f});
  EXPECT_FALSE(e->UpdateBounds());  // the same unit cells
  e->SetOrigin({1.5f, 0.0f, 0.0f});
  EXPECT_TRUE(e->UpdateBounds());
  EXPECT_FALSE(e->UpdateBounds());  // the same box
  e->SetFlags(Entity::STATIC, false);
  e->SetOrigin({1.2f, 0.0f, 0.0f});
  // The point moved out of the stored box: stored anew.
  EXPECT_TRUE(e->UpdateBounds());
  // The old box stood at 1.5. A maximum of 1.2 shows that the new box replaced it and was not
  // joined with it.
  EXPECT_FLOAT_EQ(e->GetBounds().max.x, 1.2f);
  e->Delete();
}

TEST(EntityFlagsTest, PivotDirtyMarksOnlyChildrenAtThatPivot) {
  Entity* parent = MakeEntity(1);
  Entity* at_pivot = MakeEntity(2);
  Entity* no_pivot = MakeEntity(3);
  ASSERT_TRUE(parent->AddChild(at_pivot, 7, true, nullptr, false));
  ASSERT_TRUE(parent->AddChild(no_pivot, -1, true, nullptr, false));
  // Clears the dirty flags set by attaching, so that later flags come from
  // MarkChildrenAtPivotDirty.
  parent->Update();
  EXPECT_FALSE(parent->MarkChildrenAtPivotDirty(8));
  // As an argument here, -1 selects children at whatever pivot they have, such as the one at 7. A
  // child attached with -1 has no pivot and is left out.
  EXPECT_TRUE(parent->MarkChildrenAtPivotDirty(-1));
  EXPECT_TRUE(at_pivot->GetFlags() & Entity::TRANSFORM_DIRTY);
  EXPECT_FALSE(no_pivot->GetFlags() & Entity::TRANSFORM_DIRTY);
  for (Entity* e : {at_pivot, no_pivot, parent}) e->Delete();
}

TEST(EntityFlagsTest, ScaledWorldTransformsFromPhysics) {
  Entity* e = MakeEntity(1);
  Matrix34 m;
  m.SetIdentity();
  m.position = {1.0f, 2.0f, 3.0f};
  e->SetWorldTransformScaled(m, 2.0f);
  EXPECT_TRUE(e->GetFlags() & Entity::SCALED);
  EXPECT_FLOAT_EQ(e->GetWorldTransform().matrix.axes.forward.z, 2.0f);
  // The axes are built again from the unscaled matrix: forward.z goes from 2 back to 1. Scaling
  // the stored axes by 1 would have left 2.
  e->SetWorldTransformScaled(m, 1.0f);
  EXPECT_FALSE(e->GetFlags() & Entity::SCALED);
  EXPECT_FLOAT_EQ(e->GetWorldTransform().matrix.axes.forward.z, 1.0f);
  EXPECT_FLOAT_EQ(e->GetOriginPtr()->y, 2.0f);
  e->Delete();
}

}  // namespace
}  // namespace tsr
