// The "string" natives through the entries the registrator binds: indices and their errors,
// searching, cutting and trimming into the result blocks, the in-place changes and what may not
// be changed, Replace and Split against std::string, number parsing, and Format run by
// assembled script code.

#include "scriptapi/string_api.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/interpreter/script_thread.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "support/script/script_values.h"

namespace tsr {
namespace {

using test::ScriptModule;

// Declares a "string" script class by hand, links the registrator to it and calls the bound
// natives, checking results, changed receivers and the VM's exception count. The constructor must
// declare the methods before linking, since linking fills in their code and result blocks. Call
// hands script variables to a native and returns the function's own result variable, which a later
// call of the same native overwrites. StringSplitTest extends the fixture with an output array,
// and the last test reaches Format through assembled script code instead of Call.
class StringApiTest : public ::testing::Test {
 protected:
  StringApiTest() {
    ScriptContext* root = m_.root();
    struct Declared {
      const char* name;
      VarType* result;
    };
    // The methods as the scripts declare them, with the result each returns.
    const Declared declared[] = {
        {"ToAscii", root->intType},
        {"ToFloat", root->floatType},
        {"ToInt", root->intType},
        {"ToVector", root->vectorType},
        {"Substring", root->stringType},
        {"Trim", root->stringType},
        {"Format", root->stringType},
        {"TrimInPlace", root->intType},
        {"Length", root->intType},
        {"IsEmpty", root->boolType},
        {"Hash", root->intType},
        {"IndexOf", root->intType},
        {"LastIndexOf", root->intType},
        {"IndexOfFrom", root->intType},
        {"Contains", root->boolType},
        {"ContainsAt", root->boolType},
        {"StartsWith", root->boolType},
        {"EndsWith", root->boolType},
        {"Compare", root->intType},
        {"Replace", root->intType},
        {"ToLower", root->intType},
        {"ToUpper", root->intType},
        {"Split", nullptr},
        {"ToString", root->stringType},
        {"Get", root->stringType},
        {"IsDigitAt", root->boolType},
        {"IsSpaceAt", root->boolType},
        {"ToType", nullptr},
    };
    for (const Declared& d : declared) {
      Funct* f = m_.AddMethod(string_, d.name, FUNC_NATIVE | FUNC_STATIC);
      // Two entries have no type here: Split returns nothing, and ToType gets a result built by
      // hand below.
      if (d.result != nullptr) m_.SetResult(f, d.result);
      functs_[d.name] = f;
    }
    Funct* to_type = functs_["ToType"];
    to_type->result = root->NewVariable(root->intType, 0, 1, true, "result");
    // The top four bits of the type word hold the kind. They are replaced by KIND_TYPENAME and the
    // low 28 bits are kept, so the int variable becomes one whose value is a type.
    to_type->result->typeWord = (to_type->result->typeWord & ~0xF0000000u) | (KIND_TYPENAME << 28);
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    // Linking comes last because it binds to the functions declared above and points some of their
    // results at blocks.
    EXPECT_TRUE(API::StringAPIRegistrator.Link(args));
  }

  // A string variable holding a pooled constant rather than a copy of its own.
  Variable* Pooled(const char* text, uint32_t flags = 0) {
    // The variable borrows the pool's text, so it is not handed to values_ here. That may happen
    // once a native has replaced the text with a copy of its own.
    Variable* v = m_.module()->NewVariable(m_.root()->stringType, flags, 1, true, "c");
    v->value.text = const_cast<char*>(m_.module()->InternString(text));
    return v;
  }

  // Calls the bound entry with the variables as cells and declarations; returns the result.
  Variable* Call(const char* name, std::vector<Variable*> args) {
    // at() throws for a name the constructor did not declare, where operator[] would quietly add a
    // null function and crash on the next line.
    Funct* f = functs_.at(name);
    test::CallNative(reinterpret_cast<ScriptNative>(f->code), f, std::move(args), f->result);
    // There is one result variable per function, so a caller must read it before calling the same
    // native again.
    return f->result;
  }
  int32_t CallInt(const char* name, std::vector<Variable*> args) {
    Funct* f = functs_.at(name);
    // The preset shows when a native returns without writing its result; the bad-offset checks of
    // ToInt depend on finding -99 here.
    f->result->value.i = -99;
    return Call(name, std::move(args))->value.i;
  }
  std::string CallText(const char* name, std::vector<Variable*> args) {
    // Returning a std::string copies the text out, so it survives the next call that reuses the
    // same block.
    return Call(name, std::move(args))->value.text;
  }
  // This is a running total for the VM, so tests compare it before and after a call rather than
  // with a fixed number.
  uint32_t Exceptions() const { return m_.root()->exceptionCount; }

