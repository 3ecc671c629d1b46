// Debug texts: measuring, the creators' refusals, the drawing order of the lists and its moves,
// and how references decide when a text leaves its list.

#include "scriptapi/debug_text/debug_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/values/value_rules.h"
#include "scriptapi/debug_text/debug_text_classes.h"
#include "scriptapi/debug_text/debug_text_list.h"
#include "scriptapi/debug_text/debug_text_natives.h"
#include "scriptapi/debug_text/debug_text_order.h"
#include "scriptapi/engine/base_world.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::ScriptModule;

// Creates, changes and releases debug texts through their bound natives, and compares the lists
// that hold them with the order and membership expected. The fixture links the three text classes
// and gives its world a list; Call turns plain values into the cells and variables a native takes.
// Created texts are kept alive by strong result variables gathered in held_, and Release clears
// these, which has to take the text out of its list. The default list is global state shared with
// the natives, so the fixture resets it at the end. Tests check linked_ before they use a class.
class DebugTextTest : public ::testing::Test {
 protected:
  // The numbers are the base font size, the width of a character and the height of a line at that
  // size, as the measuring cases below bear out.
  DebugTextTest() : list_(16.0f, 8.0f, 16.0f) {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    DebugTextClassRegistrator.Declare(args);
    DebugTextScreenSpaceClassRegistrator.Declare(args);
    DebugTextWorldSpaceClassRegistrator.Declare(args);
    text_ = m_.module()->FindClass("DebugText");
    screen_ = m_.module()->FindClass("DebugTextScreenSpace");
    world_space_ = m_.module()->FindClass("DebugTextWorldSpace");
    for (Class* type : {text_, screen_, world_space_}) {
      if (type != nullptr) type->typeFlags &= ~TYPE_NATIVE;  // as if the scripts declared it
    }
    // The base class is linked before the two derived from it, and a failure stops the chain and
    // leaves linked_ false.
    linked_ = DebugTextClassRegistrator.Link(args) &&
              DebugTextScreenSpaceClassRegistrator.Link(args) &&
              DebugTextWorldSpaceClassRegistrator.Link(args);
    world_type_ = m_.AddClass("World");
    // The creators find the list through the world they are given, so texts made with world_ end
    // up in list_.
    world_.debugTexts = &list_;
  }
  ~DebugTextTest() override {
    // This runs before any member is destroyed, so the texts can still take themselves out of
    // list_ while the module that owns the variables exists.
    for (Variable* held : held_) held->ClearValue(held);
    DefaultDebugTextList = nullptr;
  }

  Variable* NewVariable(VarType* type, uint32_t flags, uint32_t count = 1) {
    return m_.module()->NewVariable(type, flags, count, true, "v");
  }

  // One argument: the value as the native reads it, and the type its parameter variable is given.
  struct Arg {
    ScriptValue cell;
    VarType* type;
  };
  Arg Int(int32_t value) { return {{.i = value}, m_.root()->intType}; }
  Arg Float(float value) {
    Arg arg{{.bits = 0}, m_.root()->floatType};
    arg.cell.f = value;
    return arg;
  }
  Arg Text(const char* value) {
    return {{.pointer = const_cast<char*>(value)}, m_.root()->stringType};
  }
  // The cell holds the address of the caller's matrix, not a copy, so the matrix has to outlive
  // the call.
  Arg Matrix(Matrix34* m) { return {{.pointer = m}, m_.root()->vectorType}; }
  Arg Object(Instance* instance, VarType* type) { return {{.pointer = instance}, type}; }
  Arg World(BaseWorld* world) { return Object(world, world_type_); }

