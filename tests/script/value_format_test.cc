// Values as debug text and the script Format function: the layout of a variable's text, every
// element kind, cutting at the capacity, pointers that cannot be instances, and placeholders for
// arguments that are not there.

#include "script/values/value_format.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

using test::ScriptModule;

// The text padded with spaces to the type column.
std::string Typed(const std::string& text) {
  // The column is 14 characters wide, so "float " gets 8 spaces. The text must not be longer than
  // 14 characters, because the subtraction is unsigned and would wrap to a huge count.
  return text + std::string(14 - text.size(), ' ');
}

// Gives 18 characters, "0x" and 16 uppercase digits padded with zeros, which is the form expected
// for both plain pointers and instance addresses.
std::string Hex(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%016" PRIX64,
                static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)));
  return text;
}

// GoogleTest builds a new fixture for each test, so the module and the variables made through it
// are not shared between tests.
class ValueFormatTest : public ::testing::Test {
 protected:
  ScriptContext* vm() { return m_.root(); }
  Variable* NewVar(VarType* type, const char* name, uint32_t flags = 0, uint32_t count = 1) {
    return m_.module()->NewVariable(type, flags, count, true, m_.module()->InternString(name));
  }
  Variable* FloatArray(const char* name, std::vector<float> values) {
    Variable* v =
        NewVar(vm()->floatType, name, VAR_STATIC_ARRAY, static_cast<uint32_t>(values.size()));
    // The cell of a static array holds a pointer to its elements, so the floats are copied to
    // where that pointer leads and not into the cell.
    std::memcpy(v->value.pointer, values.data(), values.size() * sizeof(float));
    return v;
  }
  Variable* Vector(const char* name, float x, float y, float z) {
    Variable* v = NewVar(vm()->vectorType, name, 0, 0);
    float* f = CellFloats(v);
    f[0] = x;
    f[1] = y;
    f[2] = z;
    return v;
  }
  std::string Format(const Variable* v, bool type, bool name, bool quote, int32_t index,
                     uint32_t capacity = 512) {
    // One extra byte behind the capacity keeps its '#' unless the formatter writes too far, so
    // each call through this helper also checks the bound.
    std::vector<char> buffer(capacity + 1, '#');
    const uint32_t length =
        FormatVariableValue(v, buffer.data(), capacity, type, name, quote, index);
    EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
    // With a capacity of 0 not even a terminator may be written, so the buffer is not a string and
    // must not be read as one.
    const std::string text = capacity > 0 ? buffer.data() : "";
    EXPECT_EQ(length, text.size());
    return text;
  }

  ScriptModule m_;
};

