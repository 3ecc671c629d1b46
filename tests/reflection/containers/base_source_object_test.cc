// Creating containers from a descriptor, cloning sources and the nested
// objects a source holds: own copies of inherited objects and the linking of
// nested objects to their counterparts in the ancestor.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "reflection/classes/base_class.h"
#include "reflection/container_test_classes.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

using test::ContainerTestClasses;

// Records the merges of object arrays it is told about.
class SourceHolderClass : public BaseClass {
 public:
  SourceHolderClass() : BaseClass("ObjectHolder", nullptr) {}
  // Keeps only the variable index and ignores the container and the array, so a test can check
  // both which variable was merged and how often. The base class declares the hook const, which is
  // why the vector below is mutable.
  void OnObjectArrayMerged(BaseContainer* container, GenericArray<RefPtr<SharedItem>>* objects,
                           uint32_t index) const override {
    merged_indexes.push_back(index);
  }
  mutable std::vector<uint32_t> merged_indexes;
};

// Indexes into the holder class, in the order in which the fixture constructor adds the variables:
// kSpeed is 0, kPart is 2 and kOther is 4. Adding or moving a variable there means changing this
// list in the same way.
enum HolderVar : uint32_t { kSpeed, kPartList, kPart, kLabel, kOther };
enum PartVar : uint32_t { kSize, kInner };

// Holder: Speed, PartList (OBJECT_ARRAY of Part), Part (OBJECT of Part),
// Label, Other (OBJECT of Leaf). Part: Size, Inner (OBJECT of Leaf).
class NestedObjectTest : public ::testing::Test {
 protected:
  // Variables are added first and get their object class afterwards through GetVariable, which
  // looks them up by index. PartList and Part both name part_, so a search by class meets an array
  // before the single object.
  NestedObjectTest() {
    ContainerTestClasses::Add(holder_, VariableType::kScalar, "Speed", 0, "0.5");
    ContainerTestClasses::Add(holder_, VariableType::kObjectArray, "PartList", 0, nullptr);
    ContainerTestClasses::Add(holder_, VariableType::kObject, "Part", 0, nullptr);
    ContainerTestClasses::Add(holder_, VariableType::kString, "Label", 0, nullptr);
    ContainerTestClasses::Add(holder_, VariableType::kObject, "Other", 0, nullptr);
    holder_.GetVariable(kPartList).object_class = &part_;
    holder_.GetVariable(kPart).object_class = &part_;
    holder_.GetVariable(kOther).object_class = &leaf_;
    ContainerTestClasses::Add(part_, VariableType::kScalar, "Size", 0, "1");
    ContainerTestClasses::Add(part_, VariableType::kObject, "Inner", 0, nullptr);
    part_.GetVariable(kInner).object_class = &leaf_;
    ContainerTestClasses::Add(leaf_, VariableType::kInteger, "Value", 0, "0");
    // This class has one variable, at index 0, so kPart (index 2) lies past its end. That makes it
    // usable as an ancestor that is shorter than the holder.
    ContainerTestClasses::Add(short_, VariableType::kScalar, "Speed", 0, "0.5");
  }

  // Without a name the source gets a default ResourceName and counts as unnamed. The returned
  // pointer holds one reference, the one the count checks below call "ours".
  RefPtr<BaseSource> Source(BaseClass* cls, const char* name = nullptr) {
    ResourceName resource_name;
    if (name != nullptr) ResourceNameFromText(resource_name, name);
    return RefPtr<BaseSource>(new BaseSource(cls, resource_name));
  }
  // The slot takes a reference of its own next to the caller's, and the variable then counts as
  // set in this holder. Passing the same object for two holders makes them share it.
  static void SetObject(BaseContainer* holder, uint32_t index, BaseContainer* object) {
    *holder->GetWritableValue<VariableType::kObject>(index) = RefPtr<SharedItem>(object);
  }
  static void AddElement(BaseContainer* holder, BaseContainer* element) {
    holder->GetWritableArray<VariableType::kObjectArray>(kPartList)->Push(
        RefPtr<SharedItem>(element));
  }
  // Returns raw pointers in array order, so comparing two results checks identity and order
  // together. No references are taken, which leaves the RefCount checks undisturbed; the pointers
  // are good only while something else holds the elements.
  static std::vector<const SharedItem*> Elements(const BaseContainer* holder) {
    std::vector<const SharedItem*> out;
    for (const auto& item : *holder->GetArray<VariableType::kObjectArray>(kPartList)) {
      out.push_back(item.Get());
    }
    return out;
  }

