// Natives of the plain C signature form called through their typed adapters: every argument kind
// in every position, results by kind (exact floats, bools that are 0 or 1, vectors written
// through the result's storage), the 16-slot limit, and the checks around the call.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "exception_hook.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/direct_native.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ExceptionHook;
using test::ScriptModule;

// What the last native saw: each argument's bits (floats as their 32 bits, pointers whole).
std::vector<uint64_t> g_seen;
// Record sets this and does not clear it, so a test that expects a refused call has to reset it
// right before that call.
bool g_called = false;

// Brings an argument to the same 64-bit form that Expected reads back from the variables, so one
// vector comparison covers floats, integers and pointers alike.
template <class T>
uint64_t Bits(T value) {
  if constexpr (std::is_same_v<T, float>) {
    // The bit pattern is kept instead of the number, so -0.0f differs from 0.0f and a NaN can be
    // compared at all.
    return std::bit_cast<uint32_t>(value);
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else {
    // Going through 32 unsigned bits stops sign extension: -1000 becomes 0xFFFFFC18 with a zero
    // upper half, which is what a variable's `u` member yields for it.
    return static_cast<uint32_t>(value);
  }
}
// The comma fold pushes from left to right, so g_seen holds the arguments in declaration order.
// Without arguments it leaves g_seen empty but still marks the call.
template <class... T>
void Record(T... values) {
  g_called = true;
  g_seen.clear();
  (g_seen.push_back(Bits(values)), ...);
}

// Returning one of its own arguments lets the test compare the result with the parameter variable
// that supplied it.
float FloatsOnly(float a, float b, float c, float d, float e, float f) {
  Record(a, b, c, d, e, f);
  return f;
}
// Integers and floats alternate because some calling conventions count integer and floating-point
// registers separately, so an adapter that confuses position with register would swap or lose
// values here.
int32_t IntFirst(int32_t a, float b, int32_t c, float d, int32_t e, float f) {
  Record(a, b, c, d, e, f);
  return a;
}
float FloatFirst(float a, int32_t b, float c, int32_t d, float e, int32_t f) {
  Record(a, b, c, d, e, f);
  return a;
}
// The instance takes the leading slot and moves the script parameters along by one. The layout
// string "fifff" describes just the five that follow it.
float MethodFloats(Instance* self, float a, int32_t b, float c, float d, float e) {
  Record(self, a, b, c, d, e);
  return e;
}
// Hands its argument back unchanged, so a test can put any 32-bit pattern into the result, even
// one declared as bool.
int32_t Raw(int32_t value) {
  Record(value);
  return value;
}
bool IsPositive(int32_t value) {
  Record(value);
  return value > 0;
}
// Answers 5 or 7, neither of which is a flag value, so a flag that leaked straight into the result
// would be noticed.
int32_t Pick(bool flag) {
  Record(flag);
  return flag ? 5 : 7;
}
// Returns nothing: the three floats go through `out`, which stands after the instance and before
// the first script parameter.
void Scaled(Instance* self, float* out, float scale) {
  Record(self, out, scale);
  out[0] = 1.5f * scale;
  out[1] = -2.0f * scale;
  out[2] = 0.1f * scale;
}
const char* Pointers(const char* text, Instance* object, float* vector, int32_t* elements) {
  Record(text, object, vector, elements);
  return text;
}
// The two 32-bit halves differ and neither is zero, so a result cut to 4 bytes would show.
uint64_t Handle() {
  Record();
  return 0x1122334455667788ull;
}
// Recording the first and last argument is enough here, since the sum already depends on the
// fourteen between them.
int32_t Sum16(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
              int32_t h, int32_t i, int32_t j, int32_t k, int32_t l, int32_t m, int32_t n,
              int32_t o, int32_t p) {
  Record(a, p);
  return a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p;
}
int32_t Scale(float factor, Instance* target, int32_t count) {
  Record(factor, target, count);
  return static_cast<int32_t>(factor * static_cast<float>(count));
}
// The two parameters differ only in their type: FiniteFloat asks for the check, while the plain
// float beside it lets NaN and infinities through.
float Checked(FiniteFloat value, float unchecked) {
  Record(value.value, unchecked);
  return value.value;
}
// Overwrites the VM's `this` with some other non-null address and writes no result, which gives
// the caller both a value to restore and an empty result to report.
void Clobber() {
  Record();
  CurrentScriptVM->thisVariable->value.pointer = &g_seen;
}

class NativeCallsTest : public ::testing::Test {
 protected:
  NativeCallsTest() {
    g_seen.clear();
    g_called = false;
  }

  ScriptContext* root() const { return m_.root(); }

  // A direct native whose parameters follow the layout ('i' int, 'f' float, 'b' bool), each
  // parameter variable holding a value of its own; the cells are the variables.
  Funct* Native(const char* name, void* entry, const char* layout, VarType* result_type) {
    Funct* funct = m_.AddFunction(name, FUNC_NATIVE_DIRECT, entry);
    // These values lose bits easily: 0.1f is inexact, -0.0f has just its sign, and the next two
    // are the largest finite float and the smallest denormal. Rounding, an integer conversion or
    // flushing denormals would alter at least one.
    static const float kFloats[] = {0.1f, -0.0f, 3.4028235e38f, 1.4e-45f, -7.25f, 123.456f};
    for (uint32_t i = 0; layout[i] != '\0'; ++i) {
      VarType* type = layout[i] == 'f'   ? root()->floatType
                      : layout[i] == 'b' ? root()->boolType
                                         : root()->intType;
      Variable* param = m_.AddParam(funct, type, 0, "p");
      if (layout[i] == 'f') {
        param->value.f = kFloats[i % 6];
      } else {
        // Integers differ by position, so swapped arguments are caught: index 0 holds -1000 and
        // index 3 holds -1003.
        param->value.i = layout[i] == 'b' ? 1 : -1000 - static_cast<int32_t>(i);
      }
    }
    if (result_type != nullptr) m_.SetResult(funct, result_type);
    return funct;
  }
  // Reads the 32-bit `u` member, so it suits int, float and bool parameters; tests with pointer
  // parameters build their list by hand from whole cells. The instance goes first, as the natives
  // record it.
  std::vector<uint64_t> Expected(const Funct* funct, Instance* instance = nullptr) {
    std::vector<uint64_t> expected;
    if (instance != nullptr) expected.push_back(reinterpret_cast<uintptr_t>(instance));
    for (uint32_t i = 0; i < funct->paramCount; ++i)
      expected.push_back(funct->variables[i]->value.u);
    return expected;
  }
  // The null in the last place means no separate cells are given, so the arguments come from the
  // parameter variables themselves.
  void Call(Funct* funct, Instance* instance = nullptr) {
    root()->CallNative(m_.module(), nullptr, nullptr, funct, instance, nullptr);
  }

  ScriptModule m_;
  // Must stay declared after m_, because its initializer uses m_.root(); in the reverse order of
  // destruction the hook then goes before the module.
  ExceptionHook hook_{m_.root()};
};

TEST_F(NativeCallsTest, FloatAndIntArgumentsArriveExactlyInAnyPosition) {
  Class* type = m_.AddClass("Body");
  Instance* body = type->NewInstance(false);
  struct Case {
    const char* name;
    void* entry;
    const char* layout;
    bool method;
    bool returns_first;  // else the last argument
  };
  const Case cases[] = {
      {"FloatsOnly", DirectNative<&FloatsOnly>(), "ffffff", false, false},
      {"IntFirst", DirectNative<&IntFirst>(), "ififif", false, true},
      {"FloatFirst", DirectNative<&FloatFirst>(), "fififi", false, true},
      {"MethodFloats", DirectNative<&MethodFloats>(), "fifff", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first layout letter settles the result type: the one case starting with 'i' returns its
    // first argument, an int, and the other three return floats.
    const bool int_result = c.layout[0] == 'i';
    Funct* funct =
        Native(c.name, c.entry, c.layout, int_result ? root()->intType : root()->floatType);
    Instance* instance = c.method ? body : nullptr;
    Call(funct, instance);
    EXPECT_EQ(g_seen, Expected(funct, instance));
    // The result is the first or last argument, bit for bit.
    const Variable* returned = funct->variables[c.returns_first ? 0 : funct->paramCount - 1];
    // Comparing `u` instead of `f` makes the match exact. MethodFloats, for instance, returns the
    // variable at index 4, which holds -7.25f.
    EXPECT_EQ(funct->result->value.u, returned->value.u);
  }
  body->DeleteObject();
  EXPECT_EQ(hook_.Take().reason, "");
}

TEST_F(NativeCallsTest, BoolsAreZeroOrOne) {
  // A result of the bool type keeps only the low byte of what the native answered.
  struct Case {
    int32_t returned;
    uint32_t stored;
  };
  // The first two cases separate the low byte from the whole number: 0x7FFFFF01 ends in 01 and
  // gives 1, while 0x100 is not zero but ends in 00 and gives 0.
  const Case cases[] = {{0x7FFFFF01, 1}, {0x100, 0}, {1, 1}, {0, 0}};
  Funct* raw = Native("Raw", DirectNative<&Raw>(), "i", root()->boolType);
  for (const Case& c : cases) {
    raw->variables[0]->value.i = c.returned;
    // Fills all 32 bits beforehand, so a write of one byte would leave 0xDEADBE01 and fail the
    // comparison of the whole cell.
    raw->result->value.u = 0xDEADBEEF;
    Call(raw);
    EXPECT_EQ(raw->result->value.u, c.stored) << c.returned;
  }

  // A native's bool is 0 or 1 whatever the result's type; a bool argument is its low byte.
  Funct* positive = Native("IsPositive", DirectNative<&IsPositive>(), "i", root()->intType);
  positive->variables[0]->value.i = 12345;
  positive->result->value.u = 0xDEADBEEF;
  Call(positive);
  EXPECT_EQ(positive->result->value.u, 1u);
  Funct* pick = Native("Pick", DirectNative<&Pick>(), "b", root()->intType);
  // 0x100 is the telling value: as an integer it is true, but its low byte is 0, so Pick has to
  // answer 7.
  for (const uint32_t flag : {1u, 0u, 0x100u}) {
    pick->variables[0]->value.u = flag;
    Call(pick);
    EXPECT_EQ(pick->result->value.i, (flag & 0xFF) != 0 ? 5 : 7) << flag;
  }
}

TEST_F(NativeCallsTest, AFiniteFloatParameterRefusesNaNAndInfinities) {
  Funct* funct = Native("Checked", DirectNative<&Checked>(), "ff", root()->floatType);
  const float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float checked;
    float unchecked;
    // Refusal is about NaN and infinities alone, so -0.0f and the largest finite float still have
    // to reach the native, even with NaN or infinity in the unchecked place.
    bool called;
  } cases[] = {{2.5f, kNaN, true},  {-0.0f, kInf, true},  {kNaN, 1.0f, false},
               {kInf, 1.0f, false}, {-kInf, 1.0f, false}, {3.4028235e38f, 0.0f, true}};
  for (const Case& c : cases) {
    g_called = false;
    funct->variables[0]->value.f = c.checked;
    funct->variables[1]->value.f = c.unchecked;
    Call(funct);
    EXPECT_EQ(g_called, c.called) << c.checked;
    // Taken on every pass, so the report of a refused case cannot be mistaken for one from the
    // accepted case after it.
    const std::string reason = hook_.Take().reason;
    if (c.called) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_EQ(reason, "a native: a number argument is not a finite number") << c.checked;
    }
  }
}

