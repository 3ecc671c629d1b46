// The "StaticArray" natives: what the registrator binds, Length, Reverse, and Copy with its
// clamping, its reference forms and overlapping ranges of one array.

#include "scriptapi/static_array_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/containers/static_array_sort.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/registration/registrator_walk.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/script/bound_natives.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ScriptModule;

// Calls the static-array natives directly as C++ functions on hand-built script variables and
// checks the raw slots they leave behind. The fixture keeps one function record with an int
// result; Call packs array variables and int cells into an argument block, presets the result and
// returns what is there afterwards. NewArray remembers the arrays it makes so that the destructor
// clears them, while variables made straight through the module are not on that list. The tests
// with object elements also check reference counts, so the order in which they store, release and
// clear matters.
class StaticArrayApiTest : public ::testing::Test {
 protected:
  StaticArrayApiTest() {
    // Call passes the native's address itself, so this one record can stand for whichever native
    // is under test and carry its result.
    native_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
    result_ = m_.SetResult(native_, m_.root()->intType);
  }
  ~StaticArrayApiTest() override {
    // Some tests clear their arrays by hand, and those are cleared a second time here, so
    // ClearValue has to accept an array it has already emptied. The body runs before the members
    // are destroyed, while the module still exists.
    for (Variable* array : arrays_) array->ClearValue(array);
  }

  // VAR_STATIC_ARRAY is added here, so callers pass just the flags for the reference form: 0,
  // VAR_UNTRACKED or VAR_STRONG.
  Variable* NewArray(VarType* type, uint32_t flags, uint32_t count) {
    Variable* array = m_.module()->NewVariable(type, VAR_STATIC_ARRAY | flags, count, true, "a");
    arrays_.push_back(array);
    return array;
  }
  Variable* NewInts(const std::vector<int32_t>& values) {
    Variable* array = NewArray(m_.root()->intType, 0, static_cast<uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), Ints(array));
    return array;
  }
  // Texts in VM blocks of their own, as script code builds them.
  Variable* NewTexts(const std::vector<std::string>& texts) {
    Variable* array = NewArray(m_.root()->stringType, 0, static_cast<uint32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
      // Keeping the std::string's own pointer would leave the slot dangling once the caller's
      // vector is gone.
      m_.root()->AssignStringValue(texts[i].c_str(), Texts(array) + i, true);
    }
    return array;
  }
  // The three accessors view the same element storage as ints, text pointers or object slots.
  // Nothing checks the choice, so it must fit the array's element type.
  static int32_t* Ints(Variable* array) { return static_cast<int32_t*>(array->value.pointer); }
  static char** Texts(Variable* array) { return static_cast<char**>(array->value.pointer); }
  static void** Slots(Variable* array) { return static_cast<void**>(array->value.pointer); }
  static std::vector<int32_t> IntsOf(Variable* array) {
    return {Ints(array), Ints(array) + array->GetElementCount()};
  }
  static std::vector<std::string> TextsOf(Variable* array) {
    // Each slot is turned into a std::string by its terminator, so this must not be used on an
    // array that has null texts.
    return {Texts(array), Texts(array) + array->GetElementCount()};
  }

  // Calls a native with the cells of the variables (ints as plain cells) and returns the int
  // result, or the marker -99 when none was written.
  int32_t Call(ScriptNative native, std::vector<Variable*> arrays, std::vector<int32_t> ints = {}) {
    std::vector<void*> values;
    std::vector<Variable*> params;
    for (Variable* array : arrays) {
      values.push_back(array);
      params.push_back(array);
    }
    // The cells get their final size up front because values keeps pointers into this vector;
    // growing it in the loop could move them and leave those pointers stale.
    std::vector<ScriptValue> cells(ints.size());
    for (size_t i = 0; i < ints.size(); ++i) {
      // Clearing the whole cell first leaves no stray bits beside the int member.
      cells[i].bits = 0;
      cells[i].i = ints[i];
      values.push_back(&cells[i]);
      params.push_back(int_param_);
    }
    // The marker goes into result_, not native_->result. Once a test has pointed native_->result
    // at another variable, the value returned here says nothing about the native, and the test
    // must read its own variable.
    result_->value.i = -99;
    ScriptArgs args{values.data(), params.data()};
    native(&args, native_);
    return result_->value.i;
  }

  // Declared first because int_param_ is created from its module during initialisation.
  ScriptModule m_;
  Funct* native_;
  Variable* result_;
  Variable* int_param_ = m_.module()->NewVariable(m_.root()->intType, 0, 0, true, "i");
  std::vector<Variable*> arrays_;
};