  // Gives null when the class has no function of that name, which the callers turn into a test
  // failure.
  Funct* Find(Class* type, const char* name) {
    const int32_t index = type->FindFunctionIndex(name);
    return index >= 0 ? type->functions[static_cast<uint32_t>(index)] : nullptr;
  }
  // Runs a native as the script machine would: cells carry the values, and the variables tell the
  // native their types and flags. For natives that work on a text, the text is the first argument.
  void Call(Class* type, const char* name, std::vector<Arg> args, Variable* result) {
    Funct* f = Find(type, name);
    ASSERT_NE(f, nullptr) << name;
    // The result is set on the shared function object and stays there after the call, so it is set
    // again on each call; null means the void result.
    f->result = result != nullptr ? result : m_.root()->voidResult;
    // The cells get their full size at once, because `values` keeps their addresses and growth
    // would move them.
    std::vector<ScriptValue> cells(args.size());
    std::vector<void*> values;
    std::vector<Variable*> params;
    for (size_t i = 0; i < args.size(); ++i) {
      cells[i] = args[i].cell;
      values.push_back(&cells[i]);
      // Parameters of the three text classes are marked strong; a world or a plain value is not.
      const bool managed =
          args[i].type == text_ || args[i].type == screen_ || args[i].type == world_space_;
      params.push_back(NewVariable(args[i].type, managed ? VAR_STRONG : 0));
    }
    ScriptArgs script_args{values.data(), params.data()};
    reinterpret_cast<ScriptNative>(f->code)(&script_args, f);
  }

  // A screen text made by the Create native into a strong result the fixture holds.
  DebugTextScreenSpace* CreateScreen(const char* text, int32_t flags, int32_t priority,
                                     int32_t background = 0, BaseWorld* world = nullptr,
                                     float size = 16.0f) {
    // The result has to be strong, as Create gives nothing to a weak one. A refused creation
    // leaves it null, and so the returned pointer is null too.
    Variable* result = HeldResult(screen_);
    Call(screen_, "Create",
         {World(world != nullptr ? world : &world_), Text(text), Int(flags), Float(1), Float(2),
          Float(size), Int(7), Int(background), Int(priority)},
         result);
    return static_cast<DebugTextScreenSpace*>(static_cast<Instance*>(result->value.pointer));
  }
  DebugTextWorldSpace* CreateWorld(const char* native, std::vector<Arg> args) {
    Variable* result = HeldResult(world_space_);
    Call(world_space_, native, std::move(args), result);
    return static_cast<DebugTextWorldSpace*>(static_cast<Instance*>(result->value.pointer));
  }
  Variable* HeldResult(Class* type) {
    Variable* result = NewVariable(type, VAR_STRONG);
    // Recorded here so that Release and the destructor can find the reference again.
    held_.push_back(result);
    return result;
  }
  // Clears the held results that point to `text`. If these were its last references the text is
  // gone, so the pointer must not be followed afterwards.
  void Release(DebugText* text) {
    for (Variable* held : held_) {
      if (held->value.pointer == static_cast<Instance*>(text)) held->ClearValue(held);
    }
  }

  ScriptModule m_;
  DebugTextList list_;
  BaseWorld world_;
  Class* text_ = nullptr;
  Class* screen_ = nullptr;
  Class* world_space_ = nullptr;
  Class* world_type_ = nullptr;
  bool linked_ = false;
  std::vector<Variable*> held_;
};

// Copies a list in its drawing order, so that tests can compare it with the texts they expect.
std::vector<DebugText*> Entries(const GenericArray<DebugText*>& list) {
  return {list.begin(), list.end()};
}

TEST_F(DebugTextTest, CreateMeasuresTheCentreOffsetFromTheList) {
  ASSERT_TRUE(linked_);
  DebugTextScreenSpace* made = CreateScreen("ab\ncde", 0, 0, 0, nullptr, 32.0f);
  ASSERT_NE(made, nullptr);
  // Size 32 over the base of 16 is a scale of 2. The longest line has 3 characters: 3 * 8 * 2 / 2
  // = 24. Two lines give 2 * 16 * 2 / 2 = 32. Both are negative, as they lead from the centre to
  // the corner.
  EXPECT_FLOAT_EQ(made->centerOffset.x, -24.0f);
  EXPECT_FLOAT_EQ(made->centerOffset.y, -32.0f);
  EXPECT_EQ(made->textColor, 7u);
  EXPECT_FLOAT_EQ(made->position.x, 1.0f);
  EXPECT_FLOAT_EQ(made->position.y, 2.0f);
  EXPECT_EQ(made->RefCount(), 1);  // the result's count only
  // Changing the text or size later keeps the offset.
  Call(text_, "SetText", {Object(made, screen_), Text("a much longer line")}, nullptr);
  Call(text_, "SetFontSize", {Object(made, screen_), Float(64)}, nullptr);
  EXPECT_FLOAT_EQ(made->centerOffset.x, -24.0f);
  Variable* text = NewVariable(m_.root()->stringType, 0);
  Call(text_, "GetText", {Object(made, screen_)}, text);
  EXPECT_STREQ(CellText(text), "a much longer line");
  // This variable is not in held_, so the fixture would not clear it.
  text->ClearValue(text);
}

