// Reading runs script: a value stored over an old one releases it, and clearing an array before
// refilling it releases its elements, so destructors run in the middle of a read. A destructor
// that drops the object or the array being filled must not pull it from under the read.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/serializer/serializer_fixture.h"
#include "script/values/value_rules.h"
#include "support/script/script_lifecycle_hooks.h"

namespace tsr::test {
namespace {

class SerializerReentryTest : public SerializerFixture {
 protected:
  SerializerReentryTest() {
    node_ = m_.AddManagedClass("Node");
    child_ = m_.AddManagedClass("Child");
    child_value_ = m_.AddMember(child_, "value", Int());
    node_child_ = m_.AddMember(node_, "child", child_, VAR_STRONG);
    node_value_ = m_.AddMember(node_, "value", Int());
    children_ = Container("array", "array<@Child>", child_);
  }

  int32_t& IntAt(Instance* object, const Variable* member) {
    return *static_cast<int32_t*>(MemberCell(object, member));
  }
  Instance* NewHeld(Class* type, void* cell) {
    Instance* object = type->NewInstance(false);
    AssignStrongRef(cell, object);
    return object;
  }

  LifecycleHooks hooks_{m_};
  ManagedClass* node_ = nullptr;
  ManagedClass* child_ = nullptr;
  Variable* child_value_ = nullptr;
  Variable* node_child_ = nullptr;
  Variable* node_value_ = nullptr;
  Class* children_ = nullptr;
};

TEST_F(SerializerReentryTest, ADestructorDroppingTheObjectBeingFilled) {
  Variable* holder = Cell(node_);
  Instance* node = NewHeld(node_, holder);
  NewHeld(child_, MemberCell(node, node_child_));
  // The old child goes when the null one read is stored, and takes the node's only owner.
  int destroyed = 0;
  hooks_.SetDestructor(child_, [&](Instance*) {
    ++destroyed;
    AssignStrongRef(holder, nullptr);
  });
  StartRead(Words({2, kNullSerializeCount, 5}));
  ASSERT_TRUE(S().ReadRoot(holder, holder));
  EXPECT_EQ(destroyed, 1);
  // The node was filled in place and stored back.
  ASSERT_EQ(CellPointer(holder), node);
  EXPECT_EQ(CellPointer(MemberCell(node, node_child_)), nullptr);
  EXPECT_EQ(IntAt(node, node_value_), 5);
}

TEST_F(SerializerReentryTest, ADestructorDroppingTheArrayBeingRefilled) {
  Variable* holder = Cell(children_);
  auto* list = static_cast<ScriptContainerInstance*>(NewHeld(children_, holder));
  for (int i = 0; i < 2; ++i) {
    StrongInstancePointer old = static_cast<ManagedInstance*>(child_->NewInstance(false));
    AddReference(static_cast<WeakPtrBase*>(old));
    StrongRefArray::InsertAt(list->Elements<StrongInstancePointer>(), 0, &old);
  }
  int destroyed = 0;
  // Clearing the old elements runs their destructors, which drop the list.
  hooks_.SetDestructor(child_, [&](Instance*) {
    ++destroyed;
    AssignStrongRef(holder, nullptr);
  });
  StartRead(Words({1, 1, 7}));
  ASSERT_TRUE(S().ReadRoot(holder, holder));
  EXPECT_EQ(destroyed, 2);
  ASSERT_EQ(CellPointer(holder), list);
  ASSERT_EQ(ScriptContainerCount(list), 1u);
  EXPECT_EQ(IntAt(list->Elements<StrongInstancePointer>()[0], child_value_), 7);
}

TEST_F(SerializerReentryTest, ADestructorDroppingTheSerializerMidRead) {
  Variable* own = Cell(file_class_);
  auto* serializer = static_cast<API::FileScriptSerializer*>(NewHeld(file_class_, own));
  serializer->Attach(std::make_unique<MemoryFile>(Words({2, kNullSerializeCount, 5})),
                     kFileModeRead);
  Variable* holder = Cell(node_);
  Instance* node = NewHeld(node_, holder);
  NewHeld(child_, MemberCell(node, node_child_));
  hooks_.SetDestructor(child_, [&](Instance*) { AssignStrongRef(own, nullptr); });
  const int32_t live = m_.root()->liveInstances;
  EXPECT_TRUE(serializer->ReadRoot(holder, holder));
  EXPECT_EQ(IntAt(node, node_value_), 5);
  EXPECT_EQ(m_.root()->liveInstances, live - 2) << "the child, then the serializer after its read";
}

}  // namespace
}  // namespace tsr::test
