/*
 * Checks the conversions between stored values and text in both directions, for single values,
 * arrays and the defaults of variable declarations. Values are passed as untyped blocks, and the
 * VariableType tells the functions how to read or build them. Small helpers supply declarations,
 * return written text as std::string and own parsed blocks. Later tests combine the directions by
 * writing, parsing and writing again, and compare the number parsers with reference functions. Bad
 * text mostly yields zero or an empty value, whereas types without a text form are refused.
 */
#include "reflection/values/value_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/files/resource_names.h"
#include "system/containers/generic_array.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

using test::MakeName;

// A plain row of floats used in place of the vector, colour and matrix types, so that tests can
// set and compare components. This relies on those types being stored as packed floats.
template <int N>
struct Floats {
  float v[N];
  bool operator==(const Floats&) const = default;
};

// Sets just the type, the decimals and the default text. Tests that need named options use
// ConstructIntEnum instead.
VariableDecl MakeDecl(VariableType type, uint8_t decimals = 3, const char* default_text = nullptr) {
  VariableDecl decl;
  decl.type = type;
  decl.decimals = decimals;
  decl.default_text = default_text;
  return decl;
}

// The text of one value; "<none>" when the type has no text form.
template <typename T>
std::string Text(const T& value, const VariableDecl& decl, bool no_options = false) {
  DynStringBase out;
  // A refused value must also leave the string empty; "<dirty>" makes a leftover visible, as no
  // test expects that text.
  if (!ValueToText(&value, decl, out, no_options)) return out.IsEmpty() ? "<none>" : "<dirty>";
  return std::string(out.sv());
}

template <typename T>
std::string ArrayText(const GenericArray<T>& array, VariableType type, uint8_t decimals = 3) {
  DynStringBase out;
  if (!ArrayValueToText(&array, MakeDecl(type, decimals), out)) return "<none>";
  return std::string(out.sv());
}

// A value parsed into its own GlobalAllocator block, released at the end.
class Parsed {
 public:
  Parsed(VariableType type, const char* text) : type_(type) {
    // The block is raw memory of the size the type needs, and the parser builds the value in it.
    // Use this class just with types the parser accepts: for others it returns null, which As
    // would then dereference.
    block_ = ParseValueFromText(GlobalAllocator->Alloc(VariableStorageSize(type)), type, text);
  }
  ~Parsed() { DestroyVariableValue(type_, block_, nullptr); }
  // A copy would destroy the same block a second time.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  template <typename T>
  const T& As() const {
    // Nothing checks T against the stored type, so the caller must name the matching one. The
    // reference is valid as long as the Parsed object lives.
    return *static_cast<const T*>(block_);
  }
  void* block() const { return block_; }

 private:
  VariableType type_;
  void* block_;
};

TEST(ValueTextTest, WritesSingleValues) {
  using VT = VariableType;
  EXPECT_EQ(Text(2.0f, MakeDecl(VT::kScalar, 3)), "2");
  // 0.25 with one decimal is 2.5 tenths, and the half is rounded up to 0.3.
  EXPECT_EQ(Text(0.25f, MakeDecl(VT::kScalar, 1)), "0.3");
  EXPECT_EQ(Text(-0.0001f, MakeDecl(VT::kScalar, 3)), "-0");
  EXPECT_EQ(Text(Floats<2>{{0.5f, -1}}, MakeDecl(VT::kVector2, 2)), "0.5 -1");
  EXPECT_EQ(Text(Floats<3>{{1, 2.5f, -3}}, MakeDecl(VT::kVector3, 1)), "1 2.5 -3");
  EXPECT_EQ(Text(Floats<4>{{1, 2, 3, 4.25f}}, MakeDecl(VT::kVector4, 2)), "1 2 3 4.25");
  EXPECT_EQ(Text(Floats<4>{{1, 0, 0, 1}}, MakeDecl(VT::kColor, 0)), "1 0 0 1");
  EXPECT_EQ(Text(int32_t{-2147483648}, MakeDecl(VT::kInteger)), "-2147483648");
  EXPECT_EQ(Text(int32_t{0}, MakeDecl(VT::kInteger)), "0");
  // Flags are written as a signed number, so a mask with the top bit set comes out negative.
  EXPECT_EQ(Text(uint32_t{0x80000000u}, MakeDecl(VT::kFlags)), "-2147483648");
  EXPECT_EQ(Text(uint32_t{5}, MakeDecl(VT::kFlags)), "5");
  // Any byte other than 0 counts as true and is written as "1", not as the stored number.
  EXPECT_EQ(Text(uint8_t{2}, MakeDecl(VT::kBoolean)), "1");
  EXPECT_EQ(Text(uint8_t{0}, MakeDecl(VT::kBoolean)), "0");
  EXPECT_EQ(Text(DynStringBase("a, b"), MakeDecl(VT::kString)), "a, b");
  EXPECT_EQ(Text(MakeName(0xAB, "data/x"), MakeDecl(VT::kResourceName)),
            "{00000000000000AB}data/x");
  // With GUID 0 the braces are left out, so the text is the bare path.
  EXPECT_EQ(Text(MakeName(0, "data/x"), MakeDecl(VT::kResourceName)), "data/x");
  EXPECT_EQ(Text(ResourceName(), MakeDecl(VT::kResourceName)), "");
}

