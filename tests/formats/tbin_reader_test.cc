/*
 * Checks how TBIN data is read by assembling small files in memory and passing them to a
 * ThingWorld. A builder appends tokens to a body while words and GUIDs collect in two side tables;
 * File() then joins header, tables and body. Values, arrays and malformed inputs are tables of
 * lambdas, run one by one against a shared world, and the remaining tests check inheritance,
 * skipping, error offsets and damaged files. Scopes have to be closed in reverse order of opening
 * and before File() is called, because a scope's real size is written on closing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/reader_test_support.h"

namespace tsr::reader_testing {
namespace {

// Builds TBIN files token by token.
class TbinBuilder {
 public:
  // Takes three bytes of the body: the tag and a 16-bit index. A word used earlier gets its old
  // index again, so a second Word("Thing") adds nothing to the table.
  TbinBuilder& Word(const std::string& word) {
    Tag(0x0D);
    return U16(static_cast<uint16_t>(IndexOf(word)));
  }
  // Writes the index as given and leaves the word table alone, which lets a case point past its
  // end, as WordIndex(999) does.
  TbinBuilder& WordIndex(uint16_t index) { return Tag(0x0D).U16(index); }
  TbinBuilder& Tag(uint8_t tag) { return Raw(&tag, 1); }
  TbinBuilder& U16(uint16_t v) { return Raw(&v, 2); }
  TbinBuilder& U32(uint32_t v) { return Raw(&v, 4); }
  TbinBuilder& U64(uint64_t v) { return Raw(&v, 8); }
  TbinBuilder& F32(float v) { return Raw(&v, 4); }
  TbinBuilder& Floats(std::initializer_list<float> values) {
    for (float v : values) F32(v);
    return *this;
  }
  TbinBuilder& Short(const std::string& text) {
    // The prefix counts bytes and no terminator follows. An empty text is therefore just a zero
    // length, two bytes in all.
    U16(static_cast<uint16_t>(text.size()));
    body_ += text;
    return *this;
  }
  // Every number goes through here in the byte order of the host. The headers spelled out by hand
  // in the tests, such as "\1\0\0\0", are little-endian, so both agree on a little-endian machine.
  TbinBuilder& Raw(const void* bytes, size_t count) {
    body_.append(static_cast<const char*>(bytes), count);
    return *this;
  }
  TbinBuilder& Open() {
    Tag(0x0E);
    // Remembered as an offset and not as a pointer, because body_ can reallocate while the scope's
    // contents are appended.
    open_.push_back(body_.size());
    return U32(0xFFFFFFFF);
  }
  TbinBuilder& Close() {
    // The size counts from its own field and so includes those 4 bytes: Open().Close() stores 4,
    // and OpenObject().Close() stores 4 + 1 + 2 = 7. There must be an open scope, since back()
    // needs an element.
    const uint32_t size = static_cast<uint32_t>(body_.size() - open_.back());
    std::memcpy(&body_[open_.back()], &size, 4);
    open_.pop_back();
    return *this;
  }
  // An object scope with object tag 0.
  TbinBuilder& OpenObject() { return Open().Tag(0x00).U16(0); }
  size_t BodySize() const { return body_.size(); }
  // Puts nothing into the body; the caller writes the returned index after a tag. It can be called
  // in the middle of a token chain because the tables are written out in File(). Unlike words,
  // equal GUIDs get separate entries.
  uint16_t Guid(uint64_t guid) {
    guids_.push_back(guid);
    return static_cast<uint16_t>(guids_.size() - 1);
  }

  std::string File(uint32_t version = 1) const {
    // Magic (4 bytes), version (4), two 16-bit counts, the length-prefixed words, 8 bytes per
    // GUID, then the body. With both tables empty the body starts at byte 12.
    std::string file = "TBIN";
    file.append(reinterpret_cast<const char*>(&version), 4);
    const uint16_t counts[2] = {static_cast<uint16_t>(words_.size()),
                                static_cast<uint16_t>(guids_.size())};
    file.append(reinterpret_cast<const char*>(counts), 4);
    for (const std::string& word : words_) {
      const uint16_t length = static_cast<uint16_t>(word.size());
      file.append(reinterpret_cast<const char*>(&length), 2);
      file += word;
    }
    for (uint64_t guid : guids_) file.append(reinterpret_cast<const char*>(&guid), 8);
    return file + body_;
  }

 private:
  size_t IndexOf(const std::string& word) {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] == word) return i;
    }
    // New words go to the end, so indexes already written into the body keep their meaning.
    words_.push_back(word);
    return words_.size() - 1;
  }

  std::vector<std::string> words_;
  std::vector<uint64_t> guids_;
  std::string body_;
  std::vector<size_t> open_;
};

// "Thing { <members> }" as the only object of a file.
std::string ThingFile(const std::function<void(TbinBuilder&)>& members) {
  TbinBuilder b;
  b.Word("Thing").OpenObject();
  // The callback runs inside the object's scope and must close whatever it opens itself: the
  // Close() below ends the innermost scope, whichever that is.
  members(b);
  b.Close();
  return b.File();
}

// Matches any part of a message, so a test can leave out the offset that follows the name.
bool Contains(const std::vector<std::string>& messages, const std::string& text) {
  for (const std::string& m : messages) {
    if (m.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(TbinReaderTest, SmallestObjectAndEmptyFile) {
  ThingWorld world;
  TbinBuilder smallest;
  smallest.Word("Thing").OpenObject().Close();
  ReadResult read = world.Read(smallest.File());
  ASSERT_TRUE(read.success);
  ASSERT_TRUE(read.root);
  EXPECT_EQ(read.root->GetClass(), &world.thing);
  EXPECT_EQ(world.thing.loaded->size(), 1u);
  // Header and empty tables only: no object and no error, whatever the version.
  read = world.Read(TbinBuilder().File(7));
  EXPECT_TRUE(read.success);
  EXPECT_FALSE(read.root);
}

// One member and the token written for it. `index` picks the member to look at after the read, and
// `expected` is its text as Show() gives it, with "<unset>" for a member that got no value.
struct ValueCase {
  const char* name;
  std::function<void(TbinBuilder&)> value;  // the value token after the member's name
  uint32_t index;
  const char* expected;
};

// "Thing { <name> <value> }" reads without a message and stores `expected`.
void CheckValueCase(ThingWorld& world, const ValueCase& c) {
  SCOPED_TRACE(std::string(c.name) + " " + c.expected);
  ReadResult read = world.Read(ThingFile([&](TbinBuilder& b) {
    b.Word(c.name);
    c.value(b);
  }));
  // A failed ASSERT returns from this helper only, so the caller's loop still runs the remaining
  // cases.
  ASSERT_TRUE(read.root);
  // The streamed operand is evaluated on failure alone, so messages[0] is not touched when the
  // list is empty after a good read.
  EXPECT_TRUE(read.success) << read.messages[0];
  EXPECT_EQ(Show(read.root.Get(), c.index), c.expected);
}

TEST(TbinReaderTest, ReadsEveryValueToken) {
  // Integers travel as 32 raw bits: 0x80000000 comes back as -2147483648. "Model" can name its
  // GUID by table index (0x05) or carry the 8 bytes inline (0x44), and a GUID of 0 means null. A
  // word index past the table gives an empty text, not an error.
  const ValueCase cases[] = {
      {"Speed", [](TbinBuilder& b) { b.Tag(0x06).F32(2.5f); }, kSpeed, "2.5"},
      {"Count", [](TbinBuilder& b) { b.Tag(0x01).U32(0x80000000u); }, kCount, "-2147483648"},
      {"Mask", [](TbinBuilder& b) { b.Tag(0x01).U32(6); }, kMask, "6"},
      {"Enabled", [](TbinBuilder& b) { b.Tag(0x0B).Tag(1); }, kEnabled, "true"},
      {"Size",
       [](TbinBuilder& b) {
         b.Tag(0x07).Floats({1, 2});
       },
       kSize, "1 2"},
      {"Offset",
       [](TbinBuilder& b) {
         b.Tag(0x08).Floats({1, 2, 3});
       },
       kOffset, "1 2 3"},
      {"Plane",
       [](TbinBuilder& b) {
         b.Tag(0x09).Floats({1, 2, 3, 4});
       },
       kPlane, "1 2 3 4"},
      {"Tint",
       [](TbinBuilder& b) {
         // Same tag and same four floats as "Plane" above. The token does not tell the two apart;
         // the member name before it does.
         b.Tag(0x09).Floats({1, 0, 0, 1});
       },
       kTint, "1 0 0 1"},
      {"Label", [](TbinBuilder& b) { b.Tag(0x0C).Short("a\nb"); }, kLabel, "a\nb"},
      {"Label", [](TbinBuilder& b) { b.Word("shared"); }, kLabel, "shared"},
      {"Label", [](TbinBuilder& b) { b.WordIndex(999); }, kLabel, ""},
      {"Model", [](TbinBuilder& b) { b.Tag(0x05).U16(b.Guid(0xAB)); }, kModel,
       "{00000000000000AB}"},
      {"Model", [](TbinBuilder& b) { b.Tag(0x44).U64(0xCD); }, kModel, "{00000000000000CD}"},
      {"Model", [](TbinBuilder& b) { b.Tag(0x05).U16(b.Guid(0)); }, kModel, "<null>"},
      // Matrices have no written form: an empty text section leaves them unset.
      {"Transform", [](TbinBuilder& b) { b.Open().Close(); }, kTransform, "<unset>"},
  };
  ThingWorld world;
  for (const ValueCase& c : cases) CheckValueCase(world, c);
}

TEST(TbinReaderTest, ReadsEveryArrayToken) {
  // An array tag is the value tag with the high bit set, for example 0x81 for 0x01. A 32-bit
  // element count and the bare elements follow, without a tag for each. In "Ids" the elements 1
  // and 0xFFFFFFFB read as 1 and -5. Any nonzero byte is true, so the 7 in "Switches" shows as 1.
  const ValueCase cases[] = {
      // A set array written as its name and an empty scope is an empty array.
      {"Ids", [](TbinBuilder& b) { b.Open().Close(); }, kIds, "[]"},
      {"Ids", [](TbinBuilder& b) { b.Open().Tag(0x81).U32(2).U32(1).U32(0xFFFFFFFB).Close(); },
       kIds, "[1|-5]"},
      {"Weights", [](TbinBuilder& b) { b.Open().Tag(0x86).U32(1).F32(1.5f).Close(); }, kWeights,
       "[1.5]"},
      {"Switches", [](TbinBuilder& b) { b.Open().Tag(0x8B).U32(3).Tag(1).Tag(0).Tag(7).Close(); },
       kSwitches, "[1|0|1]"},
      {"Points2",
       [](TbinBuilder& b) {
         // The count is in vectors, not floats: one element here stands for two floats, 8 bytes.
         b.Open().Tag(0x87).U32(1).Floats({1, 2}).Close();
       },
       kPoints2, "[1 2]"},
      {"Points3",
       [](TbinBuilder& b) {
         b.Open().Tag(0x88).U32(1).Floats({1, 2, 3}).Close();
       },
       kPoints3, "[1 2 3]"},
      {"Points4",
       [](TbinBuilder& b) {
         b.Open().Tag(0x89).U32(1).Floats({1, 2, 3, 4}).Close();
       },
       kPoints4, "[1 2 3 4]"},
      {"Colors",
       [](TbinBuilder& b) {
         b.Open().Tag(0x89).U32(1).Floats({0, 1, 0, 1}).Close();
       },
       kColors, "[0 1 0 1]"},
      {"Names", [](TbinBuilder& b) { b.Open().Tag(0x8C).U32(2).Short("a").Short("").Close(); },
       kNames, "[a|]"},
      {"Models",
       [](TbinBuilder& b) { b.Open().Tag(0x85).U32(2).U16(b.Guid(0xAB)).U16(b.Guid(0)).Close(); },
       kModels, "[{00000000000000AB}|<null>]"},
      {"Matrices", [](TbinBuilder& b) { b.Open().Close(); }, kMatrices, "[]"},
      // Arrays without a binary form read no elements.
      {"MaskList", [](TbinBuilder& b) { b.Open().Close(); }, kMaskList, "<unset>"},
  };
  ThingWorld world;
  for (const ValueCase& c : cases) CheckValueCase(world, c);
}

TEST(TbinReaderTest, ArrayTokensLargerThanAMegabyteReadWhole) {
  // One int array of 1.6 MB: it starts in the first megabyte and ends well after it.
  constexpr uint32_t kElements = 400000;
  const std::string file = ThingFile([&](TbinBuilder& b) {
    b.Word("Ids").Open().Tag(0x81).U32(kElements);
    // Distinct values make a lost or repeated stretch visible: the last element must be 399999 * 3
    // = 1199997. "Count" after the array checks that reading goes on at the right byte.
    for (uint32_t i = 0; i < kElements; ++i) b.U32(i * 3);
    b.Close().Word("Count").Tag(0x01).U32(7);
  });
  ThingWorld world;
  ReadResult read = world.Read(file);
  ASSERT_TRUE(read.success);
  const auto* ids = read.root->GetArray<VariableType::kIntegerArray>(kIds);
  ASSERT_EQ(ids->Count(), kElements);
  EXPECT_EQ((*ids)[kElements - 1], static_cast<int32_t>((kElements - 1) * 3));
  EXPECT_EQ(read.root->GetInt(kCount), 7);
}

TEST(TbinReaderTest, PlusAppendsToTheInheritedElements) {
  ThingWorld world;
  // Header references keep only the GUID: the engine's name table gives the
  // stored file's name back.
  ScopedNameTable names({MakeName(0xAB, "base.et")});
  RefPtr<BaseContainer> base = world.thing.CreateContainer(names.table.names[0]);
  auto* ids = base->GetWritableArray<VariableType::kIntegerArray>(kIds);
  ids->Push(1);
  ids->Push(2);
  base->GetWritableArray<VariableType::kStringArray>(kNames)->Push(DynStringBase("a"));
  // The base has to be in this list before the read, which finds it there by the name belonging to
  // GUID 0xAB.
  world.thing.ancestors->push_back(base);
  TbinBuilder b;
  b.Word("Thing").Word(":").Tag(0x04).U64(0xAB).OpenObject();
  // Three uses of "+": with a new element it extends the inherited 1 and 2 by 3, with an empty
  // scope it keeps the inherited "a", and for "Switches", which the base never set, it leaves an
  // empty array, not an unset one.
  b.Word("Ids").Word("+").Open().Tag(0x81).U32(1).U32(3).Close();
  b.Word("Names").Word("+").Open().Close();
  b.Word("Switches").Word("+").Open().Close();
  b.Close();
  ReadResult read = world.Read(b.File());
  ASSERT_TRUE(read.success) << read.messages[0];
  EXPECT_EQ(read.root->GetAncestor(), base.Get());
  EXPECT_EQ(Show(read.root.Get(), kIds), "[1|2|3]");
  EXPECT_EQ(Show(read.root.Get(), kNames), "[a]");
  EXPECT_EQ(Show(read.root.Get(), kSwitches), "[]");
}

TEST(TbinReaderTest, UnknownMembersEndTheObjectButCompleteIt) {
  ThingWorld world;
  TbinBuilder b;
  b.Word("Thing").OpenObject();
  b.Word("Count").Tag(0x01).U32(2);
  // "Count" stands before the unknown name and "Speed" after it, so the checks below show where
  // reading stops: the first is stored, the second stays unset, and the object still counts as
  // loaded.
  b.Word("Bogus").Tag(0x01).U32(9);
  b.Word("Speed").Tag(0x06).F32(3);
  b.Close();
  ReadResult read = world.Read(b.File());
  ASSERT_EQ(read.messages.size(), 1u);
  EXPECT_TRUE(Contains(read.messages, "Unknown keyword/data 'Bogus' at offset"));
  EXPECT_FALSE(read.success);
  EXPECT_EQ(Show(read.root.Get(), kCount), "2");
  EXPECT_EQ(Show(read.root.Get(), kSpeed), "<unset>");
  EXPECT_EQ(world.thing.loaded->size(), 1u);
}

TEST(TbinReaderTest, UnknownClassesAreSkippedWithTheirScope) {
  ThingWorld world;
  TbinBuilder b;
  b.Word("Thing").Tag(0x43).Short("root").OpenObject();
  b.Open();  // children block
  const size_t object_at = b.BodySize();
  // The inner scope claims 9 bytes although its object ends right after the 4-byte size. Parsing
  // it would give another error, so the exact count of two messages below shows that the body of
  // an unknown class is jumped over.
  b.Word("Nope").Tag(0x04).U64(5).OpenObject().Word("Count").Tag(0x0E).U32(9).Close();
  const size_t group_at = b.BodySize();
  b.Word("$grp").Word("Nada").Word(":").Tag(0x43).Short("base.et");
  b.Open().OpenObject().Close().Close();
  b.Word("Thing").Tag(0x43).Short("kid").OpenObject().Close();
  b.Close();
  b.Close();
  const std::string file = b.File();
  ReadResult read = world.Read(file);
  // Reported where the class name ends (its token and the next tag read),
  // not after the header that follows it.
  const size_t tables = file.size() - 8 - b.BodySize();
  auto at = [](size_t offset) {
    return " at offset " + std::to_string(offset) + "(0x" +
           (std::ostringstream() << std::hex << offset).str() + ")";
  };
  ASSERT_EQ(read.messages.size(), 2u);
  EXPECT_EQ(read.messages[0], "Unknown class 'Nope'" + at(tables + object_at + 3 + 1));
  EXPECT_EQ(read.messages[1], "Unknown class 'Nada'" + at(tables + group_at + 3 + 3 + 1));
  ASSERT_TRUE(read.root);
  const GenericArray<BaseContainer*>* children = read.root->GetChildren();
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->Count(), 1u);
  EXPECT_EQ(NameText((*children)[0]->GetName()), "kid");
}

TEST(TbinReaderTest, ReportsOffsetsFromTheEndOfTheHeader) {
  ThingWorld world;
  TbinBuilder b;
  // A value where a class name is expected. The reported offset lies behind the one-byte tag and
  // before the number.
  b.Tag(0x01).U32(0);
  ReadResult read = world.Read(b.File());
  // S = G = 0 take 4 bytes; the tag was read at offset 4.
  ASSERT_EQ(read.messages.size(), 1u);
  EXPECT_EQ(read.messages[0], "Unexpected data at offset 5(0x5)");
}

// Files a writer never makes: every one must end in an error, never in a
// crash, a hang or an allocation the file cannot back.
TEST(TbinReaderTest, HostileInputsFailCleanly) {
  const std::function<std::string()> cases[] = {
      // Tables that claim more than the file holds.
      [] { return std::string("TBIN\1\0\0\0\xFF\xFF\0\0", 12); },
      [] { return std::string("TBIN\1\0\0\0\0\0\xFF\xFF", 12); },
      [] {
        // The literal is split because a hex escape swallows following hex digits, and "ab" would
        // become part of "\xFF". The explicit length keeps the embedded zeros. One word claims
        // 65535 bytes and 2 are there.
        return std::string(
            "TBIN\1\0\0\0\1\0\0\0\xFF\xFF"
            "ab",
            16);
      },
      [] { return std::string("TBIN\1\0\0\0\0\0", 10); },
      // Scope sizes beyond the enclosing scope, and below their own field.
      [] {
        TbinBuilder b;
        // Claims 1000 bytes where 7 follow, counting the size field itself.
        b.Word("Thing").Tag(0x0E).U32(1000).Tag(0).U16(0);
        return b.File();
      },
      [] {
        TbinBuilder b;
        b.Word("Thing").Tag(0x0E).U32(2);
        return b.File();
      },
      // Element counts far beyond the scope.
      [] {
        // At 4 bytes each, this many elements would also overflow a 32-bit byte count.
        return ThingFile(
            [](TbinBuilder& b) { b.Word("Ids").Open().Tag(0x81).U32(0xFFFFFFFF).Close(); });
      },
      [] {
        return ThingFile(
            [](TbinBuilder& b) { b.Word("Names").Open().Tag(0x8C).U32(0x7FFFFFFF).Close(); });
      },
      [] {
        return ThingFile([](TbinBuilder& b) {
          b.Word("Matrices").Open().Tag(0x85).U32(1).Floats({1, 2}).Close();
        });
      },
      [] {
        // The element count is plausible here; it is the string's own length of 500 that runs past
        // the scope.
        return ThingFile(
            [](TbinBuilder& b) { b.Word("Names").Open().Tag(0x8C).U32(1).U16(500).Close(); });
      },
      // GUID indexes beyond the table: value, array element and header.
      [] { return ThingFile([](TbinBuilder& b) { b.Word("Model").Tag(0x05).U16(3); }); },
      [] {
        return ThingFile(
            [](TbinBuilder& b) { b.Word("Models").Open().Tag(0x85).U32(1).U16(3).Close(); });
      },
      [] {
        TbinBuilder b;
        b.Word("Thing").Tag(0x05).U16(9).OpenObject().Close();
        return b.File();
      },
      // A value cut by its scope, and a byte that stands for no token.
      [] { return ThingFile([](TbinBuilder& b) { b.Word("Plane").Tag(0x09).F32(1); }); },
      [] { return ThingFile([](TbinBuilder& b) { b.Tag(0x0F); }); },
      // Scopes nested deeper than the reader's table of scope ends.
      [] {
        TbinBuilder b;
        // All scopes are closed again with correct sizes, which leaves the depth as the one thing
        // wrong. The nested objects below are built the same way, with 101 closes for the root and
        // its 100 descendants.
        for (int i = 0; i < 200; ++i) b.Open();
        for (int i = 0; i < 200; ++i) b.Close();
        return b.File();
      },
      // Objects nested deeper than the frame stack.
      [] {
        TbinBuilder b;
        b.Word("Thing").OpenObject();
        for (int i = 0; i < 100; ++i) b.Word("Child").Word("Thing").OpenObject();
        for (int i = 0; i < 101; ++i) b.Close();
        return b.File();
      },
      // Tokens no step takes.
      [] { return ThingFile([](TbinBuilder& b) { b.Tag(0x06).F32(1); }); },
      [] {
        // The empty array token is fine by itself; a second token in the same scope is what must
        // fail.
        return ThingFile(
            [](TbinBuilder& b) { b.Word("Ids").Open().Tag(0x81).U32(0).Tag(0x01).U32(0).Close(); });
      },
      [] { return ThingFile([](TbinBuilder& b) { b.Word("Label").Open().Close(); }); },
      [] { return ThingFile([](TbinBuilder& b) { b.Word("Handle").Tag(0x01).U32(0); }); },
  };
  ThingWorld world;
  int i = 0;
  for (const auto& make : cases) {
    SCOPED_TRACE(i++);
    ReadResult read = world.Read(make());
    EXPECT_FALSE(read.success);
    EXPECT_FALSE(read.messages.empty());
  }
}

TEST(TbinReaderTest, TruncatedAndAlteredFilesNeverCrash) {
  TbinBuilder b;
  const uint16_t guid = b.Guid(0xAB);
  b.Word("Thing").Tag(0x43).Short("root").OpenObject();
  b.Word("Count").Tag(0x01).U32(3);
  b.Word("Names").Open().Tag(0x8C).U32(2).Short("a").Short("bc").Close();
  b.Word("Models").Open().Tag(0x85).U32(1).U16(guid).Close();
  b.Word("Child").Word("Thing").OpenObject().Word("Speed").Tag(0x06).F32(1).Close();
  b.Word("Parts").Open().Word("Thing").Tag(0x45).U16(guid).OpenObject().Close().Close();
  b.Open().Word("$grp").Word("Thing").Open().OpenObject().Close().Close().Close();
  b.Close();
  const std::string file = b.File();
  ThingWorld world;
  // The intact file has to read without error first, or the failures expected from its shortened
  // copies would prove nothing.
  ASSERT_TRUE(world.Read(file).success);
  for (size_t length = 12; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    ReadResult read = world.Read(file.substr(0, length));
    // Cut anywhere inside the body: the scopes no longer fit the data.
    if (length > file.size() - b.BodySize()) {
      // A cut exactly at the end of the tables leaves a valid file without objects, and shorter
      // cuts hit the tables; those lengths are read without a check of the result.
      EXPECT_FALSE(read.success);
    }
  }
  // Starts behind the magic and version, so counts, tables and body are all altered, one byte at a
  // time.
  for (size_t at = 8; at < file.size(); ++at) {
    for (uint8_t value : {0x00, 0x0E, 0x0F, 0x8C, 0xFF}) {
      std::string altered = file;
      altered[at] = static_cast<char>(value);
      // The result is ignored because a changed byte can still make a valid file, for instance
      // inside the number stored for "Count". Getting through the loop is the test.
      world.Read(altered);
    }
  }
}

}  // namespace
}  // namespace tsr::reader_testing