TEST(DebugTextMeasureTest, CountsLinesAndTheLongestLine) {
  const DebugTextList list(16.0f, 8.0f, 16.0f);
  const DebugTextList no_base(0.0f, 8.0f, 16.0f);
  struct Case {
    const DebugTextList* owner;
    const char* text;
    float size;
    float x, y;
  };
  // The offset is minus half of the text's extent. For "abcd\n" at the base size that is 4 * 8 / 2
  // = 16 across and, with two lines, 2 * 16 / 2 = 16 down. An empty text still has one line, hence
  // -8. Without a list, or with a base size of zero, both parts are 0.
  const Case cases[] = {
      {&list, "ab\ncde", 32, -24, -32},
      {&list, "abcd\n", 16, -16, -16},  // a trailing break still opens a line
      {&list, "", 16, 0, -8},
      {nullptr, "abc", 16, 0, 0},
      {&no_base, "abc", 16, 0, 0},  // no division by a zero base size
  };
  for (const Case& c : cases) {
    const Vector2 offset = MeasureDebugTextCenterOffset(c.owner, c.text, c.size);
    EXPECT_FLOAT_EQ(offset.x, c.x) << c.text;
    EXPECT_FLOAT_EQ(offset.y, c.y) << c.text;
  }
}

TEST_F(DebugTextTest, CreatorsRefuseOnceTextsAndMissingLists) {
  ASSERT_TRUE(linked_);
  // A flag value of 4 marks a text as ONCE, which the creators refuse even though the world has a
  // list.
  EXPECT_EQ(CreateScreen("x", 4, 0), nullptr);
  // This world has no list and no default is set yet, so the text has nowhere to go.
  BaseWorld no_list;
  EXPECT_EQ(CreateScreen("x", 0, 0, 0, &no_list), nullptr);
  EXPECT_TRUE(list_.screenTexts.IsEmpty());
  // Without a world's list the default one takes the text.
  DebugTextList fallback(16.0f, 8.0f, 16.0f);
  DefaultDebugTextList = &fallback;
  DebugTextScreenSpace* made = CreateScreen("x", 0, 0, 0, &no_list);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->owner, &fallback);
  EXPECT_EQ(Entries(fallback.screenTexts), std::vector<DebugText*>{made});
  // Released while `fallback` still exists, so that its removal from that list can be seen.
  Release(made);
  EXPECT_TRUE(fallback.screenTexts.IsEmpty());
}