  ScriptModule m_;
  Class* string_ = m_.AddClass("string");
  std::map<std::string, Funct*> functs_;
  // Last, so the variables let go of what they hold before the rest goes.
  test::ScriptValues values_{m_.module()};
};

TEST_F(StringApiTest, RegistratorBindsEveryNativeInOrderAndAttachesTheBlocks) {
  EXPECT_EQ(API::StringAPIRegistrator.scriptClass, string_);
  const std::vector<test::ExpectedNative> natives = {
      {"ToAscii", StringNatives::ToAscii},
      {"ToFloat", StringNatives::ToFloat},
      {"ToInt", StringNatives::ToInt},
      {"ToVector", StringNatives::ToVector},
      {"Substring", StringNatives::Substring},
      {"Trim", StringNatives::Trim},
      {"Format", StringNatives::Format},
      {"TrimInPlace", StringNatives::TrimInPlace},
      {"Length", StringNatives::Length},
      {"IsEmpty", StringNatives::IsEmpty},
      {"Hash", StringNatives::Hash},
      {"IndexOf", StringNatives::IndexOf},
      {"LastIndexOf", StringNatives::LastIndexOf},
      {"IndexOfFrom", StringNatives::IndexOfFrom},
      {"Contains", StringNatives::Contains},
      {"ContainsAt", StringNatives::ContainsAt},
      {"StartsWith", StringNatives::StartsWith},
      {"EndsWith", StringNatives::EndsWith},
      {"Compare", StringNatives::Compare},
      {"Replace", StringNatives::Replace},
      {"ToLower", StringNatives::ToLower},
      {"ToUpper", StringNatives::ToUpper},
      {"Split", StringNatives::Split},
      {"ToString", StringNatives::ToString},
      {"Get", StringNatives::Get},
      {"IsDigitAt", StringNatives::IsDigitAt},
      {"IsSpaceAt", StringNatives::IsSpaceAt},
      {"ToType", StringNatives::ToType},
  };
  test::ExpectNativesInOrder(string_, natives);
  // The natives whose texts come back in blocks of their own carry those blocks as results.
  for (const Funct* f : string_->functions) {
    const std::string_view name = f->name;
    const bool blocked = name == "Substring" || name == "Trim" || name == "Format" ||
                         name == "ToString" || name == "Get";
    // The check runs both ways: these five must have a block and the remaining functions must have
    // none.
    EXPECT_EQ(f->result_block != nullptr, blocked) << name;
    if (blocked) {
      // Linking alone has to set this up, as no native has been called yet at this point.
      EXPECT_EQ(f->result->value.text, f->result_block) << name;
    }
  }
  // Texts come back in the blocks themselves, cut to the block less one.
  const std::string long_text(9000, 'x');
  // 8191 characters and the terminator fill a block of 8192 bytes; the rest of the 9000 is cut off
  // without failing the call.
  EXPECT_EQ(CallText("Trim", {values_.Text(long_text.c_str())}).size(), 8191u);
  EXPECT_EQ(Call("Trim", {values_.Text("a")})->value.text, functs_["Trim"]->result_block);
  EXPECT_EQ(
      CallText("Substring", {values_.Text(long_text.c_str()), values_.Int(0), values_.Int(9000)})
          .size(),
      8191u);
}

TEST_F(StringApiTest, IndexedNativesRaiseForBadIndexes) {
  struct Case {
    const char* native;
    const char* text;
    int32_t index;
    int32_t want;  // ToAscii's byte, or the bool
    bool raises;
  };
  // An index equal to the length is already bad, so index 0 of an empty text raises too. ToAscii
  // gives the byte as a signed char: 0xE9 is 233, which comes back as 233 - 256 = -23. IsSpaceAt
  // accepts \v but not the byte 0xA0.
  const Case cases[] = {
      {"ToAscii", "abc", 1, 'b', false},  {"ToAscii", "\xE9", 0, -23, false},
      {"ToAscii", "abc", 3, 0, true},     {"ToAscii", "abc", -1, 0, true},
      {"ToAscii", "", 0, 0, true},        {"IsDigitAt", "a1", 1, 1, false},
      {"IsDigitAt", "a1", 0, 0, false},   {"IsDigitAt", "a1", 2, 0, true},
      {"IsSpaceAt", "a\vb", 1, 1, false}, {"IsSpaceAt", "a\xA0", 1, 0, false},
      {"IsSpaceAt", "ab", -5, 0, true},
  };
  for (const Case& c : cases) {
    const uint32_t before = Exceptions();
    EXPECT_EQ(CallInt(c.native, {values_.Text(c.text), values_.Int(c.index)}), c.want)
        << c.native << c.index;
    EXPECT_EQ(Exceptions() - before, c.raises ? 1u : 0u) << c.native << c.index;
  }
  EXPECT_EQ(m_.root()->lastExceptionCode, 1u);

  // Get: an empty text gives "" quietly, a bad index raises.
  uint32_t before = Exceptions();
  EXPECT_EQ(CallText("Get", {values_.Text("abc"), values_.Int(2)}), "c");
  EXPECT_EQ(CallText("Get", {values_.Text(""), values_.Int(0)}), "");
  EXPECT_EQ(Exceptions(), before);
  // Index 3 is one past the last character of "abc". The result is the same "" as for the empty
  // text, so the exception count is what tells the two apart.
  EXPECT_EQ(CallText("Get", {values_.Text("abc"), values_.Int(3)}), "");
  EXPECT_EQ(Exceptions(), before + 1);
}

TEST_F(StringApiTest, SearchNatives) {
  struct Case {
    const char* native;
    const char* text;
    const char* sample;
    int32_t want;
  };
  // An empty sample matches everywhere: IndexOf gives the first position, 0, and LastIndexOf the
  // last, which is the length, 3. Matches may overlap for LastIndexOf, so "aa" in "aaaa" is found
  // at 4 - 2 = 2. A sample longer than the text is simply not found.
  const Case cases[] = {
      {"IndexOf", "abcabc", "ca", 2},      {"IndexOf", "abc", "", 0},
      {"IndexOf", "abc", "abcd", -1},      {"LastIndexOf", "aaaa", "aa", 2},
      {"LastIndexOf", "abcabc", "abc", 3}, {"LastIndexOf", "abc", "x", -1},
      {"LastIndexOf", "abc", "", 3},       {"Contains", "abc", "bc", 1},
      {"Contains", "abc", "", 1},          {"Contains", "abc", "cb", 0},
      {"StartsWith", "abc", "ab", 1},      {"StartsWith", "ab", "abc", 0},
      {"StartsWith", "abc", "", 1},        {"EndsWith", "abc", "bc", 1},
      {"EndsWith", "abc", "ab", 0},        {"EndsWith", "bc", "abc", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallInt(c.native, {values_.Text(c.text), values_.Text(c.sample)}), c.want)
        << c.native << " '" << c.text << "' '" << c.sample << "'";
  }

  // IndexOfFrom counts from the start of the text; a start whose sample would reach past the
  // end, a negative one included, gives -1.
  struct From {
    const char* text;
    int32_t start;
    const char* sample;
    int32_t want;
  };
  // The rule is start + sample length <= text length. With "bc" in the six characters of "abcabc",
  // start 4 gives 6 and fits, while start 5 gives 7 and returns -1. Start 3 with an empty sample
  // in "abc" gives 3 and is still accepted.
  const From from_cases[] = {
      {"abcabc", 1, "abc", 3}, {"abcabc", 0, "abc", 0}, {"abcabc", 4, "bc", 4},
      {"abcabc", 5, "bc", -1}, {"abc", -1, "a", -1},    {"abc", -1, "", -1},
      {"abc", 3, "", 3},       {"abc", 1, "x", -1},
  };
  for (const From& c : from_cases) {
    EXPECT_EQ(CallInt("IndexOfFrom",
                      {values_.Text(c.text), values_.Int(c.start), values_.Text(c.sample)}),
              c.want)
        << c.text << " " << c.start << " " << c.sample;
  }

  // ContainsAt raises for a position outside the text.
  const uint32_t before = Exceptions();
  EXPECT_EQ(CallInt("ContainsAt", {values_.Text("abcd"), values_.Text("cd"), values_.Int(2)}), 1);
  // The position is fine but 2 + 3 runs past the four characters; that is an ordinary "no" and not
  // an error.
  EXPECT_EQ(CallInt("ContainsAt", {values_.Text("abcd"), values_.Text("cde"), values_.Int(2)}), 0);
  EXPECT_EQ(CallInt("ContainsAt", {values_.Text("abcd"), values_.Text(""), values_.Int(3)}), 1);
  EXPECT_EQ(Exceptions(), before);
  // Position 4 equals the length and raises even for an empty sample, unlike IndexOfFrom, which
  // accepts a start at the end of the text.
  EXPECT_EQ(CallInt("ContainsAt", {values_.Text("abcd"), values_.Text(""), values_.Int(4)}), 0);
  EXPECT_EQ(CallInt("ContainsAt", {values_.Text("abcd"), values_.Text("a"), values_.Int(-1)}), 0);
  EXPECT_EQ(Exceptions(), before + 2);
}

TEST_F(StringApiTest, SubstringAndTrim) {
  struct Case {
    const char* text;
    int32_t start;
    int32_t length;
    const char* want;
    bool raises;
  };
  // A piece must lie wholly inside the text; it is not shortened to fit. Start 2 with length 2
  // reaches 4 in a text of 3 and raises, while start 3 with length 0 is a valid empty piece. Start
  // 4 with length -1 also adds up to 3, so testing the sum alone would let it through: start and
  // length need checks of their own.
  const Case cases[] = {
      {"abc", 1, 2, "bc", false}, {"abc", 2, 2, "", true},  {"abc", 3, 0, "", false},
      {"abc", 0, -1, "", true},   {"abc", -1, 1, "", true}, {"abc", 0, 3, "abc", false},
      {"", 0, 0, "", false},      {"abc", 4, -1, "", true},
  };
  for (const Case& c : cases) {
    const uint32_t before = Exceptions();
    EXPECT_EQ(
        CallText("Substring", {values_.Text(c.text), values_.Int(c.start), values_.Int(c.length)}),
        c.want)
        << c.start << "," << c.length;
    EXPECT_EQ(Exceptions() - before, c.raises ? 1u : 0u) << c.start << "," << c.length;
  }

  // Trim strips spaces, tabs, carriage returns and line feeds. A vertical tab stays, although
  // IsSpaceAt counts it as a space, so the two do not share one rule.
  const std::pair<const char*, const char*> trims[] = {
      {"  a b \t", "a b"}, {"\v a", "\v a"}, {"\r\n\t ", ""}, {"x", "x"}, {"a\v", "a\v"},
  };
  for (const auto& [text, want] : trims)
    EXPECT_EQ(CallText("Trim", {values_.Text(text)}), want) << text;
}

TEST_F(StringApiTest, InPlaceChangesCopyConstantsAndLeaveStoragelessReceiversAlone) {
  Variable* spaced = values_.Text(" a b ");
  // The result is the new length, and the text itself changes in the receiver variable.
  EXPECT_EQ(CallInt("TrimInPlace", {spaced}), 3);
  EXPECT_STREQ(spaced->value.text, "a b");
  Variable* blank = values_.Text(" \t\r\n");
  EXPECT_EQ(CallInt("TrimInPlace", {blank}), 0);
  EXPECT_STREQ(blank->value.text, "");

  Variable* mixed = values_.Text("aB\xC9z");
  // The case changes cover ASCII letters alone, so the byte 0xC9 stays as it is. The result is the
  // length in bytes, 4, not the number of letters changed.
  EXPECT_EQ(CallInt("ToUpper", {mixed}), 4);
  EXPECT_STREQ(mixed->value.text, "AB\xC9Z");
  EXPECT_EQ(CallInt("ToLower", {mixed}), 4);
  EXPECT_STREQ(mixed->value.text, "ab\xC9z");

  // A pooled constant is shared by every use: the receiver gets a copy to change.
  const char* shared = m_.module()->InternString(" Const ");
  struct InPlace {
    const char* native;
    const char* want;
    int32_t result;
  };
  const InPlace natives[] = {
      {"TrimInPlace", "Const", 5}, {"ToLower", " const ", 7}, {"ToUpper", " CONST ", 7}};
  for (const InPlace& n : natives) {
    Variable* copy = Pooled(" Const ");
    // Interning the same text again must give the same address, or the pointer comparisons below
    // would prove nothing.
    ASSERT_EQ(copy->value.text, shared);
    EXPECT_EQ(CallInt(n.native, {copy}), n.result) << n.native;
    EXPECT_STREQ(copy->value.text, n.want) << n.native;
    EXPECT_NE(copy->value.text, shared) << n.native;
    EXPECT_STREQ(shared, " Const ") << n.native;
    // Handed over only after the call: by now the variable holds a copy of its own that has to be
    // released, where before it pointed into the pool.
    values_.Own(copy);

    // A receiver without writable storage (a constant's record) keeps its text; ToLower and
    // ToUpper obey this as TrimInPlace does.
    for (uint32_t flags : {VAR_READONLY, VAR_NO_STORAGE}) {
      // This one is not given to values_, because it must still point at the pooled text after the
      // call.
      Variable* constant = Pooled(" Const ", flags);
      EXPECT_EQ(CallInt(n.native, {constant}), 0) << n.native << flags;
      EXPECT_EQ(constant->value.text, shared) << n.native << flags;
    }
  }
  EXPECT_STREQ(shared, " Const ");
}

TEST_F(StringApiTest, ReplaceEdgeCases) {
  struct Case {
    const char* text;
    const char* sample;
    const char* replacement;
    const char* want;
    int32_t count;
  };
  // Matches are taken from left to right without overlap, and inserted text is not searched again:
  // "aaaa" with "aa" to "a" has two matches and gives "aa", not "a". An empty sample matches
  // nothing here, unlike in the search natives.
  const Case cases[] = {
      {"aaa", "a", "bb", "bbbbbb", 3}, {"aaa", "", "x", "aaa", 0},  {"aaaa", "aa", "a", "aa", 2},
      {"abcabc", "bc", "", "aa", 2},   {"abc", "x", "y", "abc", 0}, {"", "a", "b", "", 0},
  };
  for (const Case& c : cases) {
    Variable* s = values_.Text(c.text);
    EXPECT_EQ(CallInt("Replace", {s, values_.Text(c.sample), values_.Text(c.replacement)}), c.count)
        << c.text;
    EXPECT_STREQ(s->value.text, c.want) << c.text;
  }
  // Texts of 5,120 bytes and more are replaced whole, and kept whole when nothing matches.
  const std::string big(6000, 'q');
  Variable* unmatched = values_.Text(big.c_str());
  EXPECT_EQ(CallInt("Replace", {unmatched, values_.Text("z"), values_.Text("y")}), 0);
  EXPECT_EQ(std::string(unmatched->value.text), big);
  Variable* grown = values_.Text((std::string(3000, 'q') + "z" + std::string(3000, 'q')).c_str());
  // The text has 3000 + 1 + 3000 = 6001 bytes. Each of the 6000 q's becomes two bytes, so the
  // result has 12000 + 1 = 12001, and the z moves from index 3000 to 6000.
  EXPECT_EQ(CallInt("Replace", {grown, values_.Text("q"), values_.Text("ab")}), 6000);
  EXPECT_EQ(std::strlen(grown->value.text), 12001u);
  EXPECT_EQ(grown->value.text[6000], 'z');
  EXPECT_STREQ(grown->value.text + 12001 - 2, "ab");

  // A result past the cap is refused with the VM's error; the text stays and the count is 0.
  test::RaisedErrors raised(m_.root());
  const std::string thousand(1024, 'a');
  Variable* doubled = values_.Text(thousand.c_str());
  // Derived from the cap so that the result just passes it: 16777216 / 1024 + 1 = 16385 bytes for
  // each of the 1024 a's gives 16778240, which is 1024 over.
  const std::string replacement(StringNatives::kMaxReplacedTextLength / 1024 + 1, 'b');
  // Starts at -1 so that the 0 checked below must have come from the call inside the lambda.
  int32_t count = -1;
  EXPECT_EQ(raised.By([&] {
    count = CallInt("Replace", {doubled, values_.Text("a"), values_.Text(replacement.c_str())});
  }),
            "string.Replace: text length 16778240 is above the limit 16777216");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::string(doubled->value.text), thousand);

