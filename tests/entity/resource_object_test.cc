#include "entity/resource_object.h"

#include <gtest/gtest.h>

#include "entity/resource_ref_ptr.h"
#include "reflection/base_class.h"
#include "reflection/property_set.h"

namespace tsr {
namespace {

TEST(ResourceObjectTest, IdentityAndAClearReleaseTag) {
  RefPtr<ResourceObject> object(new ResourceObject);
  EXPECT_STREQ(object->GetClassName(), "ResourceObject");
  EXPECT_EQ(object->GetTypeKey(), ClassHash("ResourceObject"));
  ASSERT_EQ(object->GetDepth(), 4u);
  uint64_t hashes[4];
  object->GetClassHashes(hashes);
  const char* chain[] = {"BaseItem", "SharedItem", "BaseResourceObject", "ResourceObject"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(hashes[i], ClassHash(chain[i])) << chain[i];
    EXPECT_EQ(object->IsA(ClassHash(chain[i])), i > 0) << chain[i];
  }
  EXPECT_FALSE(object->IsA(ClassHash("BaseContainer")));
  EXPECT_EQ(object->GetName().Get(), nullptr);
  EXPECT_EQ(object->releaseTag, 0);
}

TEST(ResourceObjectTest, ReleaseTagIsReachedThroughTheResourceBase) {
  // The way a script's Release finds it: a BaseResourceObject that answers
  // the ResourceObject test.
  RefPtr<ResourceObject> object(new ResourceObject);
  BaseResourceObject* base = object.Get();
  ResourceObject* found = ItemCast<ResourceObject>(base);
  ASSERT_EQ(found, object.Get());
  found->releaseTag = 1;
  EXPECT_EQ(object->releaseTag, 1);
}

// A container that counts its destructions.
struct CountedSet : PropertySet {
  CountedSet(BaseClass* set_class, int* destroyed)
      : PropertySet(set_class), destroyed_(destroyed) {}
  ~CountedSet() override { ++*destroyed_; }
  int* destroyed_;
};

class ResourceRefPtrTest : public ::testing::Test {
 protected:
  CountedSet* Make() { return new CountedSet(&class_, &destroyed_); }

  BaseClass class_{"Plain", nullptr};
  int destroyed_ = 0;
};

TEST_F(ResourceRefPtrTest, NewAncestorGainsAReferenceAndTheOldOneIsReleased) {
  RefPtr<BaseContainer> container(Make());
  RefPtr<BaseContainer> first(Make());
  BaseContainer* second = Make();  // held by the container alone

  ResourceRefPtr::Assign(container.Get(), first.Get());
  EXPECT_EQ(container->GetAncestor(), first.Get());
  EXPECT_EQ(first->RefCount(), 2);
  ResourceRefPtr::Assign(container.Get(), first.Get());  // the same: unchanged
  EXPECT_EQ(first->RefCount(), 2);

  ResourceRefPtr::Assign(container.Get(), second);
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(second->RefCount(), 1);
  EXPECT_EQ(destroyed_, 0);
  // Null releases the last reference of the old ancestor.
  ResourceRefPtr::Assign(container.Get(), nullptr);
  EXPECT_EQ(container->GetAncestor(), nullptr);
  EXPECT_EQ(destroyed_, 1);
}

TEST_F(ResourceRefPtrTest, AnAncestorOnlyTheOldChainHoldsSurvives) {
  // container -> middle -> root, the chain holding the only references; the
  // container skips the middle and takes its ancestor.
  RefPtr<BaseContainer> container(Make());
  BaseContainer* middle = Make();
  BaseContainer* root = Make();
  ResourceRefPtr::Assign(middle, root);
  ResourceRefPtr::Assign(container.Get(), middle);

  ResourceRefPtr::Assign(container.Get(), root);
  EXPECT_EQ(destroyed_, 1) << "the middle goes";
  EXPECT_EQ(container->GetAncestor(), root);
  EXPECT_EQ(root->RefCount(), 1);
  container.Release();
  EXPECT_EQ(destroyed_, 3);
}

}  // namespace
}  // namespace tsr