TEST_F(NativeCallsTest, VectorResultAddressFollowsTheInstance) {
  Class* type = m_.AddClass("Mover");
  Instance* mover = type->NewInstance(false);
  Funct* funct = Native("Scaled", DirectNative<&Scaled>(), "f", root()->vectorType);
  funct->variables[0]->value.f = 2.0f;
  // The result cell of a vector holds a pointer to its floats. It is noted before the call to show
  // later that the native wrote through it and the pointer itself stayed.
  float* storage = static_cast<float*>(funct->result->value.pointer);
  ASSERT_NE(storage, nullptr);
  Call(funct, mover);
  // The order is the point: instance, then result storage, then the script's own argument. Putting
  // the storage first would hand Scaled the wrong object.
  const std::vector<uint64_t> expected = {reinterpret_cast<uintptr_t>(mover),
                                          reinterpret_cast<uintptr_t>(storage),
                                          std::bit_cast<uint32_t>(2.0f)};
  EXPECT_EQ(g_seen, expected);
  EXPECT_EQ(funct->result->value.pointer, storage);
  EXPECT_EQ(storage[0], 3.0f);
  EXPECT_EQ(storage[1], -4.0f);
  EXPECT_EQ(storage[2], 0.1f * 2.0f);
  mover->DeleteObject();
}

