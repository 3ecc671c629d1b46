// Sorting script static arrays: numbers and texts by value against std::sort, objects by their
// attributed key member (nulls and dead objects first) or by address, the members that cannot
// be keys, and the attribute class a VM finds for itself.

#include "script/containers/static_array_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/script_args.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ScriptModule;

// Calls the native sort with one argument, the array's Variable serving both as the value and as
// its parameter description. The sort works in place and the result pointer is null, so tests read
// the element storage afterwards.
void CallSort(Variable* array) {
  void* values[] = {array};
  Variable* params[] = {array};
  ScriptArgs args{values, params};
  StaticArray::Sort(&args, nullptr);
}

// Creates an array with storage of its own, which the caller fills through Elements. Extra flags
// such as VAR_STRONG say how the elements are held.
Variable* NewArray(ScriptModule& m, VarType* type, uint32_t flags, uint32_t count) {
  return m.module()->NewVariable(type, VAR_STATIC_ARRAY | flags, count, true, "items");
}

// A static array over the caller's elements; a count past one dimension's 65535 takes two.
Variable* ArrayOver(ScriptModule& m, VarType* type, void* elements, uint32_t count) {
  // Created without elements; the pointer and the dimensions are filled in by hand below. The
  // caller's buffer must therefore outlive each use of the array.
  Variable* array = m.module()->NewVariable(type, VAR_STATIC_ARRAY, 0, false, "items");
  array->value.pointer = elements;
  // 100000 elements become 1000 by 100. A dim2 of 0 means a single dimension.
  const bool split = count > 0xFFFF;
  array->dim1 = static_cast<uint16_t>(split ? 1000 : count);
  array->dim2 = static_cast<uint16_t>(split ? count / 1000 : 0);
  // Catches a large count that is no multiple of 1000: 100500 would be cut to 1000 * 100 = 100000
  // elements.
  EXPECT_EQ(array->GetElementCount(), count);
  return array;
}

// The cast is unchecked, so T must match how the slots are stored: char* for texts, and tracker
// pointers rather than objects in a weak array.
template <typename T>
T* Elements(Variable* array) {
  return static_cast<T*>(array->value.pointer);
}

// Marks members as keys with fresh attribute instances. An instance holds its class's module,
// so the attributes are let go here, before the module (their class may be one of its own).
class KeyMarks {
 public:
  explicit KeyMarks(ScriptModule& m) : m_(m) {}
  ~KeyMarks() {
    for (Variable* value : values_) value->ReleaseReferences(value);
  }
  // Gives the member an attribute variable holding a new instance of the attribute class. The same
  // variable is recorded in values_, so that the destructor can let go of its references.
  void Mark(Variable* member, Class* attribute) {
    Variable* value = m_.module()->NewVariable(attribute, 0, 1, true, "attribute");
    value->value.pointer = attribute->NewInstance(false);
    member->attributes.Push(value);
    values_.push_back(value);
  }

 private:
  ScriptModule& m_;
  std::vector<Variable*> values_;
};

// "SortAttribute" where the sort looks for it: in the VM itself.
Class* AddSortAttribute(ScriptModule& m) {
  // Derives from the root class and adds no storage beyond a bare Instance. It is registered with
  // the root context, not with the test's module.
  auto* type = new Class(m.root(), "SortAttribute", sizeof(Instance), m.root()->rootClass);
  m.root()->AddType(type, 0);
  return type;
}