TEST_F(ValueFormatTest, VariablesByKindWithTypeNameAndIndex) {
  Variable* floats = FloatArray("values", {1.0f, 2.5f, 3.0f});
  Variable* number = NewVar(vm()->intType, "count");
  number->value.i = -5;
  Variable* text = NewVar(vm()->stringType, "label");
  vm()->AssignString("abc", text, text, false);
  // A name that starts with @ or # is left out even when the name is asked for: the expected text
  // below is the bare "9".
  Variable* hidden = NewVar(vm()->intType, "@temp");
  hidden->value.i = 9;
  Variable* numbered = NewVar(vm()->intType, "#1");
  numbered->value.i = 8;
  Variable* pointer = NewVar(vm()->pointerType, "address");
  pointer->value.bits = 0xDEADBEEF;
  // The type word keeps the kind in its top four bits and a type index below them. A typename
  // value points to a type, and it is that type's name which is printed: "float" from the value,
  // not "int" from the index.
  Variable* type_name = NewVar(vm()->voidType, "t");
  type_name->typeWord = (KIND_TYPENAME << 28) | vm()->intType->GetIndex();
  type_name->context = vm();
  type_name->value.pointer = vm()->floatType;
  Variable* no_type = NewVar(vm()->voidType, "nothing");
  no_type->typeWord = (KIND_TYPENAME << 28) | vm()->intType->GetIndex();
  no_type->context = vm();
  Variable* flag = NewVar(vm()->boolType, "on");
  flag->value.i = 1;
  Variable* qword = NewVar(vm()->voidType, "q");

  // Taken once the elements exist, because the text of a whole array contains their address.
  const std::string storage = Hex(floats->value.pointer);
  // An index of -1 asks for the whole value, any other for that one element. For an element, the
  // "[1]  = " prefix takes the place of the type name in the padded column, and the storage
  // address is left out. Past the end the prefix remains with nothing after it.
  const struct {
    const char* what;
    const Variable* variable;
    bool type, name, quote;
    int32_t index;
    std::string expected;
  } cases[] = {
      {"array, type and name", floats, true, true, false, -1,
       Typed("float ") + "values = " + storage + " {1,2.5,3}"},
      {"array, bare", floats, false, false, false, -1, storage + " {1,2.5,3}"},
      {"one element", floats, false, false, false, 2, "[2]  = 3"},
      {"one element, typed", floats, true, false, false, 1, Typed("[1]  = ") + "2.5"},
      {"element past the end", floats, false, false, false, 3, "[3]  = "},
      {"vector", Vector("v", 1, 2, 3), false, false, false, -1, "<1.000000,2.000000,3.000000>"},
      {"int", number, true, true, false, -1, Typed("int ") + "count = -5"},
      {"bool", flag, false, true, false, -1, "on = 1"},
      {"quoted text", text, false, true, true, -1, "label = 'abc'"},
      {"text", text, false, false, false, -1, "abc"},
      {"name from @", hidden, false, true, false, -1, "9"},
      {"name from #", numbered, false, true, false, -1, "8"},
      {"pointer", pointer, false, false, false, -1, "0x00000000DEADBEEF"},
      {"typename", type_name, false, false, false, -1, "float"},
      {"null typename", no_type, false, false, false, -1, "NULL"},
      {"void", qword, false, false, false, -1, "unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.variable, c.type, c.name, c.quote, c.index), c.expected) << c.what;
  }
  vm()->AssignString("", text, text, false);
}

TEST_F(ValueFormatTest, ObjectsFollowWeakReferencesAndNullStaysNull) {
  ManagedClass* node = m_.AddManagedClass("Node");
  Class* holder = m_.AddClass("Holder");
  Variable* weak = m_.AddMember(holder, "weak", node);
  Variable* strong = m_.AddMember(holder, "strong", node, VAR_STRONG);
  Instance* owner = holder->NewInstance(false);
  Instance* object = node->NewInstance(false);
  // This is the one counted reference to the object, since the weak cell does not add to the
  // count. Releasing it further down therefore ends the object while the cell still exists.
  RefPtr<ManagedInstance> keep = MakeInstanceRef(object);
  AssignWeakRef(owner->GetVariablePtr(0), object);

  Variable copy;
  // The raw cell carries no name or type, so the copy joins the cell's value with the member's
  // declaration. The printed address is that of the object itself, although a weak cell refers to
  // it through a tracker.
  CopyValueWithType(&copy, weak, owner->GetVariablePtr(0));
  EXPECT_EQ(Format(&copy, false, true, false, -1), "weak = Node<" + Hex(object) + ">");
  CopyValueWithType(&copy, strong, owner->GetVariablePtr(1));
  EXPECT_EQ(Format(&copy, true, true, false, -1), Typed("Node ") + "strong = NULL");

  keep.Release();  // the weak member now reads null
  CopyValueWithType(&copy, weak, owner->GetVariablePtr(0));
  EXPECT_EQ(Format(&copy, false, false, false, -1), "NULL");
  // The holder is a plain class without reference counting, so its instance has to be deleted by
  // hand.
  owner->DeleteObject();
}

TEST_F(ValueFormatTest, ArrayObjectsListTheirElements) {
  Class* array_base = m_.AddManagedClass("array");
  // An array object's native part continues after the managed header with its element block.
  struct Storage {
    int32_t* items;
    uint32_t capacity;
    uint32_t count;
  };
  // The native size leaves room for the element block behind the header. The class is constructed
  // directly, so the templated flag, the template argument and the registration with the module
  // are added by the lines that follow.
  auto* ints = new TemplatedClass(m_.module(), "array<int>",
                                  sizeof(ManagedScriptInstance) + sizeof(Storage), array_base);
  ints->typeFlags |= TYPE_TEMPLATED;
  ints->templateArgs.Push({1, vm()->intType});
  m_.module()->AddType(ints, 0);
  Instance* list = ints->NewInstance(false);
  // The elements live on the test's stack. The block is emptied again before the variable is
  // cleared, so that destroying the list finds no pointer to memory it does not own.
  int32_t items[3] = {4, 5, 6};
  *reinterpret_cast<Storage*>(reinterpret_cast<char*>(list) + sizeof(ManagedInstance)) = {items, 3,
                                                                                          3};
  Variable* variable = NewVar(ints, "list", VAR_STRONG);
  // A new managed object starts uncounted, so this cell becomes its single owner and clearing the
  // variable at the end lets the list go.
  AssignStrongRef(&variable->value, list);

  EXPECT_EQ(Format(variable, false, true, false, -1), "list = " + Hex(list) + " {4,5,6}");
  EXPECT_EQ(Format(variable, false, false, false, 1), "[1]  = 5");
  *reinterpret_cast<Storage*>(reinterpret_cast<char*>(list) + sizeof(ManagedInstance)) = {};
  variable->ClearValue(&variable->value);
}

TEST_F(ValueFormatTest, TextsAreCutAtTheCapacity) {
  Variable* floats = FloatArray("values", {1.0f, 2.5f, 3.0f});
  // The full text has 51 characters: 14 for the type column, 9 for "values = ", 18 for the address
  // and 10 for the elements with their leading space.
  const std::string full = Format(floats, true, true, false, -1);
  // Every capacity: a terminated prefix of the full text (or nothing when even the type does
  // not fit), never more than capacity - 1 characters.
  for (uint32_t capacity = 0; capacity <= full.size() + 2; ++capacity) {
    const std::string text = Format(floats, true, true, false, -1, capacity);
    // The lower limit of 1 covers capacity 0, where the text must be empty and 0 < 0 would fail.
    EXPECT_LT(text.size(), std::max(capacity, 1u)) << capacity;
    EXPECT_EQ(full.compare(0, text.size(), text), 0) << capacity << ": " << text;
  }
  EXPECT_EQ(Format(floats, true, true, false, -1, 6), "");  // "float" needs 7 places
  // Seven places hold "float ", with its one space, and the terminator; the rest of the column's
  // padding is dropped.
  EXPECT_EQ(Format(floats, true, true, false, -1, 7), "float ");
  // The closing brace only with 3 places left.
  const auto size = static_cast<uint32_t>(full.size());
  // For 51 characters, capacity 53 gives the whole text. At 52 the brace is left out, although the
  // text and its terminator would just fit.
  EXPECT_EQ(Format(floats, true, true, false, -1, size + 2), full);
  EXPECT_EQ(Format(floats, true, true, false, -1, size + 1), full.substr(0, size - 1));
}

TEST_F(ValueFormatTest, PointersThatCannotBeInstancesAreInvalid) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* memory =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  char* pages = static_cast<char*>(memory);
  // The second page stays mapped but cannot be read, so a check that simply followed a pointer
  // into it would crash the test.
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  // A header whose class word points into the unreadable page, and one whose class is absurd.
  auto** bad_class = reinterpret_cast<void**>(pages);
  // The class pointer is the second word of an instance's header. The header itself is readable
  // here, so the formatter must test the class address as well as the instance address.
  bad_class[1] = pages + page;
  // Fresh anonymous memory is zero, so this header has a null class without any write. At byte 64
  // it is aligned and clear of the header above.
  auto** zero_class = reinterpret_cast<void**>(pages + 64);

  Class* type = m_.AddClass("Thing");
  Instance* thing = type->NewInstance(false);
  const struct {
    const char* what;
    const void* pointer;
    std::string expected;
  } cases[] = {
      {"null", nullptr, "NULL"},
      {"first 64 KiB", reinterpret_cast<const void*>(uintptr_t{0x8000}), "INVALID"},
      {"just below 0x10000", reinterpret_cast<const void*>(uintptr_t{0xFFFC}), "INVALID"},
      {"unaligned", reinterpret_cast<const char*>(thing) + 2, "INVALID"},
      {"unmapped", pages + page, "INVALID"},
      {"unreadable class", bad_class, "INVALID"},
      {"null class", zero_class, "INVALID"},
      {"instance", thing, "Thing<" + Hex(thing) + ">"},
  };
  for (const auto& c : cases) {
    char buffer[64];
    FormatInstancePointer(buffer, sizeof(buffer), static_cast<const Instance*>(c.pointer));
    EXPECT_EQ(std::string(buffer), c.expected) << c.what;
  }
  thing->DeleteObject();
  munmap(memory, 2 * page);
}