  // A constant's record is not changed, and the count is 0.
  Variable* constant = Pooled("aaa", VAR_NO_STORAGE);
  // There is a match, so the 0 comes from the refusal to write and not from a failed search.
  EXPECT_EQ(CallInt("Replace", {constant, values_.Text("a"), values_.Text("b")}), 0);
  EXPECT_STREQ(constant->value.text, "aaa");
}

// Adds one string array variable that every Split of a test writes into, so pieces left over from
// an earlier call would show up in a later one.
class StringSplitTest : public StringApiTest {
 protected:
  StringSplitTest()
      : output_(arrays_.Make(m_.root()->stringType, "array<string>")),
        list_(test::ScriptArrayVars::Of(output_)) {}

  std::vector<std::string> Split(const char* text, const char* delimiter, bool remove_empty) {
    // Split has no result; its pieces arrive in the array held by output_, the third argument.
    Call("Split",
         {values_.Text(text), values_.Text(delimiter), output_, values_.Int(remove_empty ? 1 : 0)});
    std::vector<std::string> pieces;
    // Reading through list_ and not through output_ makes the check fail if the native puts a new
    // array in the variable instead of filling the old one. The pieces are copied out because the
    // next Split replaces them.
    for (const ScriptString& piece : list_->Elements<ScriptString>()) pieces.push_back(piece.text);
    return pieces;
  }

