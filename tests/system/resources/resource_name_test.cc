#include "system/resources/resource_name.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <boost/crc.hpp>

namespace tsr {
namespace {

TEST(ParseResourceGuidTest, AcceptsBracedUpperCaseHex) {
  struct Case {
    const char* text;
    uint64_t guid;
    const char* rest;
  };
  const Case cases[] = {
      {"{0123456789ABCDEF}data/a.et", 0x0123456789ABCDEFull, "data/a.et"},
      {"{00000000000000000000000000000001}x", 1, "x"},  // only the last 16 digits count
      {"{FFFFFFFFFFFFFFFF0}", 0xFFFFFFFFFFFFFFF0ull, ""},
      {"{}x", 0, "x"},
      {"{A}", 0xA, ""},
  };
  for (const Case& c : cases) {
    uint64_t guid = 12345;
    const char* rest = ParseResourceGuid(&guid, c.text);
    ASSERT_NE(rest, nullptr) << c.text;
    EXPECT_EQ(guid, c.guid) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

TEST(ParseResourceGuidTest, RejectsEverythingElseAndKeepsOutput) {
  const char* texts[] = {"{0123abcd}x", "{0123", "{", "", "x{1}", "{12 3}", "{-1}", " {1}"};
  for (const char* text : texts) {
    uint64_t guid = 77;
    EXPECT_EQ(ParseResourceGuid(&guid, text), nullptr) << text;
    EXPECT_EQ(guid, 77u) << text;
  }
  uint64_t guid = 77;
  EXPECT_EQ(ParseResourceGuid(&guid, nullptr), nullptr);
}

TEST(FormatResourceGuidTest, SixteenUpperCaseDigitsWithLeadingZeros) {
  char buffer[17];
  EXPECT_STREQ(FormatResourceGuid(0, buffer), "0000000000000000");
  EXPECT_STREQ(FormatResourceGuid(0x00AB00CDEF123456ull, buffer), "00AB00CDEF123456");
  EXPECT_STREQ(FormatResourceGuid(~0ull, buffer), "FFFFFFFFFFFFFFFF");
  // Round trip through the parser.
  uint64_t guid = 0;
  std::string braced = std::string("{") + FormatResourceGuid(0x8000000000000001ull, buffer) + "}";
  ASSERT_NE(ParseResourceGuid(&guid, braced.c_str()), nullptr);
  EXPECT_EQ(guid, 0x8000000000000001ull);
}

// Expected values from an independent bitwise CRC-64/WE:
//   def crc(b):
//       c = (1 << 64) - 1
//       for x in b:
//           c ^= x << 56
//           for _ in range(8):
//               c = ((c << 1) ^ 0x42F0E1EBA9EA3693) if c >> 63 else c << 1
//               c &= (1 << 64) - 1
//       return c ^ ((1 << 64) - 1)
TEST(ResourcePathHashTest, MatchesCrc64WeOfTheNormalisedPath) {
  EXPECT_EQ(ResourcePathHash("123456789"), 0x62EC59E3F1A4F00Aull);  // the catalogue's check
  EXPECT_EQ(ResourcePathHash("DATA/MODELS/CAR.XOB"), 0xE9855A46578DAD31ull);
  EXPECT_EQ(ResourcePathHash("data\\Models/\\Car.xob"), 0xE9855A46578DAD31ull);
  EXPECT_EQ(ResourcePathHash("a//b"), 0x03B115F4740CF9EAull);
  EXPECT_EQ(ResourcePathHash(""), 0u);
  EXPECT_EQ(ResourcePathHash(nullptr), 0u);
}

// The catalogue's CRC-64/WE, bit-for-bit independent of ours.
using BoostCrc64We = boost::crc_optimal<64, 0x42F0E1EBA9EA3693ull, ~0ull, ~0ull, false, false>;

// The bytes a path is hashed as: 'a'-'z' upper-cased, each run of '/' and
// '\\' written as one '/'.
std::string NormalisedForHash(const std::string& path) {
  std::string bytes;
  for (char c : path) {
    const bool separator = c == '/' || c == '\\';
    if (separator && !bytes.empty() && bytes.back() == '/') continue;
    if (separator) c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bytes += c;
  }
  return bytes;
}

uint64_t BoostHash(const std::string& path) {
  BoostCrc64We crc;
  const std::string bytes = NormalisedForHash(path);
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

TEST(ResourcePathHashTest, AgreesWithBoostCrcOnRandomPaths) {
  EXPECT_EQ(BoostHash("123456789"), 0x62EC59E3F1A4F00Aull);
  // Separators are frequent so that runs start, end and continue across the
  // eight-byte words the hash reads; high bytes must pass through unfolded.
  static constexpr char kAlphabet[] = "abcxyzABCXYZ019_.-{}@ /\\/\\\xC3\xA9\xFF\x80";
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
  std::uniform_int_distribution<size_t> length(0, 70);
  for (int i = 0; i < 5000; ++i) {
    std::string path(length(random), ' ');
    for (char& c : path) c = kAlphabet[pick(random)];
    ASSERT_EQ(ResourcePathHash(path.c_str()), BoostHash(path)) << path;
  }
  // Runs that end a word and continue into the next, and a path of separators.
  for (const char* path :
       {"abcdefg//hijklmno", "abcdefg/\\/\\/\\/\\/\\/x", "////////////////////////"}) {
    EXPECT_EQ(ResourcePathHash(path), BoostHash(path)) << path;
  }
}

// Text forms are read back through ResourceName::AppendToString.
std::string TextForm(const ResourceName& name) {
  DynStringBase text("=");
  ResourceName::AppendToString(name, text);
  const std::string whole = text.c_str();
  return whole.empty() ? whole : whole.substr(1);
}

// A name for an out argument that a maker must clear.
ResourceName Occupied() {
  ResourceName name;
  return ResourceNameCreate(name, 99, DynStringBase("old"), -1);
}

// Without an engine nothing is registered: every text gives a new record.
TEST(ResourceNameTest, TextsGiveGuidPathAndId) {
  struct Case {
    const char* text;
    bool braced;        // starts with a valid GUID in braces
    uint64_t id;        // the id the text is looked up under
    const char* path;   // the stored path
    const char* shown;  // the text form of the name ResourceNameFromText makes
  };
  const Case cases[] = {
      {"{0123456789ABCDEF}data/a.et", true, 0x0123456789ABCDEFull, "data/a.et",
       "{0123456789ABCDEF}data/a.et"},
      {"{00000000000000000000000000000001}x", true, 1, "x", "{0000000000000001}x"},
      {"{}x", true, 0, "x", "x"},
      {"{0123abcd}x", false, ResourcePathHash("{0123ABCD}X"), "{0123abcd}x", "{0123abcd}x"},
      {"{0123", false, ResourcePathHash("{0123"), "{0123", "{0123"},
      {"a\\b/\\c", false, ResourcePathHash("A/B/C"), "a/b/c", "a/b/c"},
      {"a//b", false, ResourcePathHash("A/B"), "a//b", "a//b"},
      {"Data\\\\Car.XOB", false, ResourcePathHash("data/car.xob"), "Data/Car.XOB", "Data/Car.XOB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResourceIdOrPathHash(c.text), c.id);

    ResourceName name;
    ResourceNameFromText(name, c.text);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->guid, c.braced ? c.id : 0u);
    EXPECT_EQ(name->index, -1);
    EXPECT_STREQ(ResourceName::GetPath(name).c_str(), c.path);
    EXPECT_EQ(TextForm(name), c.shown);

    // Parsing keeps the id of a bare path as its GUID (also a braced 0).
    ResourceName parsed;
    ResourceNameParse(parsed, c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->guid, c.id);
    EXPECT_STREQ(ResourceName::GetPath(parsed).c_str(), c.path);
    if (!c.braced) {
      char digits[17];
      EXPECT_EQ(TextForm(parsed),
                std::string("{") + FormatResourceGuid(c.id, digits) + "}" + c.path);
    }
  }
  for (const char* nothing : {"", static_cast<const char*>(nullptr)}) {
    ResourceName name = Occupied();
    ResourceNameFromText(name, nothing);
    EXPECT_FALSE(name);
    name = Occupied();
    ResourceNameParse(name, nothing);
    EXPECT_FALSE(name);
    EXPECT_EQ(TextForm(name), "");
  }
}

TEST(ResourceNameTest, PathsWithBackslashesAreNormalised) {
  ResourceName name;
  DynStringBase plain("a//b");
  ResourceNameCreate(name, 0, plain, -1);
  // No backslash: the caller's string is shared, runs of '/' included.
  EXPECT_EQ(ResourceName::GetPath(name).data(), plain.data());
  // Case stays as written; leading and trailing runs become one '/'.
  ResourceNameFromPath(name, DynStringBase("\\/Dir\\\\File.ET/\\"));
  EXPECT_STREQ(ResourceName::GetPath(name).c_str(), "/Dir/File.ET/");
}

TEST(ResourceNameTest, FromPathMakesAGuidlessName) {
  ResourceName name;
  ResourceNameFromPath(name, DynStringBase("{0000000000000001}x.et"));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->guid, 0u);  // a path is never read for a GUID
  EXPECT_EQ(name->index, -1);
  EXPECT_STREQ(name->path.c_str(), "{0000000000000001}x.et");
  ResourceNameFromPath(name, DynStringBase());
  EXPECT_FALSE(name);
}

TEST(ResourceNameTest, GetExtensionIsTheTextAfterTheLastDot) {
  struct Case {
    const char* path;
    const char* extension;  // null: none
  };
  const Case cases[] = {
      {"a/b.c.tmat", "tmat"},       {"a/b", nullptr}, {"a/b.", ""},
      {"dir.old/file", "old/file"}, {".et", "et"},    {"", nullptr},
  };
  for (const Case& c : cases) {
    ResourceName name;
    ResourceNameCreate(name, 7, DynStringBase(c.path), -1);
    const char* extension = ResourceName::GetExtension(name);
    if (c.extension == nullptr) {
      EXPECT_EQ(extension, nullptr) << c.path;
    } else {
      ASSERT_NE(extension, nullptr) << c.path;
      EXPECT_STREQ(extension, c.extension) << c.path;
      // The result points into the stored path.
      EXPECT_EQ(extension, name->path.c_str() + (std::strlen(c.path) - std::strlen(c.extension)));
    }
  }
  EXPECT_EQ(ResourceName::GetExtension(ResourceName()), nullptr);
}

TEST(ResourceNameTest, LiveRecordsAreCounted) {
  const int32_t before = ResourceNameRef::GetLiveCount();
  {
    ResourceName a;
    ResourceNameCreate(a, 1, DynStringBase("a"), -1);
    ResourceName copy = a;  // a copy shares the record
    ResourceName b;
    ResourceNameFromText(b, "b\\c");
    EXPECT_EQ(ResourceNameRef::GetLiveCount(), before + 2);
    a.Release();
    EXPECT_EQ(ResourceNameRef::GetLiveCount(), before + 2);
    copy.Release();
    EXPECT_EQ(ResourceNameRef::GetLiveCount(), before + 1);
  }
  EXPECT_EQ(ResourceNameRef::GetLiveCount(), before);
}

TEST(ResourceNameTest, CreateKeepsIndexAndGivesEmptyForNothing) {
  ResourceName name;
  ResourceNameCreate(name, 5, DynStringBase(), 7);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->guid, 5u);
  EXPECT_EQ(name->index, 7);
  EXPECT_EQ(name->RefCount(), 1);
  ResourceName copy = name;
  EXPECT_EQ(name->RefCount(), 2);
  ResourceNameCreate(name, 0, DynStringBase(), 3);
  EXPECT_FALSE(name);
  EXPECT_EQ(copy->RefCount(), 1);
}

TEST(ResourceNameTest, CompareOrdersEmptyPathsThenGuids) {
  auto make = [](uint64_t guid, const char* path, int32_t index) {
    ResourceName name;
    return ResourceNameCreate(name, guid, DynStringBase(path), index);
  };
  // Ascending order: each entry compares below all later ones.
  const ResourceName ordered[] = {
      ResourceName(),  make(0, "B", -1), make(0, "a", -1), make(0, "ab", -1),
      make(1, "z", 0), make(1, "a", 5),  make(1, "", -1),  // index -1 sorts last
      make(2, "", 0),
  };
  const int count = sizeof(ordered) / sizeof(ordered[0]);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(ResourceName::Compare(ordered[i], ordered[i]), 0) << i;
    for (int j = i + 1; j < count; ++j) {
      EXPECT_EQ(ResourceName::Compare(ordered[i], ordered[j]), -1) << i << " " << j;
      EXPECT_EQ(ResourceName::Compare(ordered[j], ordered[i]), 1) << i << " " << j;
    }
  }
  // Distinct records with the same GUID and index, or the same path, are equal.
  EXPECT_EQ(ResourceName::Compare(make(9, "x", 1), make(9, "y", 1)), 0);
  EXPECT_EQ(ResourceName::Compare(make(0, "p", 1), make(0, "p", 2)), 0);
}

}  // namespace
}  // namespace tsr
