#include "system/info/computer_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tsr {
namespace {

TEST(ComputerNameTest, CutAndFallbackRules) {
  struct Case {
    const char* name;
    std::string expected;
  };
  const std::string thirty(30, 'a');
  const std::string thirty_one = "abcdefghijklmnopqrstuvwxyz01234";
  const std::string long_name = thirty_one + "-and-more-and-more";
  // Multi-byte characters where the 28-byte cut falls: one cut inside is left out whole, one
  // that ends on the cut is kept.
  const std::string a27(27, 'a'), a26(26, 'a'), a25(25, 'a');
  const std::string two_cut = a27 + "\xC3\xA9" + "bcd";          // é over bytes 27-28
  const std::string two_kept = a26 + "\xC3\xA9" + "bcd";         // é over bytes 26-27
  const std::string three_cut = a26 + "\xE2\x82\xAC" + "bcd";    // € over bytes 26-28
  const std::string four_cut = a25 + "\xF0\x9F\x98\x80" + "bc";  // an emoji over bytes 25-28
  const std::string four_late = a27 + "\xF0\x9F\x98\x80" + "b";  // one starting at byte 27
  std::string two_bytes;  // 20 two-byte characters: the cut at 28 is a boundary
  for (int i = 0; i < 20; ++i) two_bytes += "\xC3\xA9";
  std::string two_bytes_odd = "a" + two_bytes;  // shifted by one: the 14th one is cut
  const Case cases[] = {
      {"build-host", "build-host"},
      {thirty.c_str(), thirty},
      {thirty_one.c_str(), "abcdefghijklmnopqrstuvwxyz01..."},
      {long_name.c_str(), "abcdefghijklmnopqrstuvwxyz01..."},
      {two_cut.c_str(), (a27 + "...")},
      {two_kept.c_str(), (a26 + "\xC3\xA9...")},
      {three_cut.c_str(), (a26 + "...")},
      {four_cut.c_str(), (a25 + "...")},
      {four_late.c_str(), (a27 + "...")},
      {two_bytes.c_str(), (two_bytes.substr(0, 28) + "...")},
      {two_bytes_odd.c_str(), (two_bytes_odd.substr(0, 27) + "...")},
      {nullptr, "Unknown"},
      {"", "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    FixedString32 out;
    system_info_internal::AssignComputerName(c.name, out);
    EXPECT_EQ(std::string(out.c_str()), c.expected);
  }
}

TEST(ComputerNameTest, ReadsTheHostName) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  FixedString32 expected;
  system_info_internal::AssignComputerName(host, expected);
  FixedString32 name;
  GetComputerNameString(name);
  EXPECT_STREQ(name.c_str(), expected.c_str());
  EXPECT_NE(name.Length(), 0u);
}

}  // namespace
}  // namespace tsr
