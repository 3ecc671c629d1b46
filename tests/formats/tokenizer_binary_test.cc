// The TBIN writer: exact bytes of small files, the resource reference forms,
// text sections, and the limits of the format's 16-bit tables and fixed
// scope stack, which fail the write instead of cutting indexes short.

#include "formats/tbin/tokenizer_binary.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/containers/container_output_adapter.h"
#include "formats/writer_test_classes.h"
#include "support/files/resource_names.h"
#include "system/core/engine.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

using test::LightClass;
using test::MakeContainer;
using test::MakeName;
using test::Set;
using test::ThingClass;
using Bytes = std::vector<uint8_t>;

// Copies by size instead of up to a NUL, since zero bytes are ordinary content in this format.
Bytes BufferBytes(const MemoryBuffer& buffer) {
  return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

// A parsed file: its tables and body.
struct BinaryFile {
  // Splits a file in the order it is laid out: eight bytes of magic and version, two 16-bit
  // counts, the words, the GUIDs, and the rest as body. The tests can then compare the tables and
  // the body separately.
  explicit BinaryFile(const Bytes& bytes) {
    EXPECT_GE(bytes.size(), 12u);
    // The length is given explicitly because the version field contains NULs, at which a string
    // comparison would stop.
    EXPECT_EQ(0, std::memcmp(bytes.data(), "TBIN\x01\0\0\0", 8));
    size_t at = 8;
    // Reads a little-endian 16-bit number and advances the shared offset, so the order of the
    // calls is the order of the fields: bytes 05 00 give 5.
    const auto u16 = [&] {
      const uint16_t value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      return value;
    };
    const uint16_t string_count = u16();
    const uint16_t guid_count = u16();
    // Each word is a 16-bit length followed by that many bytes, with no terminator.
    for (uint16_t i = 0; i < string_count; ++i) {
      const uint16_t length = u16();
      strings.emplace_back(reinterpret_cast<const char*>(&bytes[at]), length);
      at += length;
    }
    for (uint16_t i = 0; i < guid_count; ++i) {
      uint64_t guid;
      // Copied instead of read through a pointer because the words before it can have any length,
      // so a GUID may start at an unaligned offset.
      std::memcpy(&guid, &bytes[at], 8);
      guids.push_back(guid);
      at += 8;
    }
    body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  }

  // The position in this list is the index that a 0x0D token in the body carries.
  std::vector<std::string> strings;
  std::vector<uint64_t> guids;
  Bytes body;
};

// Passing true asks WriteFile for the binary form. The string it returns serves as a byte
// container and may hold NULs.
Bytes WriteBinary(const BaseContainer* container, uint32_t flags = 0) {
  const std::string file = test::WriteFile(container, true, flags);
  return Bytes(file.begin(), file.end());
}

TEST(TokenizerBinaryTest, SmallFileByteForByte) {
  LightClass light_class;
  RefPtr<BaseContainer> light = MakeContainer(&light_class);
  Set<VariableType::kScalar>(light.Get(), LightClass::kRange) = 2.5f;
  auto& ids = Set<VariableType::kIntegerArray>(light.Get(), LightClass::kIds);
  ids.Push(1);
  ids.Push(2);
  // A scope's size counts its own four size bytes but not the 0x0E before them. Inner scope: 4 + 1
  // for the array token + 4 for the count + 2 * 4 for the elements = 17. Object scope: 4 + 3 for
  // the tag + 8 for range + 3 for the word ids + 1 + 17 = 36. Adding a variable changes the sizes
  // of the scopes around it.
  const Bytes expected = {
      'T',  'B',  'I',  'N',  0x01, 0x00, 0x00, 0x00,  // magic, version 1
      0x03, 0x00, 0x00, 0x00,                          // 3 words, no GUIDs
      0x05, 0x00, 'L',  'i',  'g',  'h',  't',         //
      0x05, 0x00, 'r',  'a',  'n',  'g',  'e',         //
      0x03, 0x00, 'i',  'd',  's',                     //
      0x0D, 0x00, 0x00,                                // word "Light"
      0x0E, 0x24, 0x00, 0x00, 0x00,                    // object scope of 36 bytes
      0x00, 0x00, 0x00,                                // object tag 0
      0x0D, 0x01, 0x00, 0x06, 0x00, 0x00, 0x20, 0x40,  // range 2.5
      0x0D, 0x02, 0x00,                                // ids
      0x0E, 0x11, 0x00, 0x00, 0x00,                    // scope of 17 bytes
      0x81, 0x02, 0x00, 0x00, 0x00,                    // int array of 2
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
  };
  EXPECT_EQ(WriteBinary(light.Get()), expected);
  // Binary output ignores the one-per-line flag.
  EXPECT_EQ(WriteBinary(light.Get(), ContainerSerializeOutputAdapter::kOneElementPerLine),
            expected);
}

TEST(TokenizerBinaryTest, EmptyObjectMatrixAndEmptyArrayScopes) {
  test::PartClass part_class;
  ThingClass thing_class(&part_class);
  RefPtr<BaseContainer> thing = MakeContainer(&thing_class);
  // Calling Set without assigning anything is enough for the variable to be written.
  Set<VariableType::kMatrix>(thing.Get(), ThingClass::kMatrix);
  Set<VariableType::kMatrixArray>(thing.Get(), ThingClass::kMats).Push(Matrix44{});
  Set<VariableType::kObject>(thing.Get(), ThingClass::kPart) = MakeContainer(&part_class);
  const BinaryFile file(WriteBinary(thing.Get()));
  // Words are numbered in the order of first use, and case matters: the variable "part" and the
  // class "Part" get separate entries.
  EXPECT_EQ(file.strings, (std::vector<std::string>{"Thing", "m", "mats", "part", "Part"}));
  // The outer size 0x25 is 37: 4 + 3 for the tag, 3 + 5 each for m and mats, 6 for the two words
  // of part, and 1 + 7 for the empty object. An empty section has size 4, its size field alone,
  // while an empty object also holds the three tag bytes.
  const Bytes expected = {
      0x0D, 0x00, 0x00, 0x0E, 0x25, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x0D, 0x01, 0x00, 0x0E, 0x04, 0x00, 0x00, 0x00,  // m: empty text section
      0x0D, 0x02, 0x00, 0x0E, 0x04, 0x00, 0x00, 0x00,        // mats: no array token
      0x0D, 0x03, 0x00, 0x0D, 0x04, 0x00,                    // part Part
      0x0E, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // empty object: size 7
  };
  EXPECT_EQ(file.body, expected);
}

// The ancestor's ids are {1} and the object's are {1, 3}, so only the 3 is written. The word "+"
// marks that the elements continue the inherited ones.
TEST(TokenizerBinaryTest, InheritedPrefixIsLeftToTheAncestor) {
  LightClass light_class;
  RefPtr<BaseContainer> base = MakeContainer(&light_class, MakeName(0, "base.et"));
  Set<VariableType::kIntegerArray>(base.Get(), LightClass::kIds).Push(1);
  RefPtr<BaseContainer> light = MakeContainer(&light_class);
  SetAncestor(light.Get(), base.Get());
  auto& ids = Set<VariableType::kIntegerArray>(light.Get(), LightClass::kIds);
  ids.Push(1);
  ids.Push(3);
  const BinaryFile file(WriteBinary(light.Get()));
  EXPECT_EQ(file.strings, (std::vector<std::string>{"Light", ":", "ids", "+"}));
  // The array count is 1, the number of elements written, not the 2 that the object holds. The
  // sizes follow: 4 + 1 + 4 + 4 = 13 for the array scope, and 4 + 3 + 6 + 1 + 13 = 27 for the
  // object.
  const Bytes expected = {
      0x0D, 0x00, 0x00,                                           // Light
      0x0D, 0x01, 0x00,                                           // :
      0x43, 0x07, 0x00, 'b',  'a',  's',  'e',  '.',  'e',  't',  // name without GUID
      0x0E, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             //
      0x0D, 0x02, 0x00, 0x0D, 0x03, 0x00,                         // ids +
      0x0E, 0x0D, 0x00, 0x00, 0x00, 0x81, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
  };
  EXPECT_EQ(file.body, expected);
}

// Stands in for the engine's resource service and requests the index form for a single GUID. An
// empty name is tested first because it has no data to read a GUID from.
class IndexForGuidEE : public ResourceService {
 public:
  bool WritesGuidAsIndex(const ResourceName& name) const override {
    return name && name->guid == 0xEE;
  }
};

TEST(TokenizerBinaryTest, ResourceReferenceForms) {
  IndexForGuidEE service;
  Engine engine;
  engine.resource_service = &service;
  // The writer reaches the service through the installed engine, so this has to come before the
  // first reference is written.
  Engine* previous = Engine::Install(&engine);

  LightClass light_class;
  VariableDecl model_decl;
  model_decl.ConstructIntEnum(VariableType::kResourceName, "model", 0, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0);
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    // The inner block ends the writer's life before the buffer is read; no explicit flush is
    // called, so the file has to be complete by then.
    TokenizerBinary writer(&stream);
    writer.WriteResourceRef(ResourceName(), false);
    writer.WriteResourceRef(MakeName(0, "p"), true);
    writer.WriteResourceRef(MakeName(0xAB, "x.et"), false);
    writer.WriteResourceRef(MakeName(0xAB, ""), false);
    writer.WriteResourceRef(MakeName(0xCD, "y.et"), true);
    writer.WriteResourceRef(MakeName(0xCD, ""), true);
    writer.WriteResourceRef(MakeName(0xAB, "x.et"), true);
    // The caller asks for the raw form here, but the service overrides it for this GUID.
    writer.WriteResourceRef(MakeName(0xEE, "z.et"), false);
    // A value always goes through the GUID table: without a GUID it is the
    // index of GUID 0 and its path is not kept.
    const ResourceName pathless = MakeName(0, "lost.et");
    EXPECT_TRUE(writer.WriteValue(model_decl, &pathless));
  }
  // The engine is a local object, so the previous one must be put back before the test returns, or
  // later tests would find a dangling pointer.
  Engine::Install(previous);

  const BinaryFile file(BufferBytes(buffer));
  // Only indexed references enter the table. 0xAB is first written raw, which adds nothing, and
  // gets index 1 later, after 0xCD has taken 0. The second use of 0xCD reuses its entry.
  EXPECT_EQ(file.guids, (std::vector<uint64_t>{0xCD, 0xAB, 0xEE, 0}));
  // With a GUID the path itself is not stored; the token only tells whether it was empty, 0x04
  // against 0x44 and 0x05 against 0x45.
  const Bytes expected = {
      0x43, 0x00, 0x00,                      // empty name
      0x43, 0x01, 0x00, 'p',                 // no GUID: path, index or not
      0x04, 0xAB, 0,    0,   0, 0, 0, 0, 0,  // raw GUID
      0x44, 0xAB, 0,    0,   0, 0, 0, 0, 0,  // raw GUID, empty path
      0x05, 0x00, 0x00,                      // GUID index
      0x45, 0x00, 0x00,                      // GUID index, empty path
      0x05, 0x01, 0x00,                      //
      0x05, 0x02, 0x00,                      // the resource service asks
      0x05, 0x03, 0x00,                      // value: GUID 0
  };
  EXPECT_EQ(file.body, expected);
}