TEST(ValueTextTest, TypesWithoutTextReleaseTheString) {
  const VariableType types[] = {VariableType::kMatrix, VariableType::kPointer,
                                VariableType::kObject, VariableType::kMatrix34,
                                VariableType::kScalarArray};
  const float block[16] = {};
  for (VariableType type : types) {
    DynStringBase out("old");
    EXPECT_FALSE(ValueToText(block, MakeDecl(type), out, false)) << TypeCode(type);
    EXPECT_TRUE(out.IsEmpty());
    // Null data shows that the text was released, not merely shortened to length zero. The array
    // function tested further down behaves differently and leaves the string alone.
    EXPECT_EQ(out.data(), nullptr);
  }
}

TEST(ValueTextTest, NumbersAppendButNamesReplace) {
  // The same string is used throughout: the number is added after "x=", then the boolean replaces
  // everything written so far.
  DynStringBase out("x=");
  const float scalar = 1.5f;
  ASSERT_TRUE(ValueToText(&scalar, MakeDecl(VariableType::kScalar, 1), out, false));
  EXPECT_EQ(out, "x=1.5");
  const uint8_t yes = 1;
  ASSERT_TRUE(ValueToText(&yes, MakeDecl(VariableType::kBoolean), out, false));
  EXPECT_EQ(out, "1");
  // A string shares the value's text; writing a value onto itself keeps it.
  DynStringBase value("shared");
  ASSERT_TRUE(ValueToText(&value, MakeDecl(VariableType::kString), out, false));
  EXPECT_EQ(out.data(), value.data());
  // Source and target are one object here, so the text must not be released before it has been
  // taken over.
  ASSERT_TRUE(ValueToText(&value, MakeDecl(VariableType::kString), value, false));
  EXPECT_EQ(value, "shared");
}

TEST(ValueTextTest, OptionsNameScalarAndIntegerValues) {
  // The list ends with an empty entry. Two names share the value 3 to show which one wins.
  static const ParmEnumInteger kOptions[] = {{"ZERO", 0}, {"THREE", 3}, {"AGAIN", 3}, {}};
  VariableDecl scalar;
  scalar.ConstructIntEnum(VariableType::kScalar, "s", 1, nullptr, nullptr, nullptr, nullptr,
                          kOptions, 0);
  DynStringBase out("old");
  // A float is matched against the integer option values exactly: 3.0 finds 3, while 3.5 must not
  // be cut to 3 and named.
  const float three = 3.0f;
  ASSERT_TRUE(ValueToText(&three, scalar, out, false));
  EXPECT_EQ(out, "THREE");  // the first match, replacing the content
  EXPECT_EQ(Text(3.5f, scalar), "3.5");
  EXPECT_EQ(Text(3.0f, scalar, /*no_options=*/true), "3");

  VariableDecl integer;
  integer.ConstructIntEnum(VariableType::kInteger, "i", 0, nullptr, nullptr, nullptr, nullptr,
                           kOptions, 0);
  EXPECT_EQ(Text(int32_t{0}, integer), "ZERO");
  EXPECT_EQ(Text(int32_t{0}, integer, true), "0");
  EXPECT_EQ(Text(int32_t{7}, integer), "7");

  VariableDecl flags;
  flags.ConstructIntEnum(VariableType::kFlags, "f", 0, nullptr, nullptr, nullptr, nullptr, kOptions,
                         0);
  EXPECT_EQ(Text(uint32_t{3}, flags), "3");  // masks never become names
}