// Integers give unrelated objects a defined order, which < on their raw pointers does not promise.
// Null becomes 0 on the usual platforms and so comes first.
uintptr_t Address(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

TEST(StaticArraySortTest, NumbersSortLikeStdSort) {
  ScriptModule m;
  // A fixed seed makes a failing run repeatable. The patterns capture the generator by reference,
  // so its state runs on from one use to the next.
  std::mt19937 random(7);
  using Pattern = std::function<int32_t(uint32_t i, uint32_t n)>;
  // For n = 4, "descending" gives 4, 3, 2, 1 and "signs" gives -1, 0, -3, 0, which mixes negative
  // values with repeated zeros.
  const std::pair<const char*, Pattern> patterns[] = {
      {"ascending", [](uint32_t i, uint32_t) { return static_cast<int32_t>(i); }},
      {"descending", [](uint32_t i, uint32_t n) { return static_cast<int32_t>(n - i); }},
      {"equal", [](uint32_t, uint32_t) { return 4; }},
      {"signs", [](uint32_t i, uint32_t) { return i % 2 == 0 ? -1 - static_cast<int32_t>(i) : 0; }},
      {"few values", [&random](uint32_t, uint32_t) { return static_cast<int32_t>(random() % 3); }},
      {"random", [&random](uint32_t, uint32_t) { return static_cast<int32_t>(random()); }},
  };
  // Around the selection-sort limit of 8, and large enough for deep partitioning.
  for (uint32_t n : {0u, 1u, 2u, 3u, 8u, 9u, 10u, 17u, 1000u, 100000u}) {
    for (const auto& [name, value_of] : patterns) {
      SCOPED_TRACE(std::string(name) + " n=" + std::to_string(n));
      std::vector<int32_t> ints(n);
      std::vector<float> floats(n);
      for (uint32_t i = 0; i < n; ++i) {
        ints[i] = value_of(i, n);
        // Quarter steps give the floats fractions, so a sort that truncated them would show. The
        // negative ones matter too: compared as raw integer bits, they would come out in reverse.
        floats[i] = static_cast<float>(ints[i]) * 0.25f;
      }
      // The expected results start from copies taken here, because the sort overwrites the vectors
      // themselves.
      std::vector<int32_t> want_ints = ints;
      std::vector<float> want_floats = floats;
      CallSort(ArrayOver(m, m.root()->intType, ints.data(), n));
      CallSort(ArrayOver(m, m.root()->floatType, floats.data(), n));
      std::sort(want_ints.begin(), want_ints.end());
      std::sort(want_floats.begin(), want_floats.end());
      EXPECT_EQ(ints, want_ints);
      EXPECT_EQ(floats, want_floats);
    }
  }
}

TEST(StaticArraySortTest, TwoDimensionalArraySortsAsOneRun) {
  ScriptModule m;
  Variable* grid = NewArray(m, m.root()->intType, 0, 12);
  // 3 * 4 equals the 12 elements allocated above, so reshaping the array leaves its storage valid.
  grid->dim1 = 3;
  grid->dim2 = 4;
  const int32_t values[] = {5, -1, 11, 0, 7, 3, 9, -8, 2, 6, 1, 4};
  std::copy(std::begin(values), std::end(values), Elements<int32_t>(grid));
  CallSort(grid);
  const std::vector<int32_t> want = {-8, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11};
  // Reading the storage flat shows that rows are no boundary: -8 moves from index 7, in the second
  // row, to index 0.
  EXPECT_EQ(std::vector<int32_t>(Elements<int32_t>(grid), Elements<int32_t>(grid) + 12), want);
}

TEST(StaticArraySortTest, TextsSortByteWiseAndKeepTheirPointers) {
  ScriptModule m;
  const char* texts[] = {"b", "B", "a", "", "ab", "A", "~", "aa", "Ba", "0"};
  Variable* array = NewArray(m, m.root()->stringType, 0, std::size(texts));
  for (size_t i = 0; i < std::size(texts); ++i) {
    // The cast merely fits the text into the slot type; the sort exchanges the slots and does not
    // write to the characters.
    Elements<char*>(array)[i] = const_cast<char*>(m.module()->InternString(texts[i]));
  }
  // Remembers the pointers as they were, for the comparison after the sort.
  std::vector<char*> pointers(Elements<char*>(array), Elements<char*>(array) + std::size(texts));

  CallSort(array);
  std::vector<std::string> got;
  for (size_t i = 0; i < std::size(texts); ++i) got.emplace_back(Elements<char*>(array)[i]);
  // In byte order digits come before capitals, capitals before small letters and "~" last. A text
  // that begins another comes before it, as "B" before "Ba".
  const std::vector<std::string> want = {"", "0", "A", "B", "Ba", "a", "aa", "ab", "b", "~"};
  EXPECT_EQ(got, want);
  // The slots were exchanged, not the texts copied.
  std::vector<char*> after(Elements<char*>(array), Elements<char*>(array) + std::size(texts));
  // Both lists are put into pointer order so that they compare as collections: each original
  // pointer must still be there, as often as before.
  std::sort(pointers.begin(), pointers.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, pointers);
}

TEST(StaticArraySortTest, VectorsAreLeftAlone) {
  ScriptModule m;
  // Three vectors of three floats each, created without VAR_STATIC_ARRAY. The floats run from 9
  // down to 1, so sorting them in any way would be noticed.
  Variable* vectors = m.module()->NewVariable(m.root()->vectorType, 0, 3, true, "v");
  float* floats = Elements<float>(vectors);
  for (int i = 0; i < 9; ++i) floats[i] = static_cast<float>(9 - i);
  CallSort(vectors);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(floats[i], static_cast<float>(9 - i)) << i;
}

// Object arrays keyed by an attributed member of each kind, held strong and weak, with null and
// dead elements.
class ObjectSortTest : public ::testing::Test {
 protected:
  // Above the selection-sort limit of 8, so these arrays are large enough to be partitioned as
  // well.
  static constexpr uint32_t kObjects = 12;

  ObjectSortTest() {
    sort_attribute_ = AddSortAttribute(m_);
    // A derived attribute class marks a key as well.
    key_attribute_ = m_.AddClass("KeyAttribute", sort_attribute_);
    target_ = m_.AddManagedClass("Target");
  }
  // Clears the arrays in the destructor body, while m_ and the classes of the elements still
  // exist; the members are destroyed after it.
  ~ObjectSortTest() override {
    for (Variable* array : arrays_) array->ClearValue(array);
  }

  // `count` objects of the class; the caller's order of creation is no order of address.
  std::vector<RefPtr<ManagedInstance>> NewObjects(ManagedClass* type, uint32_t count) {
    std::vector<RefPtr<ManagedInstance>> objects;
    for (uint32_t i = 0; i < count; ++i) {
      objects.emplace_back(static_cast<ManagedInstance*>(type->NewInstance(false)));
    }
    return objects;
  }

  // A strong or weak array of the objects (null entries stay null).
  Variable* HoldAll(ManagedClass* type, const std::vector<Instance*>& objects, bool weak) {
    Variable* array =
        NewArray(m_, type, weak ? 0 : VAR_STRONG, static_cast<uint32_t>(objects.size()));
    // Each cell is assigned through the function for its kind of reference, so the array really
    // holds what ClearValue later gives up.
    for (size_t i = 0; i < objects.size(); ++i) {
      void* cell = Elements<void*>(array) + i;
      if (weak) {
        AssignWeakRef(cell, objects[i]);
      } else {
        AssignStrongRef(cell, objects[i]);
      }
    }
    arrays_.push_back(array);
    return array;
  }

  // The slots of a weak array hold trackers, not objects, so they must be resolved first. A dead
  // object then reads as null, just like an empty slot.
  Instance* ObjectAt(Variable* array, uint32_t i) {
    void* element = Elements<void*>(array)[i];
    if (Variable::IsWeakManagedRef(array)) {
      return GetTrackedInstance(static_cast<WeakPtrTracker*>(element));
    }
    return static_cast<Instance*>(element);
  }

  ScriptModule m_;
  // Must stay declared after m_: members are destroyed in reverse order, so the attributes are
  // released before the module goes.
  KeyMarks marks_{m_};
  Class* sort_attribute_;
  Class* key_attribute_;
  ManagedClass* target_;
  std::vector<Variable*> arrays_;
};

TEST_F(ObjectSortTest, KeyedByEachMemberKindWithNullsAndDeadFirst) {
  std::vector<RefPtr<ManagedInstance>> targets = NewObjects(target_, kObjects);
  // Object keys order by address, so after this sort targets[r] is the key of rank r, as kTexts[r]
  // is for texts.
  std::sort(targets.begin(), targets.end(),
            [](const auto& a, const auto& b) { return Address(a.Get()) < Address(b.Get()); });
  // Texts in byte order.
  const char* const kTexts[kObjects] = {"",  "0",  "A",  "B", "Z", "_",
                                        "a", "aa", "ab", "b", "z", "~"};

  struct Case {
    const char* what;
    VarType* type;
    uint32_t flags;
    // Writes the key of rank r (rank 0 orders first) into the member cell.
    std::function<void(void* cell, uint32_t r)> set;
  };
  ScriptContext* root = m_.root();
  // The int keys run from -30 to 25 and the float keys from -5.5 to 5.5, so both cross zero. A
  // weak key must order by the address of the object it tracks, not by that of the tracker.
  const Case cases[] = {
      {"int", root->intType, 0,
       [](void* cell, uint32_t r) {
         *static_cast<int32_t*>(cell) = static_cast<int32_t>(r) * 5 - 30;
       }},
      {"float", root->floatType, 0,
       [](void* cell, uint32_t r) { *static_cast<float*>(cell) = static_cast<float>(r) - 5.5f; }},
      {"string", root->stringType, 0,
       [&](void* cell, uint32_t r) {
         CellText(cell) = const_cast<char*>(m_.module()->InternString(kTexts[r]));
       }},
      {"strong object", target_, VAR_STRONG,
       [&](void* cell, uint32_t r) { AssignStrongRef(cell, targets[r].Get()); }},
      {"weak object", target_, 0,
       [&](void* cell, uint32_t r) { AssignWeakRef(cell, targets[r].Get()); }},
  };
  // A scrambled assignment of ranks to objects.
  std::vector<uint32_t> ranks(kObjects);
  // 7 and 12 share no factor, so each rank occurs exactly once: objects 0, 1, 2 get ranks 3, 10,
  // 5.
  for (uint32_t i = 0; i < kObjects; ++i) ranks[i] = (i * 7 + 3) % kObjects;

  for (const Case& c : cases) {
    for (bool weak : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (weak ? " in a weak array" : " in a strong array"));
      // Each combination gets a class name of its own, because all the classes go into the same
      // module.
      const std::string name = std::string("Keyed_") + c.what + (weak ? "_weak" : "_strong");
      ManagedClass* type = m_.AddManagedClass(name.c_str());
      // An unmarked member in front, so the key is not simply the first member of the object.
      m_.AddMember(type, "before", root->intType);
      Variable* key = m_.AddMember(type, "key", c.type, c.flags);
      // Marked with the derived attribute class, which must count just as the base class does.
      marks_.Mark(key, key_attribute_);
      Variable* later = m_.AddMember(type, "later", root->intType);
      marks_.Mark(later, sort_attribute_);  // only the first attributed member counts

      std::vector<RefPtr<ManagedInstance>> objects = NewObjects(type, kObjects);
      RefPtr<ManagedInstance> dying(static_cast<ManagedInstance*>(type->NewInstance(false)));
      // Nulls go in at the front and after object 4, and a weak array also gets the dying object
      // after object 7. That makes 14 elements in a strong array and 15 in a weak one.
      std::vector<Instance*> held = {nullptr};
      for (uint32_t i = 0; i < kObjects; ++i) {
        c.set(objects[i]->GetVariablePtr(static_cast<uint32_t>(key->memberIndex)), ranks[i]);
        *static_cast<int32_t*>(
            objects[i]->GetVariablePtr(static_cast<uint32_t>(later->memberIndex))) =
            -static_cast<int32_t>(ranks[i]);  // the reverse order, were it the key
        held.push_back(objects[i].Get());
        if (i == 4) held.push_back(nullptr);
        if (i == 7 && weak) held.push_back(dying.Get());
      }
      Variable* array = HoldAll(type, held, weak);
      // Has to come after HoldAll, which needs the object alive to track it. The weak array does
      // not keep it alive, so dropping this last strong reference ends it.
      dying.Release();  // a weak element now tracks a dead object

      std::vector<int32_t> counts;
      // Counted once the array is filled, so the array's own references are included and the sort
      // alone could change the numbers.
      for (const auto& object : objects) counts.push_back(object->RefCount());
      CallSort(array);

      // The two nulls, plus the dead object in a weak array, must all stand in front of the keyed
      // objects.
      const uint32_t empty = weak ? 3 : 2;
      for (uint32_t i = 0; i < empty; ++i) EXPECT_EQ(ObjectAt(array, i), nullptr) << i;
      for (uint32_t i = 0; i < kObjects; ++i) {
        const Instance* at = ObjectAt(array, empty + i);
        ASSERT_NE(at, nullptr) << i;
        const auto found = std::find_if(objects.begin(), objects.end(),
                                        [at](const auto& o) { return o.Get() == at; });
        ASSERT_NE(found, objects.end());
        // Finds which object stands here and looks up its rank. Object 0 has rank 3, for example,
        // so it must be the fourth after the empty elements.
        EXPECT_EQ(ranks[static_cast<size_t>(found - objects.begin())], i) << "position " << i;
      }
      // Sorting exchanged pointers: no count moved.
      for (uint32_t i = 0; i < kObjects; ++i) EXPECT_EQ(objects[i]->RefCount(), counts[i]);
    }
  }
}