TEST_F(NativeCallsTest, WholeValuesPassAsTheyLieInTheirCells) {
  Class* type = m_.AddClass("Target");
  Instance* target = type->NewInstance(false);
  Funct* funct = m_.AddFunction("Pointers", FUNC_NATIVE_DIRECT, DirectNative<&Pointers>());
  Variable* text = m_.AddParam(funct, root()->stringType, 0, "text");
  Variable* object = m_.AddParam(funct, type, 0, "object");
  Variable* vector = m_.AddParam(funct, root()->vectorType, 0, "vector");
  // An int array of four elements has a cell that holds a pointer, so it arrives as the native's
  // int32_t* argument.
  Variable* elements = m_.module()->NewVariable(root()->intType, VAR_STATIC_ARRAY, 4, true, "e");
  funct->variables.Push(elements);
  // Pushing the variable directly does not touch the count, and the call goes by paramCount, so it
  // is raised by hand.
  ++funct->paramCount;
  m_.SetResult(funct, root()->stringType);
  const char* pooled = m_.module()->InternString("pooled text");
  text->value.text = const_cast<char*>(pooled);
  object->value.pointer = target;

  // Cells other than the variables themselves: the call reads what they hold.
  void* cells[] = {&text->value, &object->value, &vector->value, &elements->value};
  root()->CallNative(m_.module(), nullptr, nullptr, funct, nullptr, cells);
  const std::vector<uint64_t> expected = {reinterpret_cast<uintptr_t>(pooled),
                                          reinterpret_cast<uintptr_t>(target), vector->value.bits,
                                          elements->value.bits};
  EXPECT_EQ(g_seen, expected);
  // Compares addresses, not characters: the native returned the pooled pointer, and the result has
  // to hold that same pointer and no copy.
  EXPECT_EQ(funct->result->value.text, pooled);

  // A native handle result (an int array without elements) takes all 8 bytes.
  Funct* handle = m_.AddFunction("Handle", FUNC_NATIVE_DIRECT, DirectNative<&Handle>());
  handle->result = m_.module()->NewVariable(root()->intType, VAR_STATIC_ARRAY, 0, true, "h");
  Call(handle);
  EXPECT_EQ(handle->result->value.bits, 0x1122334455667788ull);
  object->value.pointer = nullptr;  // a plain object cell would own it
  target->DeleteObject();
}