TEST(ValueTextTest, WritesArraysJoinedByCommas) {
  using VT = VariableType;
  EXPECT_EQ(ArrayText(GenericArray<float>{}, VT::kScalarArray), "");
  GenericArray<float> scalars;
  scalars.Push(1);
  scalars.Push(2.5f);
  EXPECT_EQ(ArrayText(scalars, VT::kScalarArray, 1), "1,2.5");
  GenericArray<Floats<2>> pairs;
  pairs.Push({{1, 2}});
  pairs.Push({{-0.5f, 0}});
  EXPECT_EQ(ArrayText(pairs, VT::kVector2Array), "1 2,-0.5 0");
  GenericArray<Floats<3>> triples;
  triples.Push({{1, 2, 3}});
  EXPECT_EQ(ArrayText(triples, VT::kVector3Array), "1 2 3");
  GenericArray<Floats<4>> quads;
  quads.Push({{1, 2, 3, 4}});
  quads.Push({{5, 6, 7, 8}});
  EXPECT_EQ(ArrayText(quads, VT::kVector4Array), "1 2 3 4,5 6 7 8");
  GenericArray<int32_t> integers;
  // Written as a subtraction because 2147483648 does not fit in an int literal.
  integers.Push(-2147483647 - 1);
  integers.Push(3);
  EXPECT_EQ(ArrayText(integers, VT::kIntegerArray), "-2147483648,3");
  GenericArray<DynStringBase> strings;
  EXPECT_EQ(ArrayText(strings, VT::kStringArray), "");
  strings.Push("a");
  // An empty element leaves nothing between its commas but keeps its place. As commas inside
  // elements are not quoted, these three strings give a text that would be split into four.
  strings.Push(DynStringBase());
  strings.Push("b,c");  // not quoted
  EXPECT_EQ(ArrayText(strings, VT::kStringArray), "a,,b,c");
  GenericArray<ResourceName> names;
  names.Push(MakeName(0xAB, "x"));
  names.Push(ResourceName());
  names.Push(MakeName(0, "y"));
  EXPECT_EQ(ArrayText(names, VT::kResourceNameArray), "{00000000000000AB}x,,y");
}

TEST(ValueTextTest, ArraysWithoutTextLeaveTheStringAlone) {
  const VariableType types[] = {VariableType::kMatrixArray,  VariableType::kColorArray,
                                VariableType::kBooleanArray, VariableType::kPointerArray,
                                VariableType::kFlagsArray,   VariableType::kObjectArray};
  // One integer array is passed for every type, which works while these types are refused without
  // reading elements. A type that gains a text form needs an array of its own here.
  GenericArray<int32_t> array;
  array.Push(1);
  for (VariableType type : types) {
    DynStringBase out("kept");
    EXPECT_FALSE(ArrayValueToText(&array, MakeDecl(type), out)) << TypeCode(type);
    EXPECT_EQ(out, "kept");
  }
}

TEST(ValueTextTest, ParsesNumbersWithZeroForBadText) {
  struct Case {
    const char* text;
    float scalar;
    int32_t integer;
  };
  // The two number kinds stop at different places: "1e999" is out of range as a scalar and gives
  // 0, but as an integer it ends at the "e" and gives 1. "2147483648" is one above the largest
  // int32 and gives 0, while the scalar takes it.
  const Case cases[] = {
      {"1.5", 1.5f, 1},
      {" -2.25abc", -2.25f, -2},
      {"", 0, 0},
      {nullptr, 0, 0},
      {"x1", 0, 0},
      {"1e999", 0, 1},
      {"-2147483648", -2147483648.0f, -2147483647 - 1},
      {"2147483648", 2147483648.0f, 0},
      {"4294967295", 4294967295.0f, 0},
      {"+7", 7, 7},
  };
  for (const Case& c : cases) {
    const char* shown = c.text ? c.text : "(null)";
    EXPECT_EQ(Parsed(VariableType::kScalar, c.text).As<float>(), c.scalar) << shown;
    EXPECT_EQ(Parsed(VariableType::kInteger, c.text).As<int32_t>(), c.integer) << shown;
    // Flags follow the signed integer rule, so "4294967295" gives 0 and not a mask with all bits
    // set.
    EXPECT_EQ(Parsed(VariableType::kFlags, c.text).As<uint32_t>(), static_cast<uint32_t>(c.integer))
        << shown;
  }
}

