// The text writer on its own: word quoting, quoted texts, resource
// references, value forms and the brace/line layout of scopes and arrays.

#include "formats/text/tokenizer.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "formats/writer_test_classes.h"
#include "support/files/resource_names.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

using test::BufferText;
using test::MakeName;

// The members are built in the order declared, buffer, stream, writer, since each refers to the
// one before. Destruction runs the other way, so the writer still has its stream when it goes.
class TokenizerTest : public ::testing::Test {
 protected:
  std::string Text() {
    // Flushing first brings text that the writer still holds into the buffer.
    writer_.Flush();
    return BufferText(buffer_);
  }

  MemoryBuffer buffer_;
  CMemoryOutputStream stream_{buffer_};
  Tokenizer writer_{&stream_};
};

// A leading underscore needs a letter after it to count as an identifier: "_a1" is bare, "_1" is
// quoted. Bytes outside ASCII also force quotes, and an empty word writes nothing.
TEST_F(TokenizerTest, IdentifiersAreBareOthersQuoted) {
  struct Case {
    const char* word;
    const char* written;
  };
  const Case cases[] = {
      {"Light", "Light"}, {"_a1", "_a1"},   {"a_1b", "a_1b"},
      {"_1", "\"_1\""},   {"1a", "\"1a\""}, {"a.b", "\"a.b\""},
      {"a b", "\"a b\""}, {"", ""},         {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    MemoryBuffer buffer;
    CMemoryOutputStream stream(buffer);
    {
      Tokenizer writer(&stream);
      writer.WriteIdentifierOrQuoted(c.word);
    }
    EXPECT_EQ(BufferText(buffer), c.written) << c.word;
  }
}

TEST_F(TokenizerTest, WordsAreSeparatedByOneSpace) {
  // An empty or absent word writes only the space the line owes (none at
  // its start), but the next word still owes one.
  writer_.WriteWord("", false);
  writer_.WriteWord("a", false);
  writer_.WriteWord("", false);
  // Without the quote flag WriteWord puts the text out as it is, blanks included; choosing quotes
  // is left to the caller or to WriteIdentifierOrQuoted.
  writer_.WriteWord("b c", false);
  writer_.WriteWord("", true);
  writer_.WriteWord(nullptr, false);
  writer_.WriteWord(nullptr, true);
  // Traced: the first call writes nothing but leaves a space owed, giving " a"; the empty word
  // adds a space, then " b c" follows, which makes two spaces in a row. A quoted empty word is
  // written as "", and a null pointer behaves like an empty text in both modes.
  EXPECT_EQ(Text(), " a  b c \"\"  \"\"");
}

// Each newline closes the quotes, adds a backslash and reopens them on the next line, so n
// newlines give n + 1 quoted pieces. "end\n" therefore ends in an empty piece.
TEST_F(TokenizerTest, QuotedTextEscapesQuotesAndContinuesLines) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\nb", "\"a\"\\\n  \"b\""},
      {"end\n", "\"end\"\\\n  \"\""},
      {"\n\n", "\"\"\\\n  \"\"\\\n  \"\""},
      // Written as is: the backslash comes right before the closing quote,
      // so a reader takes that quote as escaped. The format keeps it so.
      {"dir\\", "\"dir\\\""},
      {"a\\b", "\"a\\b\""},
  };
  for (const Case& c : cases) {
    MemoryBuffer buffer;
    CMemoryOutputStream stream(buffer);
    {
      Tokenizer writer(&stream);
      // Two open scopes give an indent of two spaces, which the continuation lines must repeat.
      writer.BeginScope();
      writer.BeginScope();
      writer.WriteWord(c.text, true);
    }
    EXPECT_EQ(BufferText(buffer), std::string("{\n {\n  ") + c.written) << c.text;
  }
}

TEST_F(TokenizerTest, ResourceReferences) {
  writer_.WriteResourceRef(ResourceName(), false);
  writer_.WriteResourceRef(MakeName(0, "letters"), false);
  writer_.WriteResourceRef(MakeName(0, "data/a.et"), false);
  // The index flag makes no difference in text: the GUID is written out as 16 upper-case hex
  // digits, padded with zeros, in braces before the path.
  writer_.WriteResourceRef(MakeName(0xAB, "data/b.et"), true);
  writer_.WriteResourceRef(MakeName(0x1234567890ABCDEF, ""), false);
  // A name that is a keyword of the lexer would read back as that keyword
  // and be lost: it is quoted. Words that only begin with one stay bare.
  writer_.WriteResourceRef(MakeName(0, "new"), false);
  writer_.WriteResourceRef(MakeName(0, "debug"), false);
  writer_.WriteResourceRef(MakeName(0, "newton"), false);
  EXPECT_EQ(Text(),
            "letters \"data/a.et\" \"{00000000000000AB}data/b.et\" \"{1234567890ABCDEF}\" "
            "\"new\" \"debug\" newton");
}

