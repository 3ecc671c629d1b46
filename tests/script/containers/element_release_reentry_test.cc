// Releasing elements runs their destructors, which are script: a destructor may read, clear,
// fill or drop the very container being cleared. Every such release must leave the container
// readable and release each element once.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/containers/script_hash_map.h"
#include "script/values/value_rules.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_lifecycle_hooks.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

class ElementReleaseReentryTest : public ::testing::Test {
 protected:
  ElementReleaseReentryTest() {
    DeclareScriptContainerClasses(m_.module());
    thing_ = m_.AddManagedClass("Thing");
    hooks_.SetDestructor(thing_, [this](Instance* self) {
      ++destroyed_;
      if (on_destroy_) on_destroy_(self);
    });
    list_ = Holder(test::ContainerClass(m_.module(), "array", "array<@Thing>", thing_));
    map_ = Holder(
        test::ContainerClass(m_.module(), "map", "map<int,@Thing>", m_.root()->intType, thing_));
  }
  ~ElementReleaseReentryTest() override {
    on_destroy_ = nullptr;
    list_->ClearValue(list_);
    map_->ClearValue(map_);
  }

  // A strong variable holding a new container of the class, as a script global would.
  Variable* Holder(Class* type) {
    Variable* holder = m_.module()->NewVariable(type, VAR_STRONG, 1, true, "holder");
    AssignStrongRef(holder, type->NewInstance(false));
    return holder;
  }
  ScriptContainerInstance* Of(Variable* holder) {
    return static_cast<ScriptContainerInstance*>(holder->value.pointer);
  }
  GenericArray<StrongInstancePointer>& List() {
    return Of(list_)->Elements<StrongInstancePointer>();
  }
  // A new thing with one count, the caller's to hand to a slot.
  StrongInstancePointer NewThing() {
    auto* thing = static_cast<ManagedInstance*>(thing_->NewInstance(false));
    AddReference(static_cast<WeakPtrBase*>(thing));
    return thing;
  }
  void Append(StrongInstancePointer thing) {
    StrongRefArray::InsertAt(List(), List().Count(), &thing);
  }
  void Put(int32_t key, StrongInstancePointer thing) {
    ScriptHashMap::InsertNew<ScriptInt, StrongInstancePointer>(&Of(map_)->Map(), key)->value =
        thing;
  }
  // Touches every live element, as a destructor walking the container would.
  uint32_t ReadAll() {
    uint32_t live = 0;
    for (StrongInstancePointer element : List()) live += element->GetClass() == thing_ ? 1 : 0;
    return live;
  }

  test::ScriptModule m_;
  test::LifecycleHooks hooks_{m_};
  ManagedClass* thing_ = nullptr;
  Variable* list_ = nullptr;
  Variable* map_ = nullptr;
  int destroyed_ = 0;
  std::function<void(Instance*)> on_destroy_;
};

TEST_F(ElementReleaseReentryTest, DestructorsThatReachTheArrayDuringItsClear) {
  struct Case {
    const char* what;
    std::function<void()> body;
    uint32_t left;  // elements the array holds after the clear
  };
  const Case cases[] = {
      {"reads it", [this] { EXPECT_EQ(ReadAll(), 0u); }, 0},
      {"clears it", [this] { StrongRefArray::Clear(List(), false); }, 0},
      // Growing it moves the elements to a new block while the outer clear still walks.
      {"fills it",
       [this] {
         if (List().Count() < 12) {
           for (int i = 0; i < 4; ++i) Append(NewThing());
         }
       },
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) Append(NewThing());
    destroyed_ = 0;
    on_destroy_ = [&](Instance*) { c.body(); };
    StrongRefArray::Clear(List(), false);
    on_destroy_ = nullptr;
    EXPECT_EQ(destroyed_, 3);
    EXPECT_EQ(List().Count(), c.left);
    EXPECT_EQ(ReadAll(), c.left);
    StrongRefArray::Clear(List(), false);
    EXPECT_EQ(m_.root()->liveInstances, 2) << "only the two containers are left";
  }
}

TEST_F(ElementReleaseReentryTest, ADestructorThatGrowsTheArrayDuringAShift) {
  for (int i = 0; i < 3; ++i) Append(NewThing());
  StrongInstancePointer kept[2] = {List()[1], List()[2]};
  on_destroy_ = [&](Instance*) {
    for (int i = 0; i < 4; ++i) Append(NewThing());  // 4 slots to 9: a new block
  };
  // Down by one over the first element, which goes.
  MoveAssignStrongRefs(List().Data() + 1, List().Data(), 2);
  on_destroy_ = nullptr;
  EXPECT_EQ(destroyed_, 1);
  ASSERT_EQ(List().Count(), 7u);
  EXPECT_EQ(List()[0], kept[0]);
  EXPECT_EQ(List()[1], kept[1]);
  EXPECT_EQ(List()[2], nullptr);
  StrongRefArray::Clear(List(), true);
  EXPECT_EQ(destroyed_, 7);
}

TEST_F(ElementReleaseReentryTest, ADestructorThatReadsTheArrayDuringAShrink) {
  for (int i = 0; i < 4; ++i) Append(NewThing());
  uint32_t seen = 0;
  // The cut elements are released once the array holds only what it keeps.
  on_destroy_ = [&](Instance*) { seen = ReadAll(); };
  StrongRefArray::Reallocate(List(), 2);
  on_destroy_ = nullptr;
  EXPECT_EQ(destroyed_, 2);
  EXPECT_EQ(seen, 2u);
  EXPECT_EQ(List().Capacity(), 2u);
}

TEST_F(ElementReleaseReentryTest, DestructorsThatFillTheMapDuringItsClear) {
  for (int32_t key = 0; key < 3; ++key) Put(key, NewThing());
  const uint32_t capacity = Of(map_)->Map().capacity;
  // Five more keys rebuild the table while the clear walks it.
  on_destroy_ = [&](Instance*) {
    if (Of(map_)->Map().count == 0) {
      for (int32_t key = 10; key < 15; ++key) Put(key, NewThing());
    }
  };
  ScriptHashMap::Clear<ScriptInt, StrongInstancePointer>(&Of(map_)->Map());
  on_destroy_ = nullptr;
  EXPECT_EQ(destroyed_, 3);
  EXPECT_EQ(Of(map_)->Map().count, 5u);
  EXPECT_EQ((ScriptHashMap::InsertNew<ScriptInt, StrongInstancePointer>(&Of(map_)->Map(), 12)),
            nullptr);

  // An undisturbed clear keeps the block and its capacity.
  ScriptHashMap::Clear<ScriptInt, StrongInstancePointer>(&Of(map_)->Map());
  EXPECT_EQ(destroyed_, 8);
  EXPECT_EQ(Of(map_)->Map().count, 0u);
  EXPECT_GE(Of(map_)->Map().capacity, capacity);
  EXPECT_EQ(m_.root()->liveInstances, 2);
}

}  // namespace
}  // namespace tsr
