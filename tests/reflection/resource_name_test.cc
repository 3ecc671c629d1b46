/*
 * Checks the rules for resource names: how a braced GUID is parsed and printed, how a path is
 * hashed, how a name is built and how two names are ordered. The GUID parser returns the position
 * after the closing brace, and the text from there on becomes the path when a name is built from
 * text. A text the parser refuses is taken as a path in full. Names share reference-counted
 * records, so some checks look at the count or at string addresses and not just at values.
 */
#include "reflection/resource_name.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(ParseResourceGuidTest, AcceptsBracedUpperCaseHex) {
  struct Case {
    const char* text;
    uint64_t guid;
    const char* rest;
  };
  // Digits are shifted in from the right without a length limit. In the 17-digit case the first F
  // falls off the top of the 64 bits and the final 0 stays. Zero digits are accepted too and give
  // GUID 0, so success has to be read from the returned pointer, not from the GUID.
  const Case cases[] = {
      {"{0123456789ABCDEF}data/a.et", 0x0123456789ABCDEFull, "data/a.et"},
      {"{00000000000000000000000000000001}x", 1, "x"},  // only the last 16 digits count
      {"{FFFFFFFFFFFFFFFF0}", 0xFFFFFFFFFFFFFFF0ull, ""},
      {"{}x", 0, "x"},
      {"{A}", 0xA, ""},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a parse that succeeds without storing a GUID shows up.
    uint64_t guid = 12345;
    const char* rest = ParseResourceGuid(&guid, c.text);
    ASSERT_NE(rest, nullptr) << c.text;
    EXPECT_EQ(guid, c.guid) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

TEST(ParseResourceGuidTest, RejectsEverythingElseAndKeepsOutput) {
  // "{0123" has valid digits but no closing brace, and the output must still be untouched. The
  // GUID may therefore be stored only once the brace has been seen, not digit by digit.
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
  // Sixteen digits and the terminator; the formatter adds no braces.
  char buffer[17];
  EXPECT_STREQ(FormatResourceGuid(0, buffer), "0000000000000000");
  EXPECT_STREQ(FormatResourceGuid(0x00AB00CDEF123456ull, buffer), "00AB00CDEF123456");
  EXPECT_STREQ(FormatResourceGuid(~0ull, buffer), "FFFFFFFFFFFFFFFF");
  // Round trip through the parser.
  uint64_t guid = 0;
  // The highest and the lowest bit are both set, so a digit lost at either end would change the
  // value read back.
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
  // Both kinds of slash, the mixed run "/\" and the letter case are evened out before hashing,
  // which is why this matches the hash above.
  EXPECT_EQ(ResourcePathHash("data\\Models/\\Car.xob"), 0xE9855A46578DAD31ull);
  EXPECT_EQ(ResourcePathHash("a//b"), 0x03B115F4740CF9EAull);
  // With no bytes the register keeps its all-ones start value and the final XOR turns it into 0,
  // so 0 is the plain CRC result here. A null path counts as empty.
  EXPECT_EQ(ResourcePathHash(""), 0u);
  EXPECT_EQ(ResourcePathHash(nullptr), 0u);
}

TEST(ResourceNameTest, FromTextSplitsGuidAndPath) {
  ResourceName name;
  ResourceNameFromText(name, "{0123456789ABCDEF}data/a.et");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->guid, 0x0123456789ABCDEFull);
  // A text carries no index, so the name gets -1.
  EXPECT_EQ(name->index, -1);
  EXPECT_STREQ(ResourceName::GetPath(name).c_str(), "data/a.et");

  // Lower-case digits are no GUID: the whole text is the path.
  ResourceNameFromText(name, "{0123abcd}x");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->guid, 0u);
  EXPECT_STREQ(ResourceName::GetPath(name).c_str(), "{0123abcd}x");

  // The name still holds the record from the step above; empty text must drop it, not leave the
  // old path in place.
  ResourceNameFromText(name, "");
  EXPECT_FALSE(name);
  ResourceNameFromText(name, nullptr);
  EXPECT_FALSE(name);
  EXPECT_STREQ(ResourceName::GetPath(name).c_str(), "");
}

TEST(ResourceNameTest, PathsWithBackslashesAreNormalised) {
  ResourceName name;
  ResourceNameFromText(name, "a\\b/\\c");
  EXPECT_STREQ(ResourceName::GetPath(name).c_str(), "a/b/c");
  DynStringBase plain("a//b");
  ResourceNameCreate(name, 0, plain, -1);
  // No backslash: the caller's string is shared, runs of '/' included.
  EXPECT_EQ(ResourceName::GetPath(name).data(), plain.data());
}

TEST(ResourceNameTest, CreateKeepsIndexAndGivesEmptyForNothing) {
  ResourceName name;
  // A GUID alone is enough for a record, even without a path.
  ResourceNameCreate(name, 5, DynStringBase(), 7);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->guid, 5u);
  EXPECT_EQ(name->index, 7);
  EXPECT_EQ(name->RefCount(), 1);
  ResourceName copy = name;
  EXPECT_EQ(name->RefCount(), 2);
  // GUID 0 with an empty path gives an empty name whatever the index is. The name lets go of its
  // old record, which the copy keeps alive, so the count falls from 2 to 1.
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
  // GUID 0 entries are ordered by the bytes of their paths, so "B" comes before "a". From GUID 1
  // on the path is ignored and the index decides: "z" with index 0 comes before "a" with index 5.
  const int count = sizeof(ordered) / sizeof(ordered[0]);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(ResourceName::Compare(ordered[i], ordered[i]), 0) << i;
    for (int j = i + 1; j < count; ++j) {
      // Both directions are checked, and the result must be exactly -1 or 1, not just of the right
      // sign.
      EXPECT_EQ(ResourceName::Compare(ordered[i], ordered[j]), -1) << i << " " << j;
      EXPECT_EQ(ResourceName::Compare(ordered[j], ordered[i]), 1) << i << " " << j;
    }
  }
  // Distinct records with the same GUID and index, or the same path, are equal.
  EXPECT_EQ(ResourceName::Compare(make(9, "x", 1), make(9, "y", 1)), 0);
  // Without a GUID the path alone decides, so the indexes 1 and 2 make no difference.
  EXPECT_EQ(ResourceName::Compare(make(0, "p", 1), make(0, "p", 2)), 0);
}

}  // namespace
}  // namespace tsr