TEST_F(DebugTextTest, AnInfiniteTransformIsRefusedByTheCreatorButNotBySetTransform) {
  ASSERT_TRUE(linked_);
  Matrix34 bad;
  bad.FromPosition(Vector3{1, 2, 3});
  // One infinite component among the axes is enough for a refusal; the position is finite.
  bad.axes.up.y = std::numeric_limits<float>::infinity();
  const uint32_t first = GetLogHistory().GetEntryCount();
  EXPECT_EQ(CreateWorld("CreateInWorld", {World(&world_), Text("x"), Int(0), Matrix(&bad),
                                          Float(16), Int(0), Int(0), Int(0)}),
            nullptr);
  const std::string log = test::LogTextSince(first);
  EXPECT_NE(log.find("Invalid DebugTextWorldSpace transform"), std::string::npos) << log;
  EXPECT_NE(log.find("GUI"), std::string::npos) << log;
  // Create takes a position instead of a matrix, and a NaN in x alone has to be refused as well.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(CreateWorld("Create", {World(&world_), Text("x"), Int(0), Float(nan), Float(0),
                                   Float(0), Float(16), Int(0), Int(0), Int(0)}),
            nullptr);
  EXPECT_TRUE(list_.worldTexts.IsEmpty());
  EXPECT_TRUE(list_.inWorldTexts.IsEmpty());

  DebugTextWorldSpace* made =
      CreateWorld("Create", {World(&world_), Text("x"), Int(0), Float(4), Float(5), Float(6),
                             Float(16), Int(0), Int(0), Int(0)});
  ASSERT_NE(made, nullptr);
  // Create builds a transform that just moves the text, so it has to match this matrix byte for
  // byte.
  Matrix34 expected;
  expected.FromPosition(Vector3{4, 5, 6});
  EXPECT_EQ(std::memcmp(&made->transform, &expected, sizeof(Matrix34)), 0);
  Call(world_space_, "SetTransform", {Object(made, world_space_), Matrix(&bad)}, nullptr);
  Matrix34 out{};
  // GetTransform has the method signature, which takes the object apart from the arguments. Call
  // cannot run it, so the arguments are built by hand here, with a cell that points to `out`.
  Funct* get = Find(world_space_, "GetTransform");
  ASSERT_NE(get, nullptr);
  ScriptValue cell{.pointer = &out};
  void* values[] = {&cell};
  Variable* params[] = {NewVariable(m_.root()->vectorType, 0)};
  ScriptArgs args{values, params};
  reinterpret_cast<ScriptMethodNative>(get->code)(made, &args, get);
  // The infinity comes back unchanged, which shows that SetTransform stored the matrix as given.
  EXPECT_TRUE(std::isinf(out.axes.up.y));
  EXPECT_FLOAT_EQ(out.position.z, 3.0f);
}

TEST_F(DebugTextTest, PriorityAndBackgroundDecideTheScreenOrder) {
  ASSERT_TRUE(linked_);
  DebugTextScreenSpace* low = CreateScreen("low", 0, 1);
  DebugTextScreenSpace* high = CreateScreen("high", 0, 5);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  // The higher priority comes first, although it was created last.
  EXPECT_EQ(Entries(list_.screenTexts), (std::vector<DebugText*>{high, low}));

  Call(text_, "SetPriority", {Object(high, screen_), Int(0)}, nullptr);
  EXPECT_EQ(Entries(list_.screenTexts), (std::vector<DebugText*>{low, high}));
  Variable* priority = NewVariable(m_.root()->intType, 0);
  Call(text_, "GetPriority", {Object(high, screen_)}, priority);
  EXPECT_EQ(priority->value.i, 0);

  // Equal priorities: background ascending as unsigned, so 0x80000000 goes after 1.
  DebugTextScreenSpace* dark = CreateScreen("dark", 0, 1, static_cast<int32_t>(0x80000000u));
  DebugTextScreenSpace* light = CreateScreen("light", 0, 1, 1);
  const std::vector<DebugText*> order = Entries(list_.screenTexts);
  // Three texts share priority 1 and go by background: 0, 1, 0x80000000. Read as signed, the last
  // would be negative and come first. `high` now has priority 0 and ends the list.
  EXPECT_EQ(order, (std::vector<DebugText*>{low, light, dark, high}));

  // An unchanged value moves nothing; a changed colour re-sorts.
  Call(text_, "SetBackgroundColor", {Object(light, screen_), Int(1)}, nullptr);
  EXPECT_EQ(Entries(list_.screenTexts), order);
  // From 0 to 2, `low` passes `light` with its 1 but stays ahead of `dark`.
  Call(text_, "SetBackgroundColor", {Object(low, screen_), Int(2)}, nullptr);
  EXPECT_EQ(Entries(list_.screenTexts), (std::vector<DebugText*>{light, low, dark, high}));
  Call(text_, "SetPriority", {Object(high, screen_), Int(9)}, nullptr);
  EXPECT_EQ(Entries(list_.screenTexts), (std::vector<DebugText*>{high, light, low, dark}));
}