  // The order of these three members matters: output_ is made by arrays_, and list_ is looked up
  // from output_, so each must be initialised after the one before it.
  test::ScriptArrayVars arrays_{m_.module()};
  Variable* output_;
  // The array the natives must fill: the one the output held before the call.
  ScriptContainerInstance* list_;
};

TEST_F(StringSplitTest, PiecesBetweenDelimiters) {
  using Pieces = std::vector<std::string>;
  struct Case {
    const char* text;
    const char* delimiter;
    bool remove_empty;
    Pieces want;
  };
  // Delimiters at the end or side by side leave empty pieces, which the flag removes. An empty
  // delimiter does not split at all and returns the whole text as one piece, kept even when it is
  // empty and the flag is set. Matching runs from the left, so "---" is one "--" followed by a "-"
  // that starts the next piece.
  const Case cases[] = {
      {"aXbXc", "X", false, {"a", "b", "c"}},
      {"aXXb", "X", false, {"a", "", "b"}},
      {"aXXb", "X", true, {"a", "b"}},
      {"aX", "X", false, {"a", ""}},
      {"aX", "X", true, {"a"}},
      {"", "X", false, {""}},
      {"", "X", true, {}},
      {"a,b", "", true, {"a,b"}},
      {"", "", true, {""}},
      {"a--b---c", "--", false, {"a", "b", "-c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.text, c.delimiter, c.remove_empty), c.want)
        << "'" << c.text << "' by '" << c.delimiter << "' " << c.remove_empty;
  }
  // The array's former texts give way to the new pieces, whether the array shrinks or grows,
  // long pieces after short ones included (the sanitizer sees any leak or overrun).
  const std::string long_piece(300, 'L');
  // The order of these four calls is the test: two pieces, then one, then four, then two, each
  // reusing the slots the previous call left.
  EXPECT_EQ(Split("x y", " ", false), (Pieces{"x", "y"}));
  EXPECT_EQ(Split("z", " ", false), (Pieces{"z"}));
  EXPECT_EQ(Split((long_piece + " b  c").c_str(), " ", false), (Pieces{long_piece, "b", "", "c"}));
  EXPECT_EQ(Split(("a " + long_piece).c_str(), " ", false), (Pieces{"a", long_piece}));

  // An output that holds no array is left alone.
  Variable* no_array = values_.Int(0);
  Call("Split", {values_.Text("a b"), values_.Text(" "), no_array, values_.Int(0)});
  EXPECT_EQ(no_array->value.i, 0);
}

// Replace, Split and IndexOf agree with std::string versions on random texts over a small
// alphabet (so samples occur often), some far longer than 5,120 bytes.
TEST_F(StringSplitTest, AgreeWithStdStringOnRandomTexts) {
  // A fixed seed makes each run produce the same texts, so a failing round number can be
  // reproduced.
  std::mt19937 random(17);
  auto random_text = [&](size_t length) {
    std::string text(length, 'a');
    for (char& c : text) c = "abc,"[random() % 4];
    return text;
  };
  for (int round = 0; round < 60; ++round) {
    // Every third round is long, 5000 to 13999 characters; the others have 0 to 39, so empty texts
    // can occur too.
    const size_t length = round % 3 == 0 ? 5000 + random() % 9000 : random() % 40;
    const std::string text = random_text(length);
    // The sample has one to three characters and must not be empty: the find loops below move on
    // by its size and would not end with a size of 0. The replacement may be empty.
    const std::string sample = random_text(1 + random() % 3);
    const std::string replacement = random_text(random() % 5);

    const size_t found = text.find(sample);
    EXPECT_EQ(CallInt("IndexOf", {values_.Text(text.c_str()), values_.Text(sample.c_str())}),
              found == std::string::npos ? -1 : static_cast<int32_t>(found));
    const size_t last = text.rfind(sample);
    EXPECT_EQ(CallInt("LastIndexOf", {values_.Text(text.c_str()), values_.Text(sample.c_str())}),
              last == std::string::npos ? -1 : static_cast<int32_t>(last));

    std::string replaced;
    int32_t count = 0;
    size_t from = 0;
    for (size_t at; (at = text.find(sample, from)) != std::string::npos;
         from = at + sample.size()) {
      // The search goes on in the original text behind the match, so this reference neither
      // overlaps matches nor looks into inserted text.
      replaced += text.substr(from, at - from) + replacement;
      ++count;
    }
    replaced += text.substr(from);
    Variable* s = values_.Text(text.c_str());
    EXPECT_EQ(
        CallInt("Replace", {s, values_.Text(sample.c_str()), values_.Text(replacement.c_str())}),
        count);
    EXPECT_EQ(std::string(s->value.text), replaced) << "round " << round;

    std::vector<std::string> pieces;
    from = 0;
    for (size_t at; (at = text.find(sample, from)) != std::string::npos;
         from = at + sample.size()) {
      pieces.push_back(text.substr(from, at - from));
    }
    pieces.push_back(text.substr(from));
    // The flag is false because the reference list keeps its empty pieces.
    EXPECT_EQ(Split(text.c_str(), sample.c_str(), false), pieces) << "round " << round;
  }
}

TEST_F(StringApiTest, NumbersParseWithCounts) {
  struct Case {
    const char* text;
    int32_t offset;
    int32_t want;
    int32_t parsed;
  };
  // 7 is the fallback passed in the call, returned with a count of 0 when there is no number or it
  // does not fit 32 bits; it is not clamped. The count starts at the offset and includes blanks
  // and sign: "x 42" from offset 1 reads " 42", which is 3.
  const Case ints[] = {
      {"12abc", 0, 12, 2},      {"abc", 0, 7, 0},
      {"99999999999", 0, 7, 0}, {"-2147483648", 0, INT32_MIN, 11},
      {"2147483648", 0, 7, 0},  {"x 42", 1, 42, 3},
      {"+5", 0, 5, 2},
  };
  for (const Case& c : ints) {
    // Starting at -1 separates a count of 0 that the native wrote from a variable it did not
    // touch.
    Variable* parsed = values_.Int(-1);
    EXPECT_EQ(
        CallInt("ToInt", {values_.Text(c.text), values_.Int(7), values_.Int(c.offset), parsed}),
        c.want)
        << c.text;
    EXPECT_EQ(parsed->value.i, c.parsed) << c.text;
    // Holds for the overflowing texts as well: a range error from parsing must not remain in errno
    // after the call.
    EXPECT_EQ(errno, 0) << c.text;
  }
  struct FloatCase {
    const char* text;
    float want;
    int32_t parsed;
  };
  // The leading blank counts, so " 1.5e2" consumes 6 characters. "1e999" is too large for a float
  // and gives the fallback 2.5 instead of infinity. The expected values have exact binary forms,
  // so comparing with == is sound.
  const FloatCase floats[] = {
      {" 1.5e2", 150.0f, 6},
      {"abc", 2.5f, 0},
      {"1e999", 2.5f, 0},
      {"-0.25x", -0.25f, 5},
  };
  for (const FloatCase& c : floats) {
    Variable* parsed = values_.Int(-1);
    Variable* result =
        Call("ToFloat", {values_.Text(c.text), values_.Float(2.5f), values_.Int(0), parsed});
    EXPECT_EQ(result->value.f, c.want) << c.text;
    EXPECT_EQ(parsed->value.i, c.parsed) << c.text;
  }

  // A bad offset raises and writes neither the result nor parsed.
  for (int32_t offset : {3, -1}) {
    const uint32_t before = Exceptions();
    Variable* parsed = values_.Int(-1);
    // -99 is the preset of CallInt, so even the fallback 7 must not be written. Offset 3 is the
    // length of "123" and is already out of range.
    EXPECT_EQ(CallInt("ToInt", {values_.Text("123"), values_.Int(7), values_.Int(offset), parsed}),
              -99);
    EXPECT_EQ(parsed->value.i, -1);
    EXPECT_EQ(Exceptions(), before + 1);
  }
  // parsed is written only into an int with storage.
  Variable* no_storage = values_.Int(-1, VAR_NO_STORAGE);
  // Not being able to store the count does not spoil the parse: the result is still 5.
  EXPECT_EQ(CallInt("ToInt", {values_.Text("5"), values_.Int(7), values_.Int(0), no_storage}), 5);
  EXPECT_EQ(no_storage->value.i, -1);
}

TEST_F(StringApiTest, CompareHashLengthAndEmptiness) {
  struct Case {
    const char* a;
    const char* b;
    int32_t case_sensitive;
    int32_t want;
  };
  // The two modes return different things. With case the result is -1, 0 or 1; without it, it is
  // the difference of the lower-cased bytes, so "a" against "C" gives 97 - 99 = -2. Bytes compare
  // as unsigned, which puts 0xE9 (233) above "a" (97).
  const Case compares[] = {
      {"Ab", "ab", 0, 0},       {"Ab", "ab", 1, -1}, {"b", "a", 1, 1},
      {"a", "C", 0, 'a' - 'c'}, {"\xE9", "a", 1, 1},
  };
  for (const Case& c : compares) {
    EXPECT_EQ(
        CallInt("Compare", {values_.Text(c.a), values_.Text(c.b), values_.Int(c.case_sensitive)}),
        c.want)
        << c.a << " " << c.b;
  }
  // The same variable serves as both arguments, so the native is given two identical text
  // pointers.
  Variable* same = values_.Text("x");
  EXPECT_EQ(CallInt("Compare", {same, same, values_.Int(1)}), 0);

  // The hash multiplies by 37 and adds the next byte as a signed char, the opposite of Compare's
  // unsigned bytes: "ab" gives 97 * 37 + 98 = 3687 and 0xE9 alone gives -23.
  const std::pair<const char*, int32_t> hashes[] = {
      {"", 0}, {"a", 97}, {"\xE9", -23}, {"ab", 97 * 37 + 98}, {"a\xE9", 97 * 37 - 23}};
  for (const auto& [text, want] : hashes) EXPECT_EQ(CallInt("Hash", {values_.Text(text)}), want);
  // 32-bit wrap-around.
  uint32_t h = 0;
  // Computed in uint32_t because overflow is defined there; in a signed int it would be undefined
  // behaviour.
  for (int i = 0; i < 20; ++i) h = h * 37 + 'z';
  EXPECT_EQ(CallInt("Hash", {values_.Text(std::string(20, 'z').c_str())}), static_cast<int32_t>(h));

  // Length counts bytes: this is one accented letter in UTF-8, and it gives 2.
  EXPECT_EQ(CallInt("Length", {values_.Text("\xC3\xA9")}), 2);
  EXPECT_EQ(CallInt("IsEmpty", {values_.Text("")}), 1);
  EXPECT_EQ(CallInt("IsEmpty", {values_.Text(" ")}), 0);
}

TEST_F(StringApiTest, VectorTypeAndValueTexts) {
  struct Case {
    const char* text;
    Vector3 want;
  };
  // It is all or nothing: two numbers give the zero vector and not 1 2 0.
  const Case vectors[] = {{"1 2.5 -3", {1, 2.5f, -3}}, {"1 2", {0, 0, 0}}, {"x", {0, 0, 0}}};
  for (const Case& c : vectors) {
    Variable* result = Call("ToVector", {values_.Text(c.text)});
    const float* v = static_cast<const float*>(result->value.pointer);
    EXPECT_EQ(v[0], c.want.x) << c.text;
    EXPECT_EQ(v[1], c.want.y) << c.text;
    EXPECT_EQ(v[2], c.want.z) << c.text;
  }

  // The VM's own types, and through the child contexts those of the modules.
  Class* thing = m_.AddClass("Thing");
  // The result cell holds the type object itself, so pointers are compared; an unknown name gives
  // null.
  EXPECT_EQ(Call("ToType", {values_.Text("int")})->value.pointer, m_.root()->intType);
  EXPECT_EQ(Call("ToType", {values_.Text("Thing")})->value.pointer, thing);
  EXPECT_EQ(Call("ToType", {values_.Text("NoSuchType")})->value.pointer, nullptr);

  Variable* number = values_.Int(42);
  EXPECT_EQ(CallText("ToString", {number, values_.Int(0), values_.Int(0), values_.Int(0)}), "42");
  Variable* text = values_.Text("hi");
  text->name = "s";  // the typed text names the variable
  EXPECT_EQ(CallText("ToString", {text, values_.Int(0), values_.Int(0), values_.Int(1)}), "'hi'");
  EXPECT_EQ(CallText("ToString", {text, values_.Int(0), values_.Int(0), values_.Int(0)}), "hi");
  // With the first two flags on, the text carries the variable's type and name in front of the
  // value; the last flag, used above, puts the quotes around it. Only fragments are checked, so
  // the exact layout stays open.
  const std::string typed =
      CallText("ToString", {text, values_.Int(1), values_.Int(1), values_.Int(0)});
  EXPECT_NE(typed.find("string"), std::string::npos) << typed;
  EXPECT_NE(typed.find(" s = "), std::string::npos) << typed;
}

// Script code calls Format like any static native: the interpreter gathers the argument cells
// and the text lands in the function's result block.
TEST_F(StringApiTest, FormatFromAssembledCode) {
  ScriptContext* module = m_.module();
  Funct* format = functs_["Format"];
  // The constructor declared Format without parameters. The code below passes a format, an int and
  // a string, so the function gets a declaration for each.
  m_.AddParam(format, m_.root()->stringType, 0, "fmt");
  m_.AddParam(format, m_.root()->intType, 0, "p1");
  m_.AddParam(format, m_.root()->stringType, 0, "p2");

  Funct* caller = m_.AddFunction("Caller", FUNC_SCRIPT);
  Variable* out = values_.Text("");
  test::ScriptAssembler a(module);
  // "%%" stands for one percent sign, so "%%%1" is a percent sign followed by argument 1, which
  // gives "%12". Argument 1 is used twice, which shows that placeholders go by number and not by
  // position.
  const uint32_t fmt = a.Record(Pooled("%1 and %2 are %%%1"));
  const uint32_t one = a.Record(values_.Int(12));
  const uint32_t two = a.Record(values_.Text("twelve"));
  // The call site takes the function's index plus one; without the addition it would not name
  // Format.
  const uint32_t site =
      a.CallSite(module, static_cast<uint16_t>(string_->FindFunctionIndex("Format") + 1), string_);
  a.CallNative(site, {fmt, one, two}, /*static_form=*/true);
  // Copies the text out of the result block into out, as script code must do before another Format
  // overwrites the block.
  a.Two(OP_MOV_STRING, a.Record(format->result), a.Record(out));
  a.Return();
  a.Finish(caller);

  ScriptContext* vm = m_.root();
  ScriptThread* thread = vm->AcquireThread(module, ThreadStartOptions{0, 0});
  ScriptFrame* frame = vm->PushFrame(thread, caller, nullptr);
  // Stops the test here, since running without a frame would use a null pointer.
  ASSERT_NE(frame, nullptr);
  vm->Execute(thread, frame, 0);
  while (thread->frameCount > 0) vm->LeaveFrame(thread);
  // Pairs with AcquireThread and comes after the loop above has left the remaining frames.
  vm->EndThread();

  EXPECT_EQ(std::string(format->result->value.text), "12 and twelve are %12");
  EXPECT_EQ(format->result->value.text, format->result_block);
  // The variable started out empty, so this text can only have come through the assembled move
  // after the call.
  EXPECT_STREQ(out->value.text, "12 and twelve are %12");
}

}  // namespace
}  // namespace tsr