TEST_F(ObjectSortTest, WithoutKeyObjectsOrderByAddress) {
  Class* plain = m_.AddClass("Plain");
  m_.AddMember(plain, "x", m_.root()->intType);
  // Plain instances in an array without VAR_STRONG: the test owns the objects and deletes them at
  // the end.
  Variable* raw = NewArray(m_, plain, 0, 11);
  std::vector<Instance*> objects;
  for (uint32_t i = 0; i < 10; ++i) objects.push_back(plain->NewInstance(false));
  std::vector<Instance*> held = objects;
  // The null goes into the middle, index 5 of 11, and reversing the list leaves it there, so the
  // sort itself has to bring it to the front.
  held.insert(held.begin() + 5, nullptr);
  std::reverse(held.begin(), held.end());
  std::copy(held.begin(), held.end(), Elements<Instance*>(raw));

  CallSort(raw);
  // The expected order comes from sorting the same list by address, where null counts as 0.
  std::sort(held.begin(), held.end(),
            [](const Instance* a, const Instance* b) { return Address(a) < Address(b); });
  ASSERT_EQ(held.front(), nullptr);
  EXPECT_TRUE(std::equal(held.begin(), held.end(), Elements<Instance*>(raw)));
  for (Instance* object : objects) object->DeleteObject();
}