// Format's arguments as the interpreter hands them over: cells and their declarations.
class FormatScriptStringTest : public ValueFormatTest {
 protected:
  FormatScriptStringTest() {
    // The format text is argument 0, so the placeholder digits match the positions: %1 is the
    // number, %2 the ratio, %3 the label and %4 the omitted one.
    format_ = NewVar(vm()->stringType, "format");
    number_ = NewVar(vm()->intType, "number");
    number_->value.i = 5;
    ratio_ = NewVar(vm()->floatType, "ratio");
    ratio_->value.f = 0.5f;
    label_ = NewVar(vm()->stringType, "label");
    vm()->AssignString("red", label_, label_, false);
    omitted_ = NewVar(vm()->voidType, "param4");
  }
  // This runs before the base fixture destroys its module, so the VM is still there to take back
  // the texts.
  ~FormatScriptStringTest() override {
    vm()->AssignString("", format_, format_, false);
    vm()->AssignString("", label_, label_, false);
  }
  std::string Run(const char* format, uint32_t capacity = 256) {
    vm()->AssignString(format, format_, format_, false);
    // Each variable serves as its own cell, so the same five pointers are passed both as values
    // and as declarations.
    Variable* params[] = {format_, number_, ratio_, label_, omitted_};
    void* values[] = {format_, number_, ratio_, label_, omitted_};
    ScriptArgs args{values, params};
    std::vector<char> buffer(capacity + 1, '#');
    const uint32_t length = FormatScriptString(&args, 5, buffer.data(), capacity);
    EXPECT_EQ(buffer[capacity], '#');
    const std::string text = capacity > 0 ? buffer.data() : "";
    EXPECT_EQ(length, text.size());
    return text;
  }
  std::string Warnings(uint32_t first) { return test::LogTextSince(first); }