TEST_F(TokenizerTest, IntegersKeepAllTheirDigits) {
  // INT_MIN has no positive counterpart in 32 bits, so a writer that negates first and prints the
  // digits afterwards would overflow here.
  writer_.WriteInt(INT_MIN);
  writer_.WriteInt(-5);
  writer_.WriteUInt16(65535);
  EXPECT_EQ(Text(), "-2147483648 -5 65535");
}

// A float written alone gets as many digits as it needs to read back and no fixed number of
// decimals, unlike array elements and values of declared variables. 16777216 is 2^24 and appears
// without an exponent.
TEST_F(TokenizerTest, LoneFloatReadsBackExactly) {
  writer_.WriteFloat(0.1f);
  writer_.WriteFloat(-2.5f);
  writer_.WriteFloat(16777216.0f);
  EXPECT_EQ(Text(), "0.1 -2.5 16777216");
}

TEST_F(TokenizerTest, EmptyScopeShowsItsBraceWhenClosed) {
  writer_.WriteWord("Empty", false);
  // Nothing is written between opening and closing, so the brace has to appear by the time the
  // scope ends.
  writer_.BeginObject(nullptr);
  writer_.EndScope();
  EXPECT_EQ(Text(), "Empty {\n}");
}

TEST_F(TokenizerTest, ArrayLayouts) {
  GenericArray<int32_t> ids;
  for (int32_t i = 1; i <= 5; ++i) ids.Push(i);
  struct Case {
    uint32_t first;
    bool one_per_line;
    const char* written;
  };
  // The driver writes "+" for first > 0.
  const Case cases[] = {
      {0, false, "ids {\n 1 2 3 4 5\n}"},
      {0, true, "ids {\n 1\n 2\n 3\n 4\n 5\n}"},
      {2, false, "ids + {\n 3 4 5\n}"},
      {2, true, "ids +{\n 3\n 4\n 5\n}"},
      {5, false, "ids +{\n}"},
  };
  for (const Case& c : cases) {
    MemoryBuffer buffer;
    CMemoryOutputStream stream(buffer);
    {
      Tokenizer writer(&stream);
      writer.WriteWord("ids", false);
      if (c.first > 0) writer.WriteWord("+", false);
      writer.BeginScope();
      writer.WriteIntArray(ids, 0, c.first, c.one_per_line);
      writer.EndScope();
    }
    EXPECT_EQ(BufferText(buffer), c.written) << c.first << " " << c.one_per_line;
  }
}

TEST_F(TokenizerTest, ArrayElementForms) {
  GenericArray<float> floats;
  floats.Push(0.125f);
  floats.Push(-0.01f);
  floats.Push(3.0f);
  GenericArray<bool> bits;
  bits.Push(true);
  bits.Push(false);
  GenericArray<Vector2> uvs;
  uvs.Push({0.5f, -1.0f});
  GenericArray<Vector4> colours;
  colours.Push({1, 0.5f, 0.25f, 1});
  GenericArray<DynStringBase> names;
  names.Push("a b");
  names.Push(DynStringBase());
  GenericArray<ResourceName> models;
  models.Push(MakeName(0xAB, "x.xob"));
  models.Push(ResourceName());
  models.Push(MakeName(0, "plain"));

  // The second argument is the number of decimals: with 2, the tie 0.125 rounds up to 0.13, and
  // 3.0 loses its trailing zeros. The third is the first element to write.
  writer_.WriteFloatArray(floats, 2, 0, false);
  writer_.WriteBoolArray(bits, 0, 0, false);
  writer_.WriteVector2Array(uvs, 1, 0, false);
  writer_.WriteColourArray(colours, 2, 0, false);
  writer_.WriteStringArray(names, 0, 0, false);
  writer_.WriteResourceArray(models, 0, 0, false);
  // Each array starts on a line of its own. Resource names are quoted here even when they are
  // plain identifiers: "plain" gets quotes, whereas a single reference such as letters stays bare.
  EXPECT_EQ(Text(),
            "0.13 -0.01 3\n"
            "1 0\n"
            "0.5 -1\n"
            "1 0.5 0.25 1\n"
            "\"a b\" \"\"\n"
            "\"{00000000000000AB}x.xob\" \"\" \"plain\"");
}

