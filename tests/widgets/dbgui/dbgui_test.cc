// The debug panel's id stack and the texts it records.

#include "widgets/dbgui/dbgui.h"

#include <gtest/gtest.h>

#include <vector>

namespace tsr {
namespace {

std::vector<uint32_t> Ids() {
  const GenericArray<uint32_t>& stack = DbgUI::GetIdStack();
  return std::vector<uint32_t>(stack.begin(), stack.end());
}

TEST(DbgUITest, IdsArePushedAsHashesAndPoppedFromTheTop) {
  DbgUI::ClearIdStack();
  DbgUI::PopId();  // empty: nothing happens
  EXPECT_TRUE(Ids().empty());

  DbgUI::PushIdInt(0);
  DbgUI::PushIdInt(0xFFFFFFFFu);
  DbgUI::PushIdString("ab");
  DbgUI::PushIdString("\xFF");  // a byte above 127 counts as negative
  DbgUI::PushIdString(nullptr);
  const uint32_t expected[] = {
      static_cast<uint32_t>(0x84222325ull * 435),
      static_cast<uint32_t>((0xFFFFFFFFull ^ 0x84222325ull) * 435),
      'a' * 37u + 'b',
      0xFFFFFFFFu,
      0u,
  };
  EXPECT_EQ(Ids(), std::vector<uint32_t>(std::begin(expected), std::end(expected)));

  DbgUI::PopId();
  DbgUI::PopId();
  EXPECT_EQ(Ids(), std::vector<uint32_t>(std::begin(expected), std::begin(expected) + 3));
  DbgUI::ClearIdStack();
}

TEST(DbgUITest, TextRecordsTheFormattedTextAndItsWindow) {
  DbgUI::ClearRecordedTexts();
  DbgUI::Text(-1, "%s=%d", "hp", 42);
  DbgUI::Text(3, "%s", "");
  const std::vector<DbgUI::RecordedText>& texts = DbgUI::GetRecordedTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].window, -1);
  EXPECT_EQ(texts[0].text, "hp=42");
  EXPECT_EQ(texts[1].window, 3);
  EXPECT_EQ(texts[1].text, "");
  DbgUI::ClearRecordedTexts();
}

}  // namespace
}  // namespace tsr