  // The classes are fixture members, so they outlive the sources a test body creates from them.
  // GoogleTest builds a new fixture for each test, so merged_indexes starts empty and changes to a
  // class stay within one test.
  SourceHolderClass holder_;
  BaseClass part_{"ObjectPart", nullptr};
  BaseClass leaf_{"ObjectLeaf", nullptr};
  BaseClass short_{"ObjectShort", nullptr};
};

TEST_F(NestedObjectTest, CreateContainerMakesAnEmptySourceHeldOnce) {
  ResourceName name;
  ResourceNameFromText(name, "parts/wheel.part");
  RefPtr<BaseContainer> made = part_.CreateContainer(name);
  ASSERT_NE(made.Get(), nullptr);
  EXPECT_NE(ItemCast<BaseSource>(made.Get()), nullptr);
  EXPECT_EQ(made->GetClass(), &part_);
  EXPECT_EQ(made->RefCount(), 1);
  EXPECT_EQ(ResourceName::Compare(made->GetName(), name), 0);
  // IsEmpty is false although the iterator below finds no set value, so it can't be used to ask
  // whether anything has been set.
  EXPECT_FALSE(made->IsEmpty());
  ContainerIterator it;
  made->FirstSetValue(it);
  EXPECT_EQ(it.word, ContainerIterator::kNoValue);

  RefPtr<BaseContainer> unnamed = part_.CreateContainer(ResourceName());
  ASSERT_NE(unnamed.Get(), nullptr);
  EXPECT_FALSE(unnamed->HasResourceName());
}

TEST_F(NestedObjectTest, CloneCopiesOwnValuesAndKeepsTheAncestor) {
  // Speed is set only on the ancestor, to 7 where the class default is 0.5, and Label only on the
  // original. Reading 7 from the clone while IsSetHere is false shows that the value comes through
  // the ancestor and was not copied down.
  RefPtr<BaseSource> base = Source(&holder_);
  *base->GetWritableValue<VariableType::kScalar>(kSpeed) = 7.0f;
  RefPtr<BaseSource> original = Source(&holder_, "a.holder");
  original->SetValueFromText(kLabel, "own");
  SetAncestor(original.Get(), base.Get());

  RefPtr<BaseContainer> clone = original->Clone();
  ASSERT_NE(clone.Get(), nullptr);
  EXPECT_NE(clone.Get(), original.Get());
  EXPECT_EQ(clone->GetClass(), &holder_);
  EXPECT_EQ(ResourceName::Compare(clone->GetName(), original->GetName()), 0);
  EXPECT_EQ(clone->GetAncestor(), base.Get());
  EXPECT_EQ(base->RefCount(), 3);  // ours, the original's, the clone's
  EXPECT_FALSE(clone->IsSetHere(kSpeed));
  EXPECT_FLOAT_EQ(clone->GetFloat(kSpeed), 7.0f);
  EXPECT_STREQ(clone->GetString(kLabel), "own");

  // The copy is its own: changing it leaves the original alone.
  clone->SetValueFromText(kLabel, "changed");
  EXPECT_STREQ(original->GetString(kLabel), "own");
}

TEST_F(NestedObjectTest, MakeOwnObjectReplacesAnInheritedObjectOnce) {
  RefPtr<BaseSource> base = Source(&holder_);
  RefPtr<BaseSource> inherited = Source(&part_);
  SetObject(base.Get(), kPart, inherited.Get());
  RefPtr<BaseSource> derived = Source(&holder_);
  SetAncestor(derived.Get(), base.Get());

  BaseContainer* own = derived->MakeOwnObject(kPart);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, inherited.Get());
  EXPECT_EQ(own->GetClass(), &part_);
  // The new object inherits from the one it replaces, so values not set on it can still be read
  // from the inherited object.
  EXPECT_EQ(own->GetAncestor(), inherited.Get());
  EXPECT_FALSE(own->HasResourceName());
  EXPECT_TRUE(derived->IsSetHere(kPart));
  EXPECT_EQ(derived->GetObject(kPart), own);
  EXPECT_EQ(own->RefCount(), 1);  // held by the slot only
  EXPECT_EQ(base->GetObject(kPart), inherited.Get());
  // By now the slot holds an object that differs from the ancestor's, so a second call returns it
  // instead of making another.
  EXPECT_EQ(derived->MakeOwnObject(kPart), own);
}