// Makes 200 changes to 40 texts and checks after each that the list is sorted and that no text was
// lost or listed twice.
TEST_F(DebugTextTest, MovesKeepTheListSortedAndComplete) {
  ASSERT_TRUE(linked_);
  std::vector<DebugText*> made;
  // A fixed seed makes a failing step come up again on the next run.
  uint32_t state = 7;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // Takes the top 8 bits, since the low bits of such a generator repeat after short periods.
    return state >> 24;
  };
  for (int i = 0; i < 40; ++i) {
    // Five priorities and three backgrounds make 15 keys for 40 texts, so many texts tie. A move
    // then has to pick the right entry among equals.
    made.push_back(
        CreateScreen("t", 0, static_cast<int32_t>(next() % 5), static_cast<int32_t>(next() % 3)));
    ASSERT_NE(made.back(), nullptr);
  }
  // Uses the same comparison that defines the screen order, so ties are judged as the list judges
  // them.
  const auto before = [](const DebugText* a, const DebugText* b) {
    return DebugTextBefore(a, b, DebugTextOrder::kScreen);
  };
  for (int step = 0; step < 200; ++step) {
    DebugText* text = made[next() % made.size()];
    const char* native = step % 2 == 0 ? "SetPriority" : "SetBackgroundColor";
    Call(text_, native, {Object(text, screen_), Int(static_cast<int32_t>(next() % 5))}, nullptr);
    std::vector<DebugText*> entries = Entries(list_.screenTexts);
    ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end(), before)) << step;
    // Once the order has been checked, both sides are sorted by address and compared as sets.
    std::sort(entries.begin(), entries.end());
    std::vector<DebugText*> all = made;
    std::sort(all.begin(), all.end());
    ASSERT_EQ(entries, all) << step;
  }
}

TEST_F(DebugTextTest, WorldTextsGoToTheListTheirFlagsName) {
  ASSERT_TRUE(linked_);
  Matrix34 at;
  at.FromPosition(Vector3{1, 2, 3});
  DebugTextWorldSpace* plain =
      CreateWorld("Create", {World(&world_), Text("a"), Int(0), Float(1), Float(2), Float(3),
                             Float(16), Int(0), Int(0), Int(0)});
  // Flag 8 alone sends this text to the in-world list, although it is made by the same native as
  // `plain`.
  DebugTextWorldSpace* flagged =
      CreateWorld("Create", {World(&world_), Text("b"), Int(8), Float(1), Float(2), Float(3),
                             Float(16), Int(0), Int(0), Int(0)});
  DebugTextWorldSpace* in_world = CreateWorld(
      "CreateInWorld",
      {World(&world_), Text("c"), Int(0), Matrix(&at), Float(16), Int(0), Int(0), Int(0)});
  ASSERT_NE(in_world, nullptr);
  EXPECT_EQ(Entries(list_.worldTexts), std::vector<DebugText*>{plain});
  EXPECT_EQ(list_.inWorldTexts.Count(), 2u);
  // CreateInWorld was given flags 0 and adds the 8 by itself.
  EXPECT_EQ(in_world->flags, 8u);
  Variable* position = NewVariable(m_.root()->vectorType, 0, 0);
  // The position is read back from the matrix passed to CreateInWorld, so z is 3.
  Call(world_space_, "GetPosition", {Object(in_world, world_space_)}, position);
  EXPECT_FLOAT_EQ(static_cast<Vector3*>(position->value.pointer)->z, 3.0f);

  // Each leaves the list it entered when its last reference goes.
  Release(flagged);
  Release(in_world);
  EXPECT_TRUE(list_.inWorldTexts.IsEmpty());
  Release(plain);
  EXPECT_TRUE(list_.worldTexts.IsEmpty());
}