TEST_F(NativeCallsTest, SixteenSlotsAtMost) {
  Funct* funct = Native("Sum16", DirectNative<&Sum16>(), "iiiiiiiiiiiiiiii", root()->intType);
  Call(funct);
  // The arguments run from -1000 to -1015, so the sum is -16000 less 0 + 1 + ... + 15 = 120, that
  // is -16120.
  EXPECT_EQ(funct->result->value.i, -(1000 * 16 + 120));
  EXPECT_EQ(hook_.Take().reason, "");

  // With the instance it would take 17: refused, the result emptied, the native not called.
  Class* type = m_.AddClass("Adder");
  Instance* adder = type->NewInstance(false);
  g_called = false;
  Call(funct, adder);
  EXPECT_FALSE(g_called);
  EXPECT_EQ(funct->result->value.i, 0);
  const ExceptionHook::Raised raised = hook_.Take();
  EXPECT_EQ(raised.reason, "Function 'Sum16' has too many arguments for a direct call");
  EXPECT_EQ(raised.code, 1u);
  adder->DeleteObject();

  // Declared with fewer parameters than the native takes: the missing ones read 0.
  Funct* short_sum = Native("ShortSum", DirectNative<&Sum16>(), "ii", root()->intType);
  Call(short_sum);
  // The two declared parameters hold -1000 and -1001, so -2001 comes out only if the other
  // fourteen slots contribute nothing.
  EXPECT_EQ(short_sum->result->value.i, -1000 + -1001);
}