TEST(TokenizerBinaryTest, TextSectionHoldsTextFormat) {
  test::CustomClass custom_class;
  RefPtr<BaseContainer> custom = MakeContainer(&custom_class);
  // The stored pointer is null and a section is still written for the variable.
  Set<VariableType::kPointer>(custom.Get(), 0) = nullptr;
  const BinaryFile file(WriteBinary(custom.Get()));
  EXPECT_EQ(file.strings, (std::vector<std::string>{"Custom", "p"}));
  // The text follows the size field without a length or terminator of its own, so the size alone
  // delimits it: 4 + 7 characters = 11. The object scope is 4 + 3 + 3 + 1 + 11 = 22.
  const Bytes expected = {
      0x0D, 0x00, 0x00, 0x0E, 0x16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x01,
      0x00, 0x0E, 0x0B, 0x00, 0x00, 0x00, '"',  'a',  ' ',  'b',  '"',  ' ',  '5',
  };
  EXPECT_EQ(file.body, expected);
}

TEST(TokenizerBinaryTest, TablesHoldAtMost65535Entries) {
  // Writes the given number of distinct words and returns the failure flag with the resulting
  // bytes. The flag is read while the writer exists, the bytes after it is destroyed.
  const auto write_words = [](uint32_t count) {
    MemoryBuffer buffer;
    CMemoryOutputStream stream(buffer);
    bool failed;
    {
      TokenizerBinary writer(&stream);
      for (uint32_t i = 0; i < count; ++i) {
        writer.WriteWord(std::to_string(i).c_str(), false);
        writer.WriteWord("0", false);  // known words add nothing
      }
      failed = writer.HasFailed();
    }
    return std::make_pair(failed, BufferBytes(buffer));
  };
  const auto [fits_failed, fits] = write_words(65535);
  EXPECT_FALSE(fits_failed);
  EXPECT_EQ(BinaryFile(fits).strings.size(), 65535u);
  // One more distinct word would need index 65535 and a count of 65536.
  const auto [over_failed, over] = write_words(65536);
  EXPECT_TRUE(over_failed);
  EXPECT_TRUE(over.empty()) << "a failed write leaves the file unwritten";

  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    TokenizerBinary writer(&stream);
    GenericArray<ResourceName> models;
    // Counting from 1 gives 65536 distinct GUIDs, one more than the table holds. The write fails
    // because resource array elements go through the GUID table, even though their paths are
    // empty.
    for (uint64_t guid = 1; guid <= 65536; ++guid) models.Push(MakeName(guid, ""));
    writer.WriteResourceArray(models, 0, 0, false);
    EXPECT_TRUE(writer.HasFailed());
  }
  EXPECT_EQ(buffer.Size(), 0u);
}