TEST_F(StaticArrayApiTest, RegistratorBindsTheFourNativesInOrder) {
  // The class is added before linking so that the registrator has something to resolve its name
  // to; the check below compares the very pointer.
  Class* type = m_.AddClass("StaticArray");
  CParser parser;
  EXPECT_TRUE(LinkScriptRegistrators(m_.module(), &parser));
  EXPECT_EQ(API::StaticArrayAPIRegistrator.scriptClass, type);

  test::ExpectNativesInOrder(type, {
                                       {"Sort", StaticArray::Sort},
                                       {"Reverse", StaticArray::Reverse},
                                       {"Copy", StaticArray::Copy},
                                       {"Length", StaticArray::Length},
                                   });
}

TEST_F(StaticArrayApiTest, LengthCountsEveryElement) {
  ScriptContext* root = m_.root();
  Variable* grid = NewArray(root->intType, 0, 12);
  // The dimensions are set by hand and must multiply to the element count: 4 * 3 = 12. Length
  // reports that total and not the first dimension.
  grid->dim1 = 4;
  grid->dim2 = 3;
  Variable* vector = m_.module()->NewVariable(root->vectorType, 0, 0, true, "v");
  Variable* two_vectors = m_.module()->NewVariable(root->vectorType, 0, 2, true, "v2");
  Variable* no_dims = m_.module()->NewVariable(root->intType, VAR_STATIC_ARRAY, 0, true, "h");
  // A vector counts as three floats, so one vector gives 3 and two give 6, even without
  // VAR_STATIC_ARRAY. An array with no elements gives 0.
  const std::pair<Variable*, int32_t> cases[] = {
      {grid, 12}, {vector, 3}, {two_vectors, 6}, {NewTexts({"a", "b"}), 2}, {no_dims, 0}};
  for (const auto& [array, length] : cases) {
    EXPECT_EQ(Call(StaticArray::Length, {array}), length) << array->name;
  }

  // Only an int result is written.
  native_->result = m_.module()->NewVariable(root->floatType, 0, 0, true, "f");
  // An int 12 written over this cell would change its bits, so finding 0.5 again shows that the
  // float result was left alone.
  native_->result->value.f = 0.5f;
  Call(StaticArray::Length, {grid});
  EXPECT_EQ(native_->result->value.f, 0.5f);
}