TEST_F(DebugTextTest, TheLastReferenceTakesTheTextOut) {
  ASSERT_TRUE(linked_);
  // Taken before any text exists, so that later counts show how many instances are still alive.
  const int32_t live = m_.root()->liveInstances;
  DebugTextScreenSpace* kept = CreateScreen("kept", 0, 3);
  DebugTextScreenSpace* gone = CreateScreen("gone", 0, 2);
  ASSERT_NE(gone, nullptr);
  Release(gone);
  EXPECT_EQ(Entries(list_.screenTexts), std::vector<DebugText*>{kept});
  EXPECT_EQ(m_.root()->liveInstances, live + 1);

  // A result that counts nothing (a weak one, or none) would leave the text listed for good.
  Variable* weak = NewVariable(screen_, 0);
  Call(
      screen_, "Create",
      {World(&world_), Text("weak"), Int(0), Float(0), Float(0), Float(16), Int(0), Int(0), Int(0)},
      weak);
  // The weak result is left null rather than pointing to a text that nobody holds.
  EXPECT_EQ(GetObjectArg(weak, weak), nullptr);
  // Call replaces the null result with the void one, which cannot hold a text either.
  Call(
      screen_, "Create",
      {World(&world_), Text("none"), Int(0), Float(0), Float(0), Float(16), Int(0), Int(0), Int(0)},
      nullptr);
  EXPECT_EQ(Entries(list_.screenTexts), std::vector<DebugText*>{kept});
  // The count is still one above the start, so the two refused calls left no instance behind.
  EXPECT_EQ(m_.root()->liveInstances, live + 1);
  weak->ClearValue(weak);
}

TEST_F(DebugTextTest, AWorldTextWhoseSortKeyMovedIsStillTakenOut) {
  ASSERT_TRUE(linked_);
  std::vector<DebugTextWorldSpace*> made;
  for (int i = 0; i < 3; ++i) {
    // All three stand at the same place and differ in priority alone, which fixes their first
    // order.
    made.push_back(CreateWorld("Create", {World(&world_), Text("t"), Int(0), Float(0), Float(0),
                                          Float(0), Float(16), Int(0), Int(0), Int(i)}));
    ASSERT_NE(made.back(), nullptr);
  }
  // Listed by priority: made[2], made[1], made[0]. The renderer then moves the sort keys of
  // both ends past the middle, so a binary search no longer lands on them.
  made[0]->sortKey = -100.0f;
  made[2]->sortKey = 100.0f;
  Release(made[0]);
  Release(made[2]);
  // An entry missed by the removal would stay in the list and point to a text that is gone.
  EXPECT_EQ(Entries(list_.worldTexts), std::vector<DebugText*>{made[1]});
}

TEST_F(DebugTextTest, TextsOutliveTheirWorldsList) {
  ASSERT_TRUE(linked_);
  // On the heap, so that the test can end the list while the text is still held.
  auto list = std::make_unique<DebugTextList>(16.0f, 8.0f, 16.0f);
  BaseWorld world;
  world.debugTexts = list.get();
  DebugTextScreenSpace* made = CreateScreen("x", 0, 1, 0, &world);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->owner, list.get());
  list.reset();
  // The dying list clears the owner of its texts, and this null is what later changes and the
  // release go by.
  EXPECT_EQ(made->owner, nullptr);
  // Moving and releasing it must not reach the freed list.
  Call(text_, "SetPriority", {Object(made, screen_), Int(4)}, nullptr);
  // The new priority is stored even with no list to move the text in.
  EXPECT_EQ(made->priority, 4);
  Release(made);
}

TEST_F(DebugTextTest, AScriptMadeTextHasNoListAndStaysInert) {
  ASSERT_TRUE(linked_);
  // Made by the class itself and not by Create, so no list is assigned. The RefPtr holds the
  // reference in place of a result variable and drops it at the end of the test.
  RefPtr<ManagedInstance> made(static_cast<ManagedInstance*>(screen_->NewInstance(false)));
  auto* text = dynamic_cast<DebugTextScreenSpace*>(static_cast<Instance*>(made.Get()));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->owner, nullptr);
  Call(text_, "SetPriority", {Object(text, screen_), Int(9)}, nullptr);
  // Setters still store their values on a text without a list.
  Call(screen_, "SetPosition", {Object(text, screen_), Float(3), Float(4)}, nullptr);
  EXPECT_EQ(text->priority, 9);
  EXPECT_FLOAT_EQ(text->position.y, 4.0f);
  EXPECT_TRUE(list_.screenTexts.IsEmpty());
  // A world-space native given a screen text does nothing.
  Call(world_space_, "SetPosition", {Object(text, screen_), Float(1), Float(1), Float(1)}, nullptr);
  // x is still the 3 set by the screen native, not the 1 passed to the world-space one.
  EXPECT_FLOAT_EQ(text->position.x, 3.0f);
}

}  // namespace
}  // namespace tsr