TEST_F(NestedObjectTest, MakeOwnObjectKeepsADistinctOwnObjectAndReplacesASharedOne) {
  RefPtr<BaseSource> base = Source(&holder_);
  RefPtr<BaseSource> shared = Source(&part_);
  SetObject(base.Get(), kPart, shared.Get());
  RefPtr<BaseSource> derived = Source(&holder_);
  SetAncestor(derived.Get(), base.Get());

  RefPtr<BaseSource> distinct = Source(&part_);
  SetObject(derived.Get(), kPart, distinct.Get());
  EXPECT_EQ(derived->MakeOwnObject(kPart), distinct.Get());
  // An own object that is kept is returned as it is: MakeOwnObject does not link it to the
  // inherited one. Linking existing objects is the work of LinkNestedAncestors.
  EXPECT_EQ(distinct->GetAncestor(), nullptr);

  // The same object set here and in the ancestor is not an own copy.
  SetObject(derived.Get(), kPart, shared.Get());
  // Before this call shared also has three references: ours, the base's slot and the derived slot.
  // The call trades the derived slot's reference for one held as the new object's ancestor, so the
  // total stays at three.
  BaseContainer* own = derived->MakeOwnObject(kPart);
  EXPECT_NE(own, shared.Get());
  EXPECT_EQ(own->GetAncestor(), shared.Get());
  EXPECT_EQ(shared->RefCount(), 3);  // ours, the base's slot, the new object's ancestor
}

// In all three cases an object of the variable's class is still made and stored in the slot, but
// with no ancestor, as there is nothing to inherit from. In the last case index 2 must not be
// looked up in a class that has only index 0.
TEST_F(NestedObjectTest, MakeOwnObjectWithoutAnInheritedObject) {
  struct Case {
    const char* what;
    BaseClass* ancestor_class;  // null: no ancestor
  };
  const Case cases[] = {
      {"no ancestor", nullptr},
      {"ancestor without the object", &holder_},
      {"ancestor of a class that stops before the variable", &short_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<BaseSource> holder = Source(&holder_);
    RefPtr<BaseSource> ancestor;
    if (c.ancestor_class != nullptr) {
      ancestor = Source(c.ancestor_class);
      SetAncestor(holder.Get(), ancestor.Get());
    }
    BaseContainer* own = holder->MakeOwnObject(kPart);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetClass(), &part_);
    EXPECT_EQ(own->GetAncestor(), nullptr);
    EXPECT_EQ(holder->GetObject(kPart), own);
  }
}

TEST_F(NestedObjectTest, MakeOwnObjectNeedsAnObjectVariableWithAClass) {
  RefPtr<BaseSource> holder = Source(&holder_);
  // An object array names a class but holds no single object.
  EXPECT_EQ(holder->MakeOwnObject(kPartList), nullptr);
  EXPECT_FALSE(holder->IsSetHere(kPartList));
  // The class is changed after the holder was created; MakeOwnObject still sees it, and with no
  // class to create from it returns null and leaves the slot unset.
  holder_.GetVariable(kPart).object_class = nullptr;
  EXPECT_EQ(holder->MakeOwnObject(kPart), nullptr);
  EXPECT_FALSE(holder->IsSetHere(kPart));
}

TEST_F(NestedObjectTest, FindObjectByClassTakesTheFirstObjectVariableOfTheClass) {
  RefPtr<BaseSource> holder = Source(&holder_);
  // PartList names the Part class first but holds an array, not one object.
  BaseContainer* part = holder->FindObjectByClass(&part_);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(holder->GetObject(kPart), part);
  EXPECT_TRUE(holder->GetArray<VariableType::kObjectArray>(kPartList)->IsEmpty());
  EXPECT_EQ(holder->FindObjectByClass(&part_), part);

  BaseContainer* leaf = holder->FindObjectByClass(&leaf_);
  ASSERT_NE(leaf, nullptr);
  // Part now exists and its class has an Inner variable of the leaf class too, yet the result is
  // the holder's own Other: the search stays at the holder's variables and does not descend.
  EXPECT_EQ(holder->GetObject(kOther), leaf);
  EXPECT_EQ(holder->FindObjectByClass(&short_), nullptr);
}