TEST_F(NativeCallsTest, CallNativeFunctionChecksAroundTheCall) {
  Funct* missing = m_.AddFunction("Missing", FUNC_NATIVE_DIRECT, nullptr);
  Class* type = m_.AddClass("Thing");
  Funct* clobber = m_.AddFunction("Clobber", FUNC_NATIVE_DIRECT, DirectNative<&Clobber>());
  // The result may not be null and Clobber leaves it so, which makes this the case whose error is
  // raised after the native has run.
  clobber->result = m_.module()->NewVariable(type, VAR_NOT_NULL, 1, true, "result");
  // Only its address matters, as a recognisable `this` that must be back in place after each call.
  int this_value = 0;
  root()->thisVariable->value.pointer = &this_value;

  struct Case {
    Funct* funct;
    bool called;
    const char* reason;
  };
  const Case cases[] = {
      {nullptr, false, "Function not linked"},
      {missing, false, "Function 'Missing' not linked"},
      {clobber, true, "NULL pointer to instance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    g_called = false;
    root()->CallNativeFunction(m_.module(), nullptr, nullptr, c.funct, nullptr, nullptr);
    EXPECT_EQ(g_called, c.called);
    const ExceptionHook::Raised raised = hook_.Take();
    EXPECT_EQ(raised.reason, c.reason);
    EXPECT_EQ(raised.code, 1u);
    // What the native did to `this` is undone.
    EXPECT_EQ(root()->thisVariable->value.pointer, &this_value);
  }
  // this_value ends with this function while the fixture lives on, so the pointer to it is dropped
  // first.
  root()->thisVariable->value.pointer = nullptr;
}

TEST_F(NativeCallsTest, CallNativeFunctionGathersArgumentsFromOperands) {
  Class* type = m_.AddClass("Target");
  Instance* target = type->NewInstance(false);
  Funct* funct = m_.AddFunction("Scale", FUNC_NATIVE_DIRECT, DirectNative<&Scale>());
  m_.AddParam(funct, root()->floatType, 0, "factor");
  m_.AddParam(funct, type, VAR_NOT_NULL, "target");
  m_.AddParam(funct, root()->intType, 0, "count");
  m_.SetResult(funct, root()->intType);

  // Three locals of a running function, reached through the operand table as compiled code does.
  uint64_t locals[3] = {};
  // The operand entries store the address of this pointer, not the array's, so it has to outlive
  // both calls below.
  void* locals_base = locals;
  Variable* target_local = m_.module()->NewVariable(type, 0, 1, false, "target");
  for (uint16_t slot = 0; slot < 3; ++slot) {
    m_.module()->operandTable.Push(
        OperandEntry{0, &locals_base, slot == 1 ? target_local : nullptr, 0, slot, 0});
  }
  const float factor = 2.5f;
  // The float fills 4 bytes of an 8-byte slot and the rest stays zero from the initialization.
  std::memcpy(&locals[0], &factor, sizeof(factor));
  locals[2] = 4;
  // Indices into the operand table, one per parameter in order. They match the entries pushed
  // above because the table was empty before.
  const uint32_t words[] = {0, 1, 2};

  // A null object for a parameter that may not be null: reported, the result emptied, no call.
  funct->result->value.i = 99;
  root()->CallNativeFunction(m_.module(), nullptr, nullptr, funct, nullptr, words);
  EXPECT_FALSE(g_called);
  EXPECT_EQ(funct->result->value.i, 0);
  EXPECT_EQ(hook_.Take().reason, "NULL pointer to instance. Variable 'target'");

  locals[1] = reinterpret_cast<uintptr_t>(target);
  root()->CallNativeFunction(m_.module(), nullptr, nullptr, funct, nullptr, words);
  const std::vector<uint64_t> expected = {std::bit_cast<uint32_t>(factor),
                                          reinterpret_cast<uintptr_t>(target), 4};
  EXPECT_EQ(g_seen, expected);
  // Scale computes 2.5 * 4 = 10, so both the float and the count came from their own locals.
  EXPECT_EQ(funct->result->value.i, 10);
  EXPECT_EQ(hook_.Take().reason, "");
  target->DeleteObject();
}

}  // namespace
}  // namespace tsr