TEST_F(ObjectSortTest, MembersThatCannotBeKeys) {
  ScriptContext* root = m_.root();
  // An 8-byte kind that the sort does not accept as a key.
  auto* qword = new VarType(m_.module(), KIND_QWORD, "qword", nullptr);
  qword->valueSize = 8;
  m_.module()->AddType(qword, 0);

  struct Member {
    const char* name;
    VarType* type;
    uint32_t flags;
    // 0 makes an ordinary member; "ints" uses 2 to become a static array.
    uint32_t count;
    bool attributed;
  };
  struct Case {
    const char* what;
    std::vector<Member> members;
    // What orders the array afterwards: the int member "key", the address, or nothing.
    enum { kByKey, kByAddress, kUnchanged } order;
  };
  // In the last case the search stops at "wide", the first marked member, and does not go on to
  // the usable "key" behind it. The whole array then keeps its order, without falling back to
  // addresses.
  const Case cases[] = {
      {"static arrays are passed over",
       {{"ints", root->intType, 0, 2, true},
        {"position", root->vectorType, 0, 0, true},
        {"key", root->intType, 0, 0, true}},
       Case::kByKey},
      {"an attribute of another class marks nothing",
       {{"key", root->intType, 0, 0, false}},
       Case::kByAddress},
      {"a static member has no storage in the object",
       {{"key", root->intType, 0, 0, false}, {"shared", root->intType, VAR_STATIC, 0, true}},
       Case::kByAddress},
      {"a key of another kind leaves the array alone",
       {{"wide", qword, 0, 0, true}, {"key", root->intType, 0, 0, true}},
       Case::kUnchanged},
  };
  Class* other_attribute = m_.AddClass("OtherAttribute");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManagedClass* type = m_.AddManagedClass(c.what);
    Variable* key = nullptr;
    for (const Member& member : c.members) {
      Variable* v = m_.AddMember(type, member.name, member.type, member.flags, member.count);
      // Unmarked members still get an attribute, but of an unrelated class, so it is the class
      // that decides and not the mere presence of an attribute.
      marks_.Mark(v, member.attributed ? sort_attribute_ : other_attribute);
      // Each case has a member called "key", marked or not, because the loop below writes its
      // values through it.
      if (std::string(member.name) == "key") key = v;
    }
    std::vector<RefPtr<ManagedInstance>> objects = NewObjects(type, kObjects);
    std::vector<Instance*> held;
    // The keys are a permutation of 0 to 11, as 5 and 12 share no factor: objects 0, 1, 2 get 2,
    // 7, 0.
    for (uint32_t i = 0; i < kObjects; ++i) {
      *static_cast<int32_t*>(objects[i]->GetVariablePtr(static_cast<uint32_t>(key->memberIndex))) =
          static_cast<int32_t>((i * 5 + 2) % kObjects);
      held.push_back(objects[i].Get());
    }
    // Against the order of creation, which may well be that of the addresses.
    std::reverse(held.begin(), held.end());
    Variable* array = HoldAll(type, held, /*weak=*/false);
    CallSort(array);

    // HoldAll copied the references into the array, so held still has the order from before the
    // sort. For kUnchanged this is already the expected result.
    std::vector<Instance*> want = held;
    if (c.order == Case::kByKey) {
      std::sort(want.begin(), want.end(), [key](const Instance* a, const Instance* b) {
        const auto index = static_cast<uint32_t>(key->memberIndex);
        return *static_cast<int32_t*>(a->GetVariablePtr(index)) <
               *static_cast<int32_t*>(b->GetVariablePtr(index));
      });
    } else if (c.order == Case::kByAddress) {
      std::sort(want.begin(), want.end(),
                [](const Instance* a, const Instance* b) { return Address(a) < Address(b); });
    }
    for (uint32_t i = 0; i < kObjects; ++i) EXPECT_EQ(ObjectAt(array, i), want[i]) << i;
  }
}