TEST_F(NestedObjectTest, LinkNestedAncestorsLinksObjectsRecursively) {
  RefPtr<BaseSource> base = Source(&holder_);
  RefPtr<BaseSource> base_part = Source(&part_);
  RefPtr<BaseSource> base_inner = Source(&leaf_);
  SetObject(base.Get(), kPart, base_part.Get());
  SetObject(base_part.Get(), kInner, base_inner.Get());

  RefPtr<BaseSource> derived = Source(&holder_);
  RefPtr<BaseSource> own_part = Source(&part_);
  RefPtr<BaseSource> own_inner = Source(&leaf_);
  SetObject(derived.Get(), kPart, own_part.Get());
  SetObject(own_part.Get(), kInner, own_inner.Get());
  SetAncestor(derived.Get(), base.Get());

  // Objects are paired by variable: the derived Part with the base Part, then the Inner of each.
  // Both levels need only this one call on the outer holder.
  BaseContainer::LinkNestedAncestors(derived.Get());
  EXPECT_EQ(own_part->GetAncestor(), base_part.Get());
  EXPECT_EQ(own_inner->GetAncestor(), base_inner.Get());

  // An object that inherits from a stored resource keeps it; one whose
  // ancestor is unnamed is relinked.
  RefPtr<BaseSource> stored = Source(&part_, "{00000000000000AB}stored.part");
  SetAncestor(own_part.Get(), stored.Get());
  BaseContainer::LinkNestedAncestors(derived.Get());
  EXPECT_EQ(own_part->GetAncestor(), stored.Get());
  RefPtr<BaseSource> unnamed = Source(&part_);
  SetAncestor(own_part.Get(), unnamed.Get());
  BaseContainer::LinkNestedAncestors(derived.Get());
  EXPECT_EQ(own_part->GetAncestor(), base_part.Get());
  // A name that is only a path does not protect the link, unlike the one with the braced part
  // above, so the object is linked to the base's Part again.
  RefPtr<BaseSource> path_only = Source(&part_, "plain.part");
  SetAncestor(own_part.Get(), path_only.Get());
  BaseContainer::LinkNestedAncestors(derived.Get());
  EXPECT_EQ(own_part->GetAncestor(), base_part.Get());

  // An object shared with the ancestor must not become its own ancestor.
  SetObject(derived.Get(), kPart, base_part.Get());
  // Here the object and its counterpart are the same. Linking it would close the ancestor chain on
  // itself, and as an ancestor is held by a counted reference, the object would keep itself alive.
  BaseContainer::LinkNestedAncestors(derived.Get());
  EXPECT_EQ(base_part->GetAncestor(), nullptr);
}

TEST_F(NestedObjectTest, LinkNestedAncestorsLinksAndMergesObjectArraysByName) {
  RefPtr<BaseSource> base = Source(&holder_);
  RefPtr<BaseSource> a = Source(&part_, "a");
  RefPtr<BaseSource> b = Source(&part_, "b");
  RefPtr<BaseSource> unnamed = Source(&part_);
  for (BaseSource* e : {a.Get(), b.Get(), unnamed.Get()}) AddElement(base.Get(), e);

  RefPtr<BaseSource> derived = Source(&holder_);
  RefPtr<BaseSource> x = Source(&part_, "x");
  RefPtr<BaseSource> own_b = Source(&part_, "b");
  for (BaseSource* e : {x.Get(), own_b.Get()}) AddElement(derived.Get(), e);
  SetAncestor(derived.Get(), base.Get());

  BaseContainer::LinkNestedAncestors(derived.Get());
  EXPECT_EQ(own_b->GetAncestor(), b.Get());
  EXPECT_EQ(x->GetAncestor(), nullptr);
  // Inherited order with the own "b" in place of the inherited one, the
  // unnamed inherited element left out, then the own elements matching none.
  EXPECT_EQ(Elements(derived.Get()),
            (std::vector<const SharedItem*>{a.Get(), own_b.Get(), x.Get()}));
  // One entry means one merge: the hook ran once for PartList and not for the single-object
  // variables.
  EXPECT_EQ(holder_.merged_indexes, std::vector<uint32_t>{kPartList});
  EXPECT_EQ(b->RefCount(), 3);  // ours, the base's array, own "b"'s ancestor; not the merge
  // The merged list is written to the derived holder only; the base keeps its three elements,
  // including the unnamed one that was left out of the merge.
  EXPECT_EQ(Elements(base.Get()),
            (std::vector<const SharedItem*>{a.Get(), b.Get(), unnamed.Get()}));
}

TEST_F(NestedObjectTest, MergeNeedsAnAncestorThatSetsTheArray) {
  RefPtr<BaseSource> base = Source(&holder_);
  RefPtr<BaseSource> derived = Source(&holder_);
  RefPtr<BaseSource> x = Source(&part_, "x");
  AddElement(derived.Get(), x.Get());
  SetAncestor(derived.Get(), base.Get());

  // The merge is tried directly and then through LinkNestedAncestors. The base never set PartList,
  // so both leave the derived array as it was and the class is not notified.
  MergeInheritedObjectArray(derived.Get(), kPartList);
  BaseContainer::LinkNestedAncestors(derived.Get());
  EXPECT_EQ(Elements(derived.Get()), std::vector<const SharedItem*>{x.Get()});
  EXPECT_TRUE(holder_.merged_indexes.empty());
}

}  // namespace
}  // namespace tsr