class ValueFormTest : public ::testing::Test {
 protected:
  // thing_ takes the address of part_, which is why part_ is declared before it.
  ValueFormTest() : thing_(&part_) {}

  // Writes one value with the declaration of the given variable. A type without a value form is
  // marked by the prefix "false:", and any text written in spite of it would show up behind the
  // prefix.
  std::string Written(uint32_t index, const void* value) {
    MemoryBuffer buffer;
    CMemoryOutputStream stream(buffer);
    // Declared outside the block so that it outlives the writer, which is destroyed before the
    // buffer is read.
    bool written;
    {
      Tokenizer writer(&stream);
      written = writer.WriteValue(thing_.GetVariable(index), value);
    }
    return (written ? "" : "false:") + BufferText(buffer);
  }

  // Returns the bare text of a value, without the quotes and escapes that the writer adds. With
  // no_options set, the number is given even if an option has that value.
  std::string Formatted(uint32_t index, const void* value, bool no_options) {
    ValueText text;
    const bool known = FormatValueText(value, thing_.GetVariable(index), text, no_options);
    return (known ? "" : "false:") + std::string(text.c_str());
  }

  test::PartClass part_;
  test::ThingClass thing_;
};

TEST_F(ValueFormTest, ValuesByType) {
  using T = test::ThingClass;
  const float option_float = 2.0f;
  const float plain_float = 0.0005f;
  const float negative_small = -0.0001f;
  const int32_t option_int = 1;
  const float keyword_float = 3.0f;
  const int32_t keyword_int = 3;
  const int32_t plain_int = -7;
  const Vector3 pos{1.25f, 0, -3};
  const Vector4 tint{1, 0.5f, 0, 1};
  const bool on = true;
  const uint32_t mask = 0xFFFFFFFFu;
  const DynStringBase text("q\"");
  const DynStringBase no_text;
  const ResourceName model = MakeName(0xAB, "m.xob");
  const ResourceName no_model;
  const Matrix44 matrix{};

  // An option whose value matches replaces the number by its name, quoted if the name is not an
  // identifier. Without a match the number is written, as for -7 below.
  EXPECT_EQ(Written(T::kF, &option_float), "\"two words\"");
  // Three decimals apply to this variable: 0.0005 rounds up to 0.001, and -0.0001 rounds to zero
  // but keeps its sign.
  EXPECT_EQ(Written(T::kF, &plain_float), "0.001");
  EXPECT_EQ(Written(T::kF, &negative_small), "-0");
  EXPECT_EQ(Written(T::kMode, &option_int), "On");
  EXPECT_EQ(Written(T::kMode, &plain_int), "-7");
  // An option named like a keyword of the lexer would read back as that
  // keyword, not as the option: it is quoted.
  EXPECT_EQ(Written(T::kF, &keyword_float), "\"auto\"");
  EXPECT_EQ(Written(T::kMode, &keyword_int), "\"auto\"");
  // One decimal is kept here, so 1.25 becomes 1.3.
  EXPECT_EQ(Written(T::kPos, &pos), "1.3 0 -3");
  EXPECT_EQ(Written(T::kTint, &tint), "1 0.5 0 1");
  EXPECT_EQ(Written(T::kOn, &on), "1");
  // The mask goes out as a signed 32-bit number, so with all bits set it reads -1.
  EXPECT_EQ(Written(T::kMask, &mask), "-1");
  EXPECT_EQ(Written(T::kText, &text), "\"q\\\"\"");
  EXPECT_EQ(Written(T::kText, &no_text), "\"\"");
  EXPECT_EQ(Written(T::kModel, &model), "\"{00000000000000AB}m.xob\"");
  EXPECT_EQ(Written(T::kModel, &no_model), "\"\"");
  // A matrix has no value form: the call returns false and leaves the output empty.
  EXPECT_EQ(Written(T::kMatrix, &matrix), "false:");

  EXPECT_EQ(Formatted(T::kF, &option_float, false), "two words");
  EXPECT_EQ(Formatted(T::kF, &option_float, true), "2");
  EXPECT_EQ(Formatted(T::kMode, &option_int, true), "1");
  EXPECT_EQ(Formatted(T::kText, &text, false), "q\"");
  EXPECT_EQ(Formatted(T::kModel, &model, false), "{00000000000000AB}m.xob");
  EXPECT_EQ(Formatted(T::kMatrix, &matrix, false), "false:");
}

}  // namespace
}  // namespace tsr
