// The "int", "float" and "bool" natives: their text forms (padding, caps, formats), signs and
// comparisons, and what their registrators bind.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "formats/lexer/c_parser.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "scriptapi/basic_types/bool_api.h"
#include "scriptapi/basic_types/float_api.h"
#include "scriptapi/basic_types/int_api.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::NativeCall;
using test::ScriptModule;

// Calls the number and bool natives one at a time through NativeCall, with tables of edge values,
// and compares the text or number left in the function's result variable. The last tests turn to
// what surrounds the natives: results of the wrong kind must stay untouched, and registrators must
// put the right entry points into the class tables. The registrators are global objects that keep
// their scriptClass from one test to the next, so a test that checks it after a link without bind
// has to reset it first.
TEST(IntApiTest, ToStringPadsNonNegativeNumbersWithZeros) {
  const struct {
    int32_t value;
    // The width is the length of the whole number, not the count of zeros: 5 with width 3 gets two
    // zeros. It never shortens, so 1234 with width 2 stays whole.
    int32_t width;
    std::string text;
  } cases[] = {
      {5, 3, "005"},
      {0, 3, "000"},
      {7, 40, std::string(30, '0') + "7"},  // the width stops at 31
      {7, 0, "7"},
      {7, -4, "7"},
      {1234, 2, "1234"},
      {1000, 5, "01000"},  // a power of ten has as many digits as its logarithm says plus one
      {999999999, 10, "0999999999"},
      {-5, 4, "-5"},  // negative numbers are never padded
      {std::numeric_limits<int32_t>::max(), 31, std::string(21, '0') + "2147483647"},
      {std::numeric_limits<int32_t>::min(), 31, "-2147483648"},
  };
  for (const auto& c : cases) {
    ScriptModule m;
    NativeCall call(m, IntNatives::ToString, m.root()->stringType);
    // The chained calls add parameters in the native's order: the value first, then the width.
    EXPECT_EQ(call.Int(c.value).Int(c.width).RunText(), c.text) << c.value << " " << c.width;
  }
}

TEST(IntApiTest, AsciiToStringAndSign) {
  ScriptModule m;
  // Only the low byte counts: 321 is 256 + 65 and -191 is 65 - 256, so both give "A" like 65
  // itself.
  const struct {
    int32_t value;
    std::string text;
  } characters[] = {{65, "A"}, {321, "A"}, {-191, "A"}, {0x7E, "~"}};
  for (const auto& c : characters) {
    NativeCall call(m, IntNatives::AsciiToString, m.root()->stringType);
    EXPECT_EQ(call.Int(c.value).RunText(), c.text) << c.value;
  }
  // The minimum has no positive counterpart in 32 bits, yet its sign must still be -1.
  const std::pair<int32_t, int32_t> signs[] = {
      {42, 1}, {0, 0}, {-3, -1}, {std::numeric_limits<int32_t>::min(), -1}};
  for (const auto& [value, sign] : signs) {
    NativeCall call(m, IntNatives::Sign, m.root()->intType);
    // RunInt puts -99 into the result before the call, so a native that writes nothing cannot pass
    // for a sign of 0.
    EXPECT_EQ(call.Int(value).RunInt(), sign) << value;
  }
}

TEST(FloatApiTest, ToStringFollowsWidthAndDecimals) {
  const struct {
    float value;
    // The width covers sign, point and decimals: -2.25 with width 7 and one decimal gives
    // "-0002.2", seven characters. With -1 for both width and decimals the short form is used,
    // hence "1.5" and "1e+20".
    int32_t width;
    // With -1 the precision is left out and printf's default of six decimals applies, as in
    // "1.500000"; 0 rounds to a whole number and drops the point.
    int32_t decimals;
    std::string text;
  } cases[] = {
      {1.5f, 6, 2, "001.50"},   {1.5f, -1, -1, "1.5"},     {1.5f, 0, -1, "1.500000"},
      {1.5f, 8, 3, "0001.500"}, {-2.25f, 7, 1, "-0002.2"},  // rounds to even, as printf does
      {1.5f, -6, 2, "1.50  "},                              // a negative width pads on the right
      {1.5f, 3, 0, "002"},      {1e20f, -1, -1, "1e+20"},
  };
  for (const auto& c : cases) {
    ScriptModule m;
    NativeCall call(m, FloatNatives::ToString, m.root()->stringType);
    EXPECT_EQ(call.Float(c.value).Int(c.width).Int(c.decimals).RunText(), c.text)
        << c.value << " " << c.width << " " << c.decimals;
  }
}