TEST(ValueTextTest, ParsesOtherSingleValues) {
  using VT = VariableType;
  EXPECT_TRUE(Parsed(VT::kBoolean, "1").As<bool>());
  EXPECT_TRUE(Parsed(VT::kBoolean, "true").As<bool>());
  // The match is exact, so another letter case or a trailing blank makes the value false. The cast
  // gives the list one element type, since a bare nullptr would not let it be deduced.
  for (const char* text : {"TRUE", "0", "yes", "1 ", "", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(Parsed(VT::kBoolean, text).As<bool>()) << (text ? text : "(null)");
  }
  EXPECT_EQ(Parsed(VT::kString, "a b").As<DynStringBase>(), "a b");
  EXPECT_TRUE(Parsed(VT::kString, nullptr).As<DynStringBase>().IsEmpty());
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((Parsed(VT::kVector2, "1.5e2 -0.25").As<Floats<2>>()), (Floats<2>{{150, -0.25f}}));
  // Components are separated by blanks. The comma ends the reading after the 1, and the remaining
  // components stay 0.
  EXPECT_EQ((Parsed(VT::kVector3, "1,2,3").As<Floats<3>>()), (Floats<3>{{1, 0, 0}}));
  EXPECT_EQ((Parsed(VT::kVector4, "1 2 3 4").As<Floats<4>>()), (Floats<4>{{1, 2, 3, 4}}));
  EXPECT_EQ((Parsed(VT::kColor, "1 0.5").As<Floats<4>>()), (Floats<4>{{1, 0.5f, 0, 0}}));
  // The text is ignored and an identity matrix is built: in a row of 16 floats the diagonal sits
  // at 0, 5, 10 and 15, the multiples of 5.
  Parsed matrix(VT::kMatrix, "2 2 2");
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(matrix.As<Floats<16>>().v[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
  EXPECT_EQ(Parsed(VT::kPointer, "1234").As<void*>(), nullptr);
  EXPECT_EQ(Parsed(VT::kObject, "x").As<void*>(), nullptr);
  // The single-value parser just builds an empty array, whatever the text says. Elements come from
  // ParseArrayText, which needs such a constructed array to fill.
  EXPECT_EQ(Parsed(VT::kScalarArray, "1,2").As<GenericArray<float>>().Count(), 0u);
  EXPECT_EQ(Parsed(VT::kStringArray, "a").As<GenericArray<DynStringBase>>().Count(), 0u);

  alignas(8) unsigned char block[64];
  // A null block is passed through as null. The two types after it are refused even with a block,
  // so callers have to check the result.
  EXPECT_EQ(ParseValueFromText(nullptr, VT::kScalar, "1"), nullptr);
  EXPECT_EQ(ParseValueFromText(block, VT::kMatrix34, "1"), nullptr);
  EXPECT_EQ(ParseValueFromText(block, VT::kTextureArray, "1"), nullptr);
}

TEST(ValueTextTest, ParsesResourceNames) {
  using VT = VariableType;
  // Kept in a named variable because the reference taken from it on the next line would dangle
  // with a temporary.
  Parsed braced_value(VT::kResourceName, "{00000000000000AB}data/x");
  const ResourceName& braced = braced_value.As<ResourceName>();
  ASSERT_NE(braced.Get(), nullptr);
  EXPECT_EQ(braced->guid, 0xABu);
  EXPECT_EQ(braced->path, "data/x");
  Parsed bare_value(VT::kResourceName, "data/x");
  const ResourceName& bare = bare_value.As<ResourceName>();
  ASSERT_NE(bare.Get(), nullptr);
  EXPECT_EQ(bare->guid, 0u);
  EXPECT_EQ(bare->path, "data/x");
  // A brace that does not close on hex digits is part of the path.
  Parsed odd_value(VT::kResourceName, "{ab}x");
  const ResourceName& odd = odd_value.As<ResourceName>();
  ASSERT_NE(odd.Get(), nullptr);
  EXPECT_EQ(odd->guid, 0u);
  EXPECT_EQ(odd->path, "{ab}x");
  EXPECT_EQ(Parsed(VT::kResourceName, "").As<ResourceName>().Get(), nullptr);
  EXPECT_EQ(Parsed(VT::kResourceName, nullptr).As<ResourceName>().Get(), nullptr);
}

// Takes the element type, not the array type, and T must be the storage of that element.
template <typename T>
GenericArray<T> ParseArray(VariableType element, const char* text) {
  GenericArray<T> array;
  array.Push(T());  // replaced, not kept
  ParseArrayText(element, &array, text);
  return array;
}

// Copies into a vector so that whole lists can be compared in one expectation.
template <typename T>
std::vector<T> Items(const GenericArray<T>& array) {
  return std::vector<T>(array.begin(), array.end());
}

std::vector<std::string> StringItems(const GenericArray<DynStringBase>& array) {
  std::vector<std::string> items;
  for (const DynStringBase& item : array) items.emplace_back(item.sv());
  return items;
}

using Strings = std::vector<std::string>;

TEST(ValueTextTest, ParsesArrayTexts) {
  using VT = VariableType;
  // The empty piece between the commas is dropped, but "x" counts as an element and reads as 0, so
  // four pieces give three numbers.
  EXPECT_EQ(Items(ParseArray<float>(VT::kScalar, "1.5, 2,,x")), (std::vector<float>{1.5f, 2, 0}));
  EXPECT_EQ(Items(ParseArray<float>(VT::kScalar, "")), std::vector<float>{});
  // 9999999999 is out of range and becomes 0 while keeping its place, "4x" reads as 4, and the
  // blank pieces at the end are dropped.
  EXPECT_EQ(Items(ParseArray<int32_t>(VT::kInteger, " 1, -2 ,9999999999, 4x, ,")),
            (std::vector<int32_t>{1, -2, 0, 4}));
  // The second piece has one number, and its missing component becomes 0.
  EXPECT_EQ(Items(ParseArray<Floats<2>>(VT::kVector2, "1 2, 3")),
            (std::vector<Floats<2>>{{{1, 2}}, {{3, 0}}}));
  EXPECT_EQ(Items(ParseArray<Floats<3>>(VT::kVector3, "1 2 3,,4 5")),
            (std::vector<Floats<3>>{{{1, 2, 3}}, {{4, 5, 0}}}));
  // Numbers beyond the fourth are ignored, not carried over into another element.
  EXPECT_EQ(Items(ParseArray<Floats<4>>(VT::kVector4, "1 2 3 4 5")),
            (std::vector<Floats<4>>{{{1, 2, 3, 4}}}));

  struct StringCase {
    const char* text;
    Strings items;
  };
  // Unlike numbers, strings keep empty pieces, except for the one after the last comma: "," gives
  // one empty string and "a," gives just "a". Blanks, tabs and line breaks are trimmed at the ends
  // of a piece but kept inside it.
  const StringCase string_cases[] = {
      {" a , b,", {"a", "b"}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}}, {",", {""}}, {"", {}},
      {nullptr, {}},           {"a,", {"a"}},     {"\tx y\n", {"x y"}},
  };
  for (const StringCase& c : string_cases) {
    EXPECT_EQ(StringItems(ParseArray<DynStringBase>(VT::kString, c.text)), c.items)
        << (c.text ? c.text : "(null)");
  }

  GenericArray<ResourceName> names =
      ParseArray<ResourceName>(VT::kResourceName, "data/a, ,{00000000000000AB}b");
  // A blank piece between commas becomes an empty name and keeps its position, as with strings.
  ASSERT_EQ(names.Count(), 3u);
  EXPECT_EQ(names[0]->path, "data/a");
  EXPECT_EQ(names[1].Get(), nullptr);
  EXPECT_EQ(names[2]->guid, 0xABu);
  EXPECT_EQ(names[2]->path, "b");
}

TEST(ValueTextTest, ArraysWithoutTextFormAreLeftAlone) {
  GenericArray<uint8_t> booleans;
  booleans.Push(1);
  // The refusal comes before the array is cleared, so the old element survives.
  ParseArrayText(VariableType::kBoolean, &booleans, "0,0");
  EXPECT_EQ(Items(booleans), std::vector<uint8_t>{1});
  EXPECT_FALSE(HasArrayTextForm(VariableType::kColor));
  EXPECT_TRUE(HasArrayTextForm(VariableType::kResourceName));
}

TEST(ValueTextTest, ValuesSurviveTheirText) {
  using VT = VariableType;
  // Writes a value, parses the text and writes the result again. Texts are compared, not values,
  // because the chosen decimals may drop digits on the first writing.
  auto round_trip = [](VariableType type, const void* value, uint8_t decimals) {
    DynStringBase text;
    EXPECT_TRUE(ValueToText(value, MakeDecl(type, decimals), text, false));
    Parsed parsed(type, text.c_str());
    DynStringBase again;
    EXPECT_TRUE(ValueToText(parsed.block(), MakeDecl(type, decimals), again, false));
    EXPECT_EQ(again, text) << TypeCode(type);
    return std::string(text.sv());
  };
  const float scalar = -1234.125f;
  EXPECT_EQ(round_trip(VT::kScalar, &scalar, 3), "-1234.125");
  // 0.001 is the smallest step that three decimals can show.
  const Floats<4> quad{{0.5f, -2, 1e-3f, 65536}};
  EXPECT_EQ(round_trip(VT::kColor, &quad, 3), "0.5 -2 0.001 65536");
  // The narrower types read just the first two or three floats of the same block.
  round_trip(VT::kVector2, &quad, 3);
  round_trip(VT::kVector3, &quad, 3);
  round_trip(VT::kVector4, &quad, 3);
  for (int32_t integer : {0, -1, 2147483647, -2147483647 - 1}) {
    round_trip(VT::kInteger, &integer, 0);
    round_trip(VT::kFlags, &integer, 0);
  }
  const bool yes = true;
  round_trip(VT::kBoolean, &yes, 0);
  // A single string keeps its outer blanks and its comma; the array parser would trim the blanks
  // and split at the comma.
  const DynStringBase string(" spaced, text ");
  EXPECT_EQ(round_trip(VT::kString, &string, 0), " spaced, text ");
  const ResourceName name = MakeName(0xFEDCBA9876543210ull, "a/b.ent");
  EXPECT_EQ(round_trip(VT::kResourceName, &name, 0), "{FEDCBA9876543210}a/b.ent");

  // Arrays: the text of the parsed elements is the text they were parsed from.
  const char* array_texts[][2] = {
      {"129", "1.5,-2,0.001"},          {"130", "1 2,3 -4"},        {"131", "1 2 3"},
      {"132", "1 2 3 4,0 0 0 0"},       {"136", "-5,0,2147483647"}, {"139", "a,,b c"},
      {"143", "{0000000000000001}p,q"},
  };
  for (const auto& [code, text] : array_texts) {
    // The table holds the numeric code of each array type as text, so that code and array text fit
    // in one row type.
    const VariableType type = static_cast<VariableType>(std::atoi(code));
    // Null text gives a constructed empty array, which the next call fills using the element type.
    Parsed array(type, nullptr);
    ParseArrayText(ElementType(type), array.block(), text);
    DynStringBase again;
    EXPECT_TRUE(ArrayValueToText(array.block(), MakeDecl(type, 3), again));
    EXPECT_EQ(again, text) << code;
  }
}

TEST(ValueTextTest, ParseDoubleMatchesStrtod) {
  const char* texts[] = {
      "0",
      "-0",
      "1",
      "+1.5",
      "-.5",
      ".5",
      "5.",
      "1e5",
      "1E-5",
      "1e",
      "1e+",
      "  \t42x",
      "0x1p4",
      "0X10",
      "inf",
      "-Infinity",
      "nan",
      "+-1",
      "-+1",
      "--1",
      "+",
      "-",
      ".",
      "",
      "x",
      "1e999",
      "-1e999",
      "1e-400",
      "1e-310",
      "4.9406564584124654e-324",
      "2.2250738585072014e-308",
      "0e99999",
      "0.1",
      "3.4028235e38",
      "123456789012345678901234",
      "9007199254740993",
      "0.30000000000000004",
      "1.00000000000000011102230246251565",
  };
  for (const char* text : texts) {
    // strtod sets errno on a range error but does not reset it on success, so a value left from an
    // earlier text would spoil the check.
    errno = 0;
    char* end = nullptr;
    const double expected = std::strtod(text, &end);
    // A text counts as a number if strtod consumed something and reported no range error. Trailing
    // characters are allowed, so "1e" is read as 1.
    const bool expected_ok = errno != ERANGE && end != text;
    double value = -7;
    EXPECT_EQ(ParseDouble(&value, text), expected_ok) << text;
    if (expected_ok) {
      // Bytes are compared because == would treat 0 and -0 as equal and a NaN as different from
      // itself.
      EXPECT_EQ(std::memcmp(&value, &expected, sizeof(double)), 0) << text;
    } else {
      EXPECT_EQ(value, -7) << text;  // untouched
    }
  }
  double value = -7;
  EXPECT_FALSE(ParseDouble(&value, nullptr));

  // Random decimal texts: the same double, bit for bit.
  uint64_t state = 12345;
  // A fixed start value makes each run produce the same texts. The upper bits are used because the
  // low bits of such a generator repeat after short periods.
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = next() % 2 ? "-" : "";
    // Up to 20 digits go beyond the roughly 17 a double can tell apart, which puts the rounding to
    // the test.
    for (uint32_t n = 1 + next() % 20; n > 0; --n) text += static_cast<char>('0' + next() % 10);
    if (next() % 2) text += '.' + std::to_string(next());
    // Exponents run from -320 to 319, so some texts overflow or fall below the normal range.
    if (next() % 3 == 0) text += 'e' + std::to_string(static_cast<int>(next() % 640) - 320);
    const double expected = std::strtod(text.c_str(), nullptr);
    // A refusal is accepted when strtod gives zero, a subnormal or infinity; a normal result must
    // be parsed.
    ASSERT_TRUE(ParseDouble(&value, text.c_str()) || std::fpclassify(expected) != FP_NORMAL)
        << text;
    // Other results are not compared, since a refused text leaves the value of an earlier round in
    // place.
    if (std::fpclassify(expected) == FP_NORMAL) {
      ASSERT_EQ(std::memcmp(&value, &expected, sizeof(double)), 0) << text;
    }
  }
}

TEST(ValueTextTest, ParseIntOrMatchesStrtolInThirtyTwoBits) {
  const char* texts[] = {"0",           "-0",          "+12",
                         " \n-34z",     "2147483647",  "2147483648",
                         "-2147483648", "-2147483649", "99999999999999999999999",
                         "-",           "+",           "",
                         "x",           "0x10",        "007",
                         "--1",         "1.9"};
  for (const char* text : texts) {
    // None of the texts stands for -99, so a fallback cannot be mistaken for a parsed number.
    EXPECT_EQ(ParseIntOr(text, -99), TextToInt32(text, -99)) << text;
  }
  EXPECT_EQ(ParseIntOr(nullptr, -99), -99);
  // The lowest value has a magnitude one larger than the highest, so a range check on the digits
  // has to take the sign into account.
  EXPECT_EQ(ParseIntOr("-2147483648", 0), -2147483647 - 1);
}

TEST(ValueTextTest, FormatsDeclarationTexts) {
  const char* text = nullptr;
  IntToString(&text, -2147483647 - 1);
  EXPECT_STREQ(text, "-2147483648");
  const char* again = nullptr;
  IntToString(&again, -2147483647 - 1);
  EXPECT_EQ(again, text);  // interned: one text for one number
  // The pointer is simply redirected to another text; the caller does not free the earlier one.
  FormatRangeText(&text, 1, 4095, 1);
  EXPECT_STREQ(text, "1 4095 1");
  FormatRangeText(&text, -5, 0, 0);
  EXPECT_STREQ(text, "-5 0 0");
}

TEST(ValueTextTest, DefaultsNamingAnOptionBecomeNumbers) {
  static const ParmEnumInteger kLoads[] = {
      {"SYNC_LOAD", 0}, {"ASYNC_IMMED", 1}, {"THREE", 3}, {nullptr, 0}};
  struct Case {
    VariableType type;
    const char* default_text;
    const char* final_text;
  };
  // For integers and scalars an option name in the default text is replaced by its number, while a
  // text that is already a number stays. Flags do not look up names, so "THREE" is kept as text.
  const Case cases[] = {
      {VariableType::kInteger, "SYNC_LOAD", "0"}, {VariableType::kInteger, "THREE", "3"},
      {VariableType::kInteger, "2", "2"},         {VariableType::kScalar, "THREE", "3"},
      {VariableType::kScalar, "2.5", "2.5"},      {VariableType::kFlags, "THREE", "THREE"},
  };
  for (const Case& c : cases) {
    VariableDecl decl;
    decl.ConstructIntEnum(c.type, "v", 1, c.default_text, nullptr, nullptr, nullptr, kLoads, 0);
    ParseVariableDefault(decl);
    ASSERT_NE(decl.default_value, nullptr);
    EXPECT_STREQ(decl.default_text, c.final_text) << c.default_text;
    DynStringBase text;
    // Options are switched off here, as otherwise the value 3 would be written as "THREE" again.
    ValueToText(decl.default_value, decl, text, /*no_options=*/true);
    // For flags the unresolved name is parsed as a number, and text without digits gives 0.
    EXPECT_EQ(text, c.type == VariableType::kFlags ? "0" : c.final_text) << c.default_text;
    ParseVariableDefault(decl);  // again: the old value is released, the number kept
    EXPECT_STREQ(decl.default_text, c.final_text);
  }
}

TEST(ValueTextTest, DefaultsOfOtherTypes) {
  // Upper-case "TRUE" is not accepted as true, yet a value is still created, holding false.
  VariableDecl boolean = MakeDecl(VariableType::kBoolean, 0, "TRUE");
  ParseVariableDefault(boolean);
  ASSERT_NE(boolean.default_value, nullptr);
  EXPECT_FALSE(*static_cast<bool*>(boolean.default_value));

  VariableDecl texture = MakeDecl(VariableType::kTexture, 0, "t.png");
  ParseVariableDefault(texture);
  // A type the parser refuses ends up without a default value, so users of the declaration must
  // expect null.
  EXPECT_EQ(texture.default_value, nullptr);

  VariableDecl strings = MakeDecl(VariableType::kStringArray, 0, "a,b");
  ParseVariableDefault(strings);
  ASSERT_NE(strings.default_value, nullptr);
  // The default of an array is a constructed but empty array; "a,b" is not split into elements.
  EXPECT_EQ(static_cast<GenericArray<DynStringBase>*>(strings.default_value)->Count(), 0u);
}

TEST(ValueTextTest, DefaultTextOfBooleansIsOneOrZero) {
  struct Case {
    VariableType type;
    const char* default_text;
    const char* text;
  };
  // Booleans and boolean arrays are reduced to "1" or "0" by the exact match used in parsing, so a
  // missing default gives "0". The other types return their text unchanged, or an empty one if
  // there is none.
  const Case cases[] = {
      {VariableType::kBoolean, "true", "1"},      {VariableType::kBoolean, "1", "1"},
      {VariableType::kBoolean, "TRUE", "0"},      {VariableType::kBoolean, nullptr, "0"},
      {VariableType::kBooleanArray, "true", "1"}, {VariableType::kString, "TRUE", "TRUE"},
      {VariableType::kScalar, nullptr, ""},
  };
  for (const Case& c : cases) {
    // The old content must be gone in each case, including the one whose result is empty.
    DynStringBase out("old");
    GetDefaultText(MakeDecl(c.type, 0, c.default_text), out);
    EXPECT_EQ(out, c.text) << TypeCode(c.type);
  }
}

}  // namespace
}  // namespace tsr
