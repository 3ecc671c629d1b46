/*
 * Drives the process-wide list of flushable objects through registering, flushing and
 * unregistering. The helper classes leave traces that the tests compare: a string of names and
 * levels in flush order, or the heap block count after an object deletes itself. Objects must
 * leave the list before they go out of scope, because the list outlives each test.
 */
#include "system/memory/flushable_object.h"

#include <gtest/gtest.h>

#include <string>

#include "system/memory/memory.h"

namespace tsr {
namespace {

std::string g_flushed;

class NamedFlushable : public FlushableObject {
 public:
  explicit NamedFlushable(char name) : name_(name) {}
  void Flush(uint32_t level) override { g_flushed += name_ + std::to_string(level); }

 private:
  char name_;
};

std::string FlushOrder(uint32_t level) {
  g_flushed.clear();
  FlushableObject::FlushAll(level);
  return g_flushed;
}

TEST(FlushableObjectTest, ListKeepsNewestFirstAcrossUnregistering) {
  NamedFlushable a('a'), b('b'), c('c');
  for (FlushableObject* object : {&a, &b, &c}) FlushableObject::Register(object);
  EXPECT_EQ(FlushOrder(2), "c2b2a2");

  FlushableObject::Unregister(&b);
  EXPECT_EQ(FlushOrder(0), "c0a0");
  FlushableObject::Unregister(&c);
  EXPECT_EQ(FlushOrder(0), "a0");
  // A second unregistering must not cut the list.
  FlushableObject::Unregister(&c);
  FlushableObject::Unregister(&b);
  EXPECT_EQ(FlushOrder(0), "a0");
  FlushableObject::Unregister(&a);
  EXPECT_EQ(FlushOrder(0), "");
}

class SelfRemovingFlushable : public FlushableObject {
 public:
  void Flush(uint32_t) override {
    Unregister(this);
    delete this;
  }
};

TEST(FlushableObjectTest, FlushMayRemoveAndDeleteItsObject) {
  const int64_t blocks = GetHeapBlockCount();
  NamedFlushable last('z');
  FlushableObject::Register(&last);
  // Registered last, so it is flushed first; the walk must still reach 'z' although the current
  // object is freed during its own Flush.
  FlushableObject::Register(new SelfRemovingFlushable);
  EXPECT_EQ(GetHeapBlockCount(), blocks + 1);  // on the engine heap
  EXPECT_EQ(FlushOrder(1), "z1");
  EXPECT_EQ(GetHeapBlockCount(), blocks);
  FlushableObject::Unregister(&last);
}

}  // namespace
}  // namespace tsr