TEST(FloatApiTest, ToStringIsCutAtItsBlock) {
  // Widths and decimal counts up to 99 make texts far longer than the 31 characters the result
  // block holds: the text ends there.
  const struct {
    float value;
    // Widths stop at 99 in both directions. The lowest int becomes a left-justified width of 99,
    // which gives "1.5" followed by spaces.
    int32_t width;
    // With 500 and 500 both stop at 99. "1." and 99 decimals make 101 characters, more than the
    // width, so no zeros are put in front.
    int32_t decimals;
    std::string text;
  } cases[] = {
      {1.5f, 99, 2, std::string(31, '0')},
      {1.5f, 500, 500, "1.5" + std::string(28, '0')},  // 99 decimals are wider than 99
      {1.5f, 2, 99, "1.5" + std::string(28, '0')},
      {3.4028235e38f, 0, 2, "340282346638528859811704183484516925440.00"},
      {1.5f, std::numeric_limits<int32_t>::min(), 1, "1.5" + std::string(28, ' ')},
  };
  for (const auto& c : cases) {
    ScriptModule m;
    NativeCall call(m, FloatNatives::ToString, m.root()->stringType);
    const std::string text = call.Float(c.value).Int(c.width).Int(c.decimals).RunText();
    // The largest float is the one row written out in full, 42 characters with its decimals;
    // cutting the expected text to 31 leaves the other rows as they are.
    EXPECT_EQ(text, c.text.substr(0, 31)) << c.width << " " << c.decimals;
    EXPECT_LE(text.size(), 31u);
  }
}

TEST(FloatApiTest, FormatTextOfWidthAndDecimals) {
  // A negative width brings its minus sign along after the zero, as in "%0-5.02f"; printf then
  // ignores the zero flag and pads with spaces on the right.
  const struct {
    int32_t width;
    int32_t decimals;
    const char* format;
  } cases[] = {
      {8, 3, "%08.03f"},   {8, -1, "%08f"},         {-1, -1, "%g"},
      {-5, 2, "%0-5.02f"}, {120, 120, "%099.099f"},
  };
  for (const auto& c : cases) {
    char format[32];
    // The buffer's size is passed along; the longest format expected here, "%099.099f", needs ten
    // characters with its terminator.
    FloatNatives::MakeToStringFormat(c.width, c.decimals, format, sizeof(format));
    EXPECT_STREQ(format, c.format);
  }
}

TEST(FloatApiTest, AlmostEqualAndSign) {
  ScriptModule m;
  // The bound is inclusive: 1.0 and 1.5 differ by exactly 0.5, so they are equal for an epsilon of
  // 0.5 and not for 0.25. The order of the two values does not matter, and NaN equals nothing,
  // however large the epsilon.
  const struct {
    float a, b, epsilon;
    int32_t equal;
  } comparisons[] = {
      {1.0f, 1.5f, 0.5f, 1}, {1.0f, 1.5f, 0.25f, 0},          {1.0f, 1.0f, 0.0f, 1},
      {1.5f, 1.0f, 0.5f, 1}, {0.0f, std::nanf(""), 1e30f, 0},
  };
  for (const auto& c : comparisons) {
    NativeCall call(m, FloatNatives::AlmostEqual, m.root()->boolType);
    EXPECT_EQ(call.Float(c.a).Float(c.b).Float(c.epsilon).RunInt(), c.equal)
        << c.a << " " << c.b << " " << c.epsilon;
  }
  // There is no tolerance around zero: 1e-45f, which becomes the smallest denormal float, still
  // counts as positive. Negative zero gives 0, and NaN gives -1.
  const std::pair<float, int32_t> signs[] = {
      {2.5f, 1}, {1e-45f, 1}, {0.0f, 0}, {-0.0f, 0}, {-1e-45f, -1}, {std::nanf(""), -1},
  };
  for (const auto& [value, sign] : signs) {
    NativeCall call(m, FloatNatives::Sign, m.root()->intType);
    EXPECT_EQ(call.Float(value).RunInt(), sign) << value;
  }
}

TEST(BoolApiTest, ToStringAsWordOrDigit) {
  ScriptModule m;
  const struct {
    bool value;
    // The second argument picks the digit form over the word.
    bool numeric;
    const char* text;
  } cases[] = {
      {true, false, "true"}, {false, false, "false"}, {true, true, "1"}, {false, true, "0"}};
  for (const auto& c : cases) {
    NativeCall call(m, BoolNatives::ToString, m.root()->stringType);
    EXPECT_EQ(call.Bool(c.value).Bool(c.numeric).RunText(), c.text);
  }
}