  Variable* format_;
  Variable* number_;
  Variable* ratio_;
  Variable* label_;
  Variable* omitted_;
};

// A percent sign followed by neither a digit nor another percent sign is dropped and the text
// after it is kept, so "%x%" gives "x". A percent sign at the very end is dropped as well, and
// none of these cases logs a warning.
TEST_F(FormatScriptStringTest, PlaceholdersAndPercentSigns) {
  const struct {
    const char* format;
    std::string expected;
  } cases[] = {
      {"a%1b", "a5b"}, {"%1/%2 %3", "5/0.5 red"}, {"100%%", "100%"},
      {"%x%", "x"},    {"tail%", "tail"},         {"", ""},
  };
  const uint32_t first = GetLogHistory().GetEntryCount();
  for (const auto& c : cases) EXPECT_EQ(Run(c.format), c.expected) << c.format;
  EXPECT_EQ(Warnings(first), "");
  EXPECT_EQ(Run("abcdef", 4), "abc");
  // The capacity can also cut an inserted argument: six places hold "red", the first two letters
  // of the second "red" and the terminator.
  EXPECT_EQ(Run("%3%3", 6), "redre");
}

TEST_F(FormatScriptStringTest, MissingArgumentsAreLoggedAndLeftOut) {
  // An omitted argument (void) and a digit past the call's five arguments: both are skipped
  // with one warning each, and the rest of the text is still produced.
  const uint32_t first = GetLogHistory().GetEntryCount();
  EXPECT_EQ(Run("<%4|%7>"), "<|>");
  const std::string warnings = Warnings(first);
  EXPECT_NE(warnings.find("Missing Format argument '4'"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Missing Format argument '7'"), std::string::npos) << warnings;

  // Inside a script method the warning names its class and function.
  Class* player = m_.AddClass("Player");
  Funct* describe = m_.AddMethod(player, "Describe", FUNC_SCRIPT);
  Instance* self = player->NewInstance(false);
  ScriptThread* thread = vm()->AcquireThread(m_.module(), ThreadStartOptions{0, 0});
  // With a count of 1 the current frame is frames[1], not frames[0], so the function and the
  // instance are entered there.
  thread->frameCount = 1;
  thread->frames[1].function = describe;
  thread->frames[1].instance = self;
  // Starts a new window in the log, so the warnings from the first half of the test cannot satisfy
  // the search.
  const uint32_t next = GetLogHistory().GetEntryCount();
  EXPECT_EQ(Run("%4"), "");
  EXPECT_NE(Warnings(next).find("Player.Describe: Missing Format argument '4'"), std::string::npos)
      << Warnings(next);
  // The made-up frame is taken off before the thread ends and before its instance is deleted, so
  // nothing is left pointing at either.
  thread->frames[1] = {};
  thread->frameCount = 0;
  vm()->EndThread();
  self->DeleteObject();
}

}  // namespace
}  // namespace tsr
