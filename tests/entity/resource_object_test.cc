/*
 * Follows resource objects through naming, reference counting, loading and unloading, and checks
 * how containers hold their ancestors. The tests for loading and release use ProbeResource, which
 * notes resets, reads and its own destruction in a ProbeLog, together with a manager that records
 * releases and unloads without acting on them. What the last release does depends on the managed
 * flag and on whether a manager is installed: the object is either destroyed at once or handed
 * over alive. The closing tests count destroyed containers to pin down the order in which an
 * ancestor is taken and the old one dropped.
 */
#include "entity/resources/resource_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "entity/resources/resource_ref_ptr.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/property_set.h"
#include "resource_test_support.h"
#include "support/files/resource_names.h"
#include "support/process/eventually.h"

namespace tsr {
namespace {

using test::ProbeLog;
using test::ProbeResource;
using test::ResourceTest;

TEST(ResourceObjectTest, IdentityAndAClearReleaseTag) {
  RefPtr<ResourceObject> object(new ResourceObject);
  EXPECT_STREQ(object->GetClassName(), "ResourceObject");
  EXPECT_EQ(object->GetTypeKey(), ClassHash("ResourceObject"));
  // Stops on another depth, because the array below has room for four hashes.
  ASSERT_EQ(object->GetDepth(), 4u);
  uint64_t hashes[4];
  object->GetClassHashes(hashes);
  const char* chain[] = {"BaseItem", "SharedItem", "BaseResourceObject", "ResourceObject"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(hashes[i], ClassHash(chain[i])) << chain[i];
    // BaseItem is part of the chain but answers false to IsA, so the expected value is true from
    // index 1 on.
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

TEST(ResourceObjectTest, BaseResourceObjectAnswersItsOwnIdentity) {
  RefPtr<BaseResourceObject> object(new BaseResourceObject);
  EXPECT_STREQ(object->GetClassName(), "BaseResourceObject");
  EXPECT_EQ(object->GetDepth(), 3u);
  EXPECT_TRUE(object->IsA(ClassHash("SharedItem")));
  EXPECT_FALSE(object->IsA(ClassHash("BaseItem")));
  // An object of the plain base class has no ResourceRef, and it still reports itself loaded, with
  // type index 0.
  EXPECT_EQ(object->GetResourceRef(), nullptr);
  EXPECT_TRUE(object->IsLoaded());
  EXPECT_EQ(object->GetResourceTypeIndex(), 0);
}

TEST_F(ResourceTest, CanUnloadTwoFramesAfterTheLastUse) {
  // The limit is a difference of two frames: 12 - 10 = 2 allows unloading, 11 - 10 = 1 does not.
  // Across the wrap, 1 - 0xFFFFFFFF is 2 in 32-bit unsigned arithmetic, so that row allows it too.
  const struct {
    uint32_t used;
    uint32_t now;
    bool can_unload;
  } cases[] = {
      {10, 10, false},
      {10, 11, false},
      {10, 12, true},
      // The difference is taken unsigned, across the wrap of the frame number.
      {0xFFFFFFFFu, 0, false},
      {0xFFFFFFFFu, 1, true},
  };
  for (const auto& c : cases) {
    ResourceRef ref;
    SetGlobalFrameNumber(c.used);
    // MarkUsed takes the frame from the global number, which is why that is set first; the
    // argument is kept separately as lastUseValue.
    ref.MarkUsed(77);
    EXPECT_EQ(ref.lastUseFrame, c.used);
    EXPECT_EQ(ref.lastUseValue, 77);
    SetGlobalFrameNumber(c.now);
    EXPECT_EQ(ref.CanUnload(), c.can_unload) << c.used << " -> " << c.now;
  }
  // A pending load keeps it: see resource_loading_test.cc.
}

// The offset is the index after the last slash. In "a/b/c.xob" that slash is at 3, giving 4;
// without a slash it is 0; for "dir/" it equals the length, which leaves an empty file name.
TEST(ResourceObjectTest, FileNameOffsetFollowsTheLastSlash) {
  const struct {
    const char* path;
    uint16_t offset;
  } cases[] = {
      {"a/b/c.xob", 4}, {"c.xob", 0}, {"", 0}, {"dir/", 4}, {"a\\b.xob", 2},  // stored as "a/b.xob"
  };
  RefPtr<ResourceObject> object(new ResourceObject);
  for (const auto& c : cases) {
    object->SetResourceName(test::MakeName(1, c.path));
    EXPECT_EQ(object->fileNameOffset, c.offset) << c.path;
  }
  // The last row left the offset at 2, so a 0 here shows that clearing the name computes it anew.
  object->SetResourceName(ResourceName());
  EXPECT_EQ(object->fileNameOffset, 0);

  // A swap goes through SetResourceName on both sides, so both offsets follow their names.
  RefPtr<ResourceObject> other(new ResourceObject);
  object->SetResourceName(test::MakeName(1, "x/y.xob"));
  other->SetResourceName(test::MakeName(2, "zz.xob"));
  object->SwapResourceName(*other);
  EXPECT_STREQ(ResourceName::GetPath(object->GetName()).c_str(), "zz.xob");
  EXPECT_EQ(object->fileNameOffset, 0);
  EXPECT_STREQ(ResourceName::GetPath(other->GetName()).c_str(), "x/y.xob");
  EXPECT_EQ(other->fileNameOffset, 2);
  // Asked through its ResourceRef base, the object must give the very same name as through its
  // resource base.
  EXPECT_EQ(static_cast<ResourceRef*>(other.Get())->GetResourceName().Get(),
            other->GetName().Get());
}

TEST_F(ResourceTest, LastReleaseDestroysUnmanagedAndHandsManagedToTheManager) {
  ProbeLog log;
  ProbeResource* plain = new ProbeResource(&log, /*unloadable=*/true);
  // A new object starts without references, so one is taken here for ResourceRelease to drop as
  // the last.
  AddReference(plain);
  ResourceRelease(plain);
  EXPECT_EQ(plain, nullptr);
  EXPECT_EQ(log.destroyed, 1);
  // The object is unloadable and a manager is installed, so the missing managed flag is what keeps
  // the list empty.
  EXPECT_TRUE(manager_.unloads.empty()) << "an unmanaged object is not unloaded";
  EXPECT_TRUE(manager_.releases.empty());

  ProbeResource* managed = new ProbeResource(&log, /*unloadable=*/true);
  managed->managed = 1;
  managed->releaseTag = 1;
  RefPtr<ProbeResource> holder(managed);
  // Clears the holder and passes the object on with its release tag. The recording manager does
  // not destroy it, so the raw pointer stays valid and the test has to end the object itself.
  ResourceRelease(holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(log.destroyed, 1) << "the manager decides";
  ASSERT_EQ(manager_.releases.size(), 1u);
  EXPECT_EQ(manager_.releases[0].first, managed);
  EXPECT_EQ(manager_.releases[0].second, 1);
  // The manager's end for it unloads it through the manager first.
  managed->Destroy();
  EXPECT_EQ(log.destroyed, 2);
  ASSERT_EQ(manager_.unloads.size(), 1u);
  EXPECT_EQ(manager_.unloads[0], static_cast<ResourceRef*>(managed));
}

TEST_F(ResourceTest, ManagedObjectWithoutManagerIsDestroyed) {
  // The fixture's destructor puts the earlier manager back, so the test need not restore it.
  SetResourceManager(nullptr);
  ProbeLog log;
  ProbeResource* managed = new ProbeResource(&log, true);
  managed->managed = 1;
  AddReference(managed);
  ResourceRelease(managed);
  EXPECT_EQ(log.destroyed, 1);
}

TEST_F(ResourceTest, UnloadGoesThroughTheManagerOnlyForManagedUnloadableObjects) {
  // The first row meets all three conditions; each later row takes away one of them, which shows
  // that none can be left out.
  const struct {
    bool managed;
    bool unloadable;
    bool with_manager;
    size_t unloads;
  } cases[] = {
      {true, true, true, 1},
      {false, true, true, 0},
      {true, false, true, 0},
      {true, true, false, 0},
  };
  for (const auto& c : cases) {
    // The recorder is shared by the rows, so whatever the previous row left, its object's
    // destruction included, is dropped before counting.
    manager_.unloads.clear();
    SetResourceManager(c.with_manager ? &manager_ : nullptr);
    ProbeLog log;
    ProbeResource object(&log, c.unloadable);
    object.managed = c.managed ? 1 : 0;
    object.Unload();
    EXPECT_EQ(manager_.unloads.size(), c.unloads) << c.managed << c.unloadable << c.with_manager;
  }
}

TEST_F(ResourceTest, FirstReferenceOfAManagedObjectWaitsForItsTypeLock) {
  const int32_t type = manager_.RegisterResourceType();
  ProbeLog log;
  // Both objects have the same type and thus the same lock. They differ in the managed flag alone.
  ProbeResource managed(&log, false, type);
  ProbeResource plain(&log, false, type);
  managed.managed = 1;
  CriticalSection* lock = manager_.GetTypeLock(type);
  ASSERT_NE(lock, nullptr);

  // The test's thread plays the manager here, holding the type's lock while another thread asks
  // for references.
  lock->Enter();
  std::atomic<bool> plain_taken{false};
  std::atomic<bool> managed_taken{false};
  std::thread taker([&] {
    // The unmanaged object comes first: once it is taken, the thread is known to be running and to
    // have passed without the lock.
    AddReference(&plain);
    plain_taken = true;
    AddReference(&managed);
    managed_taken = true;
  });
  EXPECT_TRUE(test::Eventually([&] { return plain_taken.load(); }));
  // Gives the thread time to reach the second AddReference. Without the wait for the lock,
  // managed_taken would normally be true by the end of the pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(managed_taken.load()) << "passed the lock the manager holds";
  // The lock must be left before the join, since the thread is waiting for it and would not end
  // otherwise.
  lock->Leave();
  taker.join();
  EXPECT_TRUE(managed_taken.load());
  EXPECT_EQ(managed.RefCount(), 1);
  // Dropped without the last-reference action: the objects live on the stack.
  DropReference(&managed);
  DropReference(&plain);
}

TEST_F(ResourceTest, LoadReadsTheGivenStreamOrTheNamedFile) {
  temp_.Write("r.bin", "file bytes");
  ProbeLog log;
  RefPtr<ProbeResource> object(new ProbeResource(&log));

  const char text[] = "abc";
  // The length 3 leaves out the terminating zero, so exactly "abc" arrives.
  CBufferInputStream stream(text, 3);
  EXPECT_TRUE(object->Load(&stream, 7));
  EXPECT_EQ(log.resets, 1);
  EXPECT_EQ(log.data, "abc");
  EXPECT_EQ(log.last_argument, 7u);

  object->SetResourceName(test::MakeName(5, "$data:r.bin"));
  // With no stream given, the object's own name is opened through the "$data:" root. The data is
  // the file's alone, not "abc" followed by it, because ResetData ran before the reading.
  EXPECT_TRUE(object->Load(nullptr, 3));
  EXPECT_EQ(log.data, "file bytes");
  EXPECT_EQ(log.resets, 2);

  object->SetResourceName(test::MakeName(5, "$data:missing.bin"));
  // The count is remembered because a load without a source must fail before LoadFromStream is
  // called.
  const int reads = log.stream_reads;
  EXPECT_FALSE(object->Load(nullptr, 0));
  EXPECT_EQ(log.stream_reads, reads) << "nothing to read from";
  object->SetResourceName(ResourceName());
  EXPECT_FALSE(object->Load(nullptr, 0));
  // The file opened but the reading answered false.
  temp_.Write("empty.bin", "");
  object->SetResourceName(test::MakeName(5, "$data:empty.bin"));
  EXPECT_FALSE(object->Load(nullptr, 0));
}

TEST_F(ResourceTest, DestructionGivesTheFileHandleBack) {
  // Neither file is written in this test: a handle can be acquired for a path without the file
  // being there.
  const uint32_t object_handle = files_.AcquireHandle("$data:a.bin");
  const uint32_t ref_handle = files_.AcquireHandle("$data:b.bin");
  {
    // The log is declared before the object because the object's destructor still writes to it.
    ProbeLog log;
    RefPtr<ProbeResource> object(new ProbeResource(&log));
    object->fileHandle = object_handle;
    ResourceRef ref;
    ref.fileHandle = ref_handle;
  }
  EXPECT_FALSE(files_.HasHandle(object_handle));
  EXPECT_FALSE(files_.HasHandle(ref_handle));
}

// A container that counts its destructions.
struct CountedSet : PropertySet {
  // The counter is borrowed and must outlive the set, whose destructor increments it.
  CountedSet(BaseClass* set_class, int* destroyed)
      : PropertySet(set_class), destroyed_(destroyed) {}
  ~CountedSet() override { ++*destroyed_; }
  int* destroyed_;
};

class ResourceRefPtrTest : public ::testing::Test {
 protected:
  // The result has no reference yet. The caller gives it to a RefPtr or makes it an ancestor,
  // which then keeps it alive.
  CountedSet* Make() { return new CountedSet(&class_, &destroyed_); }

  // As fixture members, the class and the counter outlive the containers that the test bodies hold
  // in local pointers.
  BaseClass class_{"Plain", nullptr};
  int destroyed_ = 0;
};

TEST_F(ResourceRefPtrTest, NewAncestorGainsAReferenceAndTheOldOneIsReleased) {
  RefPtr<BaseContainer> container(Make());
  RefPtr<BaseContainer> first(Make());
  BaseContainer* second = Make();  // held by the container alone

  ResourceRefPtr::Assign(container.Get(), first.Get());
  EXPECT_EQ(container->GetAncestor(), first.Get());
  // One reference belongs to the local pointer, the other to the container.
  EXPECT_EQ(first->RefCount(), 2);
  ResourceRefPtr::Assign(container.Get(), first.Get());  // the same: unchanged
  EXPECT_EQ(first->RefCount(), 2);

  ResourceRefPtr::Assign(container.Get(), second);
  // The container's reference to first is given back while the local pointer keeps it alive, so
  // nothing has been destroyed yet.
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

  // The new ancestor has to gain its reference before the old one is released. The middle holds
  // the only reference to root, so releasing it first would destroy root too. In the right order
  // root goes from 1 to 2, and back to 1 when the middle is destroyed.
  ResourceRefPtr::Assign(container.Get(), root);
  EXPECT_EQ(destroyed_, 1) << "the middle goes";
  EXPECT_EQ(container->GetAncestor(), root);
  EXPECT_EQ(root->RefCount(), 1);
  // Destroys the container and with it the last reference to root, which brings the count from 1
  // to 3.
  container.Release();
  EXPECT_EQ(destroyed_, 3);
}

}  // namespace
}  // namespace tsr