TEST_F(StaticArrayApiTest, ReverseMovesWholeSlots) {
  Variable* ints = NewInts({1, 2, 3, 4, 5});
  Call(StaticArray::Reverse, {ints});
  EXPECT_EQ(IntsOf(ints), (std::vector<int32_t>{5, 4, 3, 2, 1}));

  Variable* texts = NewTexts({"a", "b", "c"});
  // The block addresses are taken before the call, because afterwards slot 0 should hold the very
  // pointer that slot 2 held.
  std::vector<char*> blocks(Texts(texts), Texts(texts) + 3);
  Call(StaticArray::Reverse, {texts});
  EXPECT_EQ(TextsOf(texts), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(Texts(texts)[0], blocks[2]);  // the text moved, not copied

  Variable* vectors = m_.module()->NewVariable(m_.root()->vectorType, 0, 2, true, "v");
  auto* floats = static_cast<float*>(vectors->value.pointer);
  for (int i = 0; i < 6; ++i) floats[i] = static_cast<float>(i + 1);
  // The reversal works on single floats, not on whole vectors: 1 2 3 | 4 5 6 becomes 6 5 4 | 3 2
  // 1, where swapping vectors would give 4 5 6 | 1 2 3.
  Call(StaticArray::Reverse, {vectors});
  EXPECT_EQ(std::vector<float>(floats, floats + 6), (std::vector<float>{6, 5, 4, 3, 2, 1}));
}

TEST_F(StaticArrayApiTest, CopyClampsIndexesAndCounts) {
  struct Case {
    const char* what;
    int32_t d, s, c;
    int32_t copied;
    std::vector<int32_t> destination;
  };
  // The count is cut to what both arrays have left. Destination index 4 of 5 leaves one slot, so
  // 10 becomes 1. A negative count means as many as fit: from source index 1 of 3 that is 2. A
  // negative index copies nothing and is not moved up to 0.
  const Case cases[] = {
      {"all", 0, 0, 3, 3, {1, 2, 3, 0, 0}},
      {"past the end", 4, 0, 10, 1, {0, 0, 0, 0, 1}},
      {"negative destination index", -1, 0, 3, 0, {0, 0, 0, 0, 0}},
      {"negative source index", 0, -1, 3, 0, {0, 0, 0, 0, 0}},
      {"negative count", 1, 1, -1, 2, {0, 2, 3, 0, 0}},
      {"zero count", 0, 0, 0, 0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variable* source = NewInts({1, 2, 3});
    Variable* destination = NewInts({0, 0, 0, 0, 0});
    EXPECT_EQ(Call(StaticArray::Copy, {destination, source}, {c.d, c.s, c.c}), c.copied);
    EXPECT_EQ(IntsOf(destination), c.destination);
  }

  Variable* floats = NewArray(m_.root()->floatType, 0, 3);
  Variable* ints = NewInts({7, 7, 7});
  // Element types must match: floats are not converted to ints, the copy reports 0 and the
  // destination keeps its sevens.
  EXPECT_EQ(Call(StaticArray::Copy, {ints, floats}, {0, 0, 3}), 0);
  EXPECT_EQ(IntsOf(ints), (std::vector<int32_t>{7, 7, 7}));
}

// Within one array the copy behaves as if through a temporary, whichever way the ranges lie.
TEST_F(StaticArrayApiTest, CopyWithinOneArrayKeepsTheSourceRange) {
  struct Case {
    int32_t d, s;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
  };
  // The first two cases need opposite directions. Moving 0..3 up to 1..4 front to back would smear
  // the first value into 1 1 1 1 1, and moving 1..4 down to 0..3 back to front would give 5 5 5 5
  // 5.
  const Case cases[] = {
      {1, 0, {1, 1, 2, 3, 4}, {"a", "a", "b", "c", "d"}},
      {0, 1, {2, 3, 4, 5, 5}, {"b", "c", "d", "e", "e"}},
      {0, 0, {1, 2, 3, 4, 5}, {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.d) + " <- " + std::to_string(c.s));
    Variable* ints = NewInts({1, 2, 3, 4, 5});
    EXPECT_EQ(Call(StaticArray::Copy, {ints, ints}, {c.d, c.s, 4}), 4);
    EXPECT_EQ(IntsOf(ints), c.ints);

    Variable* texts = NewTexts({"a", "b", "c", "d", "e"});
    // Texts add a hazard that ints lack: storing into a slot also gives up its former block. In
    // the 0 <- 0 case, releasing the old text before reading the new one would destroy the source.
    EXPECT_EQ(Call(StaticArray::Copy, {texts, texts}, {c.d, c.s, 4}), 4);
    EXPECT_EQ(TextsOf(texts), c.texts);
  }
}

TEST_F(StaticArrayApiTest, CopiedTextsAreOwnedByTheDestination) {
  Variable* source = NewTexts({"one", "two"});
  // The destination starts with texts of its own, so the copy must also let go of those blocks.
  Variable* destination = NewTexts({"x", "y"});
  EXPECT_EQ(Call(StaticArray::Copy, {destination, source}, {0, 0, 2}), 2);
  EXPECT_EQ(TextsOf(destination), (std::vector<std::string>{"one", "two"}));
  EXPECT_NE(Texts(destination)[0], Texts(source)[0]);
  // Releasing the source leaves the copies intact (ASan would see a shared block).
  source->ClearValue(source);
  EXPECT_EQ(TextsOf(destination), (std::vector<std::string>{"one", "two"}));
}

// Object references by the forms of both arrays: each destination form counts what it holds and
// releases what it held; a dead weak source copies as null.
TEST_F(StaticArrayApiTest, CopyObjectsByReferenceForm) {
  ManagedClass* item = m_.AddManagedClass("Item");
  enum Form { kRaw, kWeak, kStrong };
  // Indexed by Form, so the order must follow the enum. Weak is what an object array holds when
  // neither flag is given.
  const uint32_t flags_of[] = {VAR_UNTRACKED, 0, VAR_STRONG};
  auto store = [](Form form, void* cell, Instance* object) {
    if (form == kWeak) AssignWeakRef(cell, object);
    if (form == kStrong) AssignStrongRef(cell, object);
    // A raw slot takes the bare pointer and counts nothing, so the test itself must keep the
    // object alive.
    if (form == kRaw) CellPointer(cell) = object;
  };
  auto object_at = [](Form form, void* element) -> Instance* {
    // A weak slot holds the object's tracker rather than the object, so it has to be resolved
    // before pointers can be compared.
    return form == kWeak ? GetTrackedInstance(static_cast<WeakPtrTracker*>(element))
                         : static_cast<Instance*>(element);
  };

  for (Form from : {kRaw, kWeak, kStrong}) {
    for (Form to : {kRaw, kWeak, kStrong}) {
      SCOPED_TRACE("form " + std::to_string(from) + " -> " + std::to_string(to));
      RefPtr<ManagedInstance> a(static_cast<ManagedInstance*>(item->NewInstance(false)));
      RefPtr<ManagedInstance> old(static_cast<ManagedInstance*>(item->NewInstance(false)));
      RefPtr<ManagedInstance> dying(static_cast<ManagedInstance*>(item->NewInstance(false)));
      Variable* source = NewArray(item, flags_of[from], 2);
      Variable* destination = NewArray(item, flags_of[to], 2);
      store(from, Slots(source), a.Get());
      // Just the weak form gets the dying object: a raw slot would be left dangling and a strong
      // one would keep the object alive.
      store(from, Slots(source) + 1, from == kWeak ? dying.Get() : nullptr);
      store(to, Slots(destination), old.Get());
      // Filling both slots with the same object gives a strong destination two holds on it, a
      // count of 3 with the RefPtr, which the copy must bring back to 1.
      store(to, Slots(destination) + 1, old.Get());
      // This has to follow the stores, so that the source slot still holds a tracker whose object
      // is gone when Copy reads it.
      dying.Release();

      EXPECT_EQ(Call(StaticArray::Copy, {destination, source}, {0, 0, 2}), 2);
      EXPECT_EQ(object_at(to, Slots(destination)[0]), a.Get());
      EXPECT_EQ(object_at(to, Slots(destination)[1]), nullptr);
      // The base of 1 is the RefPtr above; a strong source slot and a strong destination slot add
      // one each. Strong to strong therefore gives 3, and raw to weak gives 1.
      EXPECT_EQ(a->RefCount(), 1 + (from == kStrong) + (to == kStrong));
      EXPECT_EQ(old->RefCount(), 1);  // both counted holds released
      if (to == kWeak) {
        EXPECT_EQ(Slots(destination)[0], a->GetTracker());
      }
      // Cleared while the RefPtrs still hold the objects; otherwise raw slots would keep addresses
      // of dead objects until the fixture is torn down.
      source->ClearValue(source);
      destination->ClearValue(destination);
    }
  }
}

TEST_F(StaticArrayApiTest, CopyReferencesWithinOneArray) {
  ManagedClass* item = m_.AddManagedClass("Item");
  for (bool weak : {false, true}) {
    SCOPED_TRACE(weak ? "weak" : "strong");
    std::vector<RefPtr<ManagedInstance>> objects;
    Variable* array = NewArray(item, weak ? 0 : VAR_STRONG, 5);
    for (uint32_t i = 0; i < 5; ++i) {
      objects.emplace_back(static_cast<ManagedInstance*>(item->NewInstance(false)));
      if (weak) {
        AssignWeakRef(Slots(array) + i, objects[i].Get());
      } else {
        AssignStrongRef(Slots(array) + i, objects[i].Get());
      }
    }
    EXPECT_EQ(Call(StaticArray::Copy, {array, array}, {1, 0, 4}), 4);
    const uint32_t want[] = {0, 0, 1, 2, 3};
    for (uint32_t i = 0; i < 5; ++i) {
      Instance* at = weak ? GetTrackedInstance(static_cast<WeakPtrTracker*>(Slots(array)[i]))
                          : static_cast<Instance*>(Slots(array)[i]);
      EXPECT_EQ(at, objects[want[i]].Get()) << i;
    }
    if (!weak) {
      // Slots now hold objects 0 0 1 2 3. Object 0 has its RefPtr and two slots, objects 1 to 3
      // have their RefPtr and one slot, and object 4 was overwritten, which leaves its RefPtr
      // alone.
      const int32_t counts[] = {3, 2, 2, 2, 1};
      for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(objects[i]->RefCount(), counts[i]) << i;
    } else {
      EXPECT_EQ(objects[0]->GetTracker()->RefCount(), 3);  // the object's own and two slots
    }
    // The array outlives this pass but the objects vector does not, so the slots let go here.
    array->ClearValue(array);
  }
}

}  // namespace
}  // namespace tsr