TEST(NumberApiTest, ResultsAreWrittenOnlyIntoVariablesOfTheirKind) {
  ScriptModule m;
  // A text native whose result is an int, and an int native whose result is a static array.
  NativeCall text_into_int(m, IntNatives::ToString, m.root()->intType);
  // The marker -7 has to survive: the native makes a text, and an int result cannot take it.
  EXPECT_EQ(text_into_int.Int(5).Int(3).RunInt(-7), -7);
  Funct* sign = m.AddFunction("Sign", FUNC_NATIVE | FUNC_STATIC);
  // For a static array the value is a pointer to its elements, so storing an int straight into the
  // variable would overwrite part of that pointer.
  sign->result = m.module()->NewVariable(m.root()->intType, VAR_STATIC_ARRAY, 2, true, "r");
  auto* elements = static_cast<int32_t*>(sign->result->value.pointer);
  Variable* value = m.AddParam(sign, m.root()->intType, 0, "i");
  value->value.i = 9;
  // Argument cells and parameter variables are the same objects here, as NativeCall lays them out.
  void* cells[] = {value};
  Variable* params[] = {value};
  ScriptArgs args{cells, params};
  IntNatives::Sign(&args, sign);
  // Both places are checked: the pointer is unchanged, and the sign of 9, which is 1, did not land
  // in the first element either.
  EXPECT_EQ(sign->result->value.pointer, elements);
  EXPECT_EQ(elements[0], 0);
  sign->result->ClearValue(sign->result);
}

TEST(NumberApiTest, RegistratorsBindInOrderWithTheirResultBlocks) {
  ScriptModule m;
  Class* int_class = m.AddClass("int");
  Class* float_class = m.AddClass("float");
  Class* bool_class = m.AddClass("bool");
  // A declared ToString whose text the block receives.
  Funct* declared = m.AddMethod(int_class, "ToString", FUNC_NATIVE | FUNC_STATIC);
  m.SetResult(declared, m.root()->stringType);
  CParser parser;
  ScriptRegistratorArgs args{&parser, m.module(), kScriptRegistratorBind};
  for (APIRegistrator* registrator : std::initializer_list<APIRegistrator*>{
           &API::IntAPIRegistrator, &API::FloatAPIRegistrator, &API::BoolAPIRegistrator}) {
    EXPECT_TRUE(registrator->Link(args));
  }
  // Binding also records in each registrator the class it found in this module.
  EXPECT_EQ(API::IntAPIRegistrator.scriptClass, int_class);
  EXPECT_EQ(API::FloatAPIRegistrator.scriptClass, float_class);
  EXPECT_EQ(API::BoolAPIRegistrator.scriptClass, bool_class);

  const struct {
    Class* type;
    const char* name;
    ScriptNative entry;
  } bound[] = {
      {int_class, "AsciiToString", IntNatives::AsciiToString},
      {int_class, "ToString", IntNatives::ToString},
      {int_class, "Sign", IntNatives::Sign},
      {float_class, "ToString", FloatNatives::ToString},
      {float_class, "AlmostEqual", FloatNatives::AlmostEqual},
      {float_class, "Sign", FloatNatives::Sign},
      {bool_class, "ToString", BoolNatives::ToString},
  };
  for (const auto& b : bound) {
    const int32_t index = b.type->FindFunctionIndex(b.name);
    ASSERT_GE(index, 0) << b.name;
    // Holds for the ToString declared above as well as for the functions that linking created.
    EXPECT_EQ(b.type->functions[static_cast<uint32_t>(index)]->code,
              reinterpret_cast<void*>(b.entry))
        << b.type->name << "." << b.name;
  }
  // The created ones follow the declared ToString in the set's order.
  const int32_t first = int_class->FindFunctionIndex("ToString");
  EXPECT_STREQ(int_class->functions[static_cast<uint32_t>(first) + 1]->name, "AsciiToString");
  EXPECT_STREQ(int_class->functions[static_cast<uint32_t>(first) + 2]->name, "Sign");
  // The declared ToString now writes into its block.
  EXPECT_NE(declared->result_block, nullptr);
  EXPECT_EQ(declared->result->value.pointer, declared->result_block);
}

TEST(NumberApiTest, LinkWithoutBindChangesNothing) {
  ScriptModule m;
  Class* int_class = m.AddClass("int");
  ScriptRegistratorArgs args{nullptr, m.module(), 0};
  // An earlier test in the same process may have left a class of its own, already destroyed module
  // here; without the reset the check below could fail on it.
  API::IntAPIRegistrator.scriptClass = nullptr;
  EXPECT_TRUE(API::IntAPIRegistrator.Link(args));
  EXPECT_EQ(API::IntAPIRegistrator.scriptClass, nullptr);
  EXPECT_LT(int_class->FindFunctionIndex("Sign"), 0);
}

}  // namespace
}  // namespace tsr