// Runs each limit at the last size that fits and at the first that doesn't, except for the long
// word, which is tried only beyond the limit.
TEST(TokenizerBinaryTest, OtherLimitsFailTheWrite) {
  const std::string long_text(65536, 'x');
  VariableDecl text_decl;
  text_decl.ConstructIntEnum(VariableType::kString, "text", 0, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0);
  const DynStringBase long_value(long_text.c_str());
  // Dropping one character gives 65535 bytes, the largest length a 16-bit field can hold.
  const DynStringBase fitting_value(long_text.substr(1).c_str());
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas can't capture; the declaration and both texts are
    // passed to each of them, whether used or not.
    void (*write)(TokenizerBinary&, const VariableDecl&, const DynStringBase&,
                  const DynStringBase&);
    bool fails;
  };
  const Case cases[] = {
      {"128 open scopes",
       [](TokenizerBinary& w, const VariableDecl&, const DynStringBase&, const DynStringBase&) {
         for (int i = 0; i < 128; ++i) w.BeginScope();
         for (int i = 0; i < 128; ++i) w.EndScope();
       },
       false},
      {"129 open scopes",
       [](TokenizerBinary& w, const VariableDecl&, const DynStringBase&, const DynStringBase&) {
         // Scopes are closed as often as they are opened, also after the 129th has failed, so the
         // calls stay balanced and the depth is the only thing at fault.
         for (int i = 0; i < 129; ++i) w.BeginScope();
         for (int i = 0; i < 129; ++i) w.EndScope();
       },
       true},
      {"string of 65535 bytes",
       [](TokenizerBinary& w, const VariableDecl& d, const DynStringBase&,
          const DynStringBase& fitting) { w.WriteValue(d, &fitting); },
       false},
      {"string of 65536 bytes",
       [](TokenizerBinary& w, const VariableDecl& d, const DynStringBase& too_long,
          const DynStringBase&) { w.WriteValue(d, &too_long); },
       true},
      {"word of 65536 bytes",
       [](TokenizerBinary& w, const VariableDecl&, const DynStringBase& too_long,
          const DynStringBase&) { w.WriteWord(too_long.c_str(), false); },
       true},
  };
  for (const Case& c : cases) {
    MemoryBuffer buffer;
    CMemoryOutputStream stream(buffer);
    {
      TokenizerBinary writer(&stream);
      c.write(writer, text_decl, long_value, fitting_value);
      EXPECT_EQ(writer.HasFailed(), c.fails) << c.what;
    }
    // Checks both directions: a failed write must leave the buffer empty, and a successful one
    // must have put something there.
    EXPECT_EQ(buffer.Size() == 0, c.fails) << c.what;
  }
}

}  // namespace
}  // namespace tsr