// Each VM finds its own attribute class: a sort in a later VM never sees the class of one that
// is gone, and a VM that declares the class gets keyed sorts whatever VM sorted first.
TEST(StaticArraySortVmTest, EachVmLooksUpItsOwnAttributeClass) {
  // Runs one sort in the given VM and reports which order came out. The marks are local to the
  // lambda, so the attributes are released while the caller's module still exists.
  auto sort_keyed_descending_by_address = [](ScriptModule& m) {
    KeyMarks marks(m);
    Class* item = m.AddClass("Item");
    Variable* key = m.AddMember(item, "key", m.root()->intType);
    // The VM's own classes decide the setup. Without the attribute class the key is marked with an
    // unrelated one, so the sort has to fall back to addresses.
    if (Class* attribute = m.root()->FindClassByName("SortAttribute", 0)) {
      marks.Mark(key, attribute);
    } else {
      marks.Mark(key, m.AddClass("NotTheAttribute"));
    }
    std::vector<Instance*> objects;
    for (int i = 0; i < 10; ++i) objects.push_back(item->NewInstance(false));
    std::sort(objects.begin(), objects.end(),
              [](const Instance* a, const Instance* b) { return Address(a) < Address(b); });
    // Keys run against the addresses, so the two orders differ everywhere.
    for (size_t i = 0; i < objects.size(); ++i) {
      *static_cast<int32_t*>(objects[i]->GetVariablePtr(static_cast<uint32_t>(key->memberIndex))) =
          100 - static_cast<int32_t>(i);
    }
    Variable* array = NewArray(m, item, 0, 10);
    std::copy(objects.begin(), objects.end(), Elements<Instance*>(array));
    // Makes the input match neither order, so a sort that did nothing would be reported as
    // "neither".
    std::swap(Elements<Instance*>(array)[2], Elements<Instance*>(array)[7]);
    CallSort(array);
    const bool by_address = std::equal(objects.begin(), objects.end(), Elements<Instance*>(array));
    // The keys fall from 100 to 91 as the addresses rise, so ascending keys are the address order
    // read backwards.
    const bool by_key = std::equal(objects.rbegin(), objects.rend(), Elements<Instance*>(array));
    for (Instance* object : objects) object->DeleteObject();
    return by_key ? "key" : by_address ? "address" : "neither";
  };

  {
    // Each VM lives in a block of its own and is gone before the next one starts. A class
    // remembered outside the VM would show up in the second block.
    ScriptModule first;
    // Must come before the lambda runs, since the lambda looks the class up to choose the mark.
    AddSortAttribute(first);
    EXPECT_STREQ(sort_keyed_descending_by_address(first), "key");
  }
  {
    ScriptModule without;
    EXPECT_STREQ(sort_keyed_descending_by_address(without), "address");
  }
  {
    // The sort before this one found no attribute class; that result must not carry over to a VM
    // that declares it.
    ScriptModule with;
    AddSortAttribute(with);
    EXPECT_STREQ(sort_keyed_descending_by_address(with), "key");
    // Found once and kept with the VM.
    EXPECT_TRUE(with.root()->sortAttributeLooked);
    // The class kept by the sort must be the one this VM finds by name.
    EXPECT_EQ(with.root()->sortAttributeClass, with.root()->FindClassByName("SortAttribute", 0));
  }
}

}  // namespace
}  // namespace tsr
