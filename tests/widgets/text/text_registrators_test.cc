// The text widget, its tooltip and the rich text register their classes under the widget manager's
// group, each at the order its class depth gives, named as layouts name them.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "widgets/kind_registrations.h"

namespace tsr {
namespace {

TEST(TextRegistratorsTest, EachKindRegistersOnceAtItsOrder) {
  const std::map<std::string, uint32_t> expected = {{"TextWidgetClass", 4},
                                                    {"TextWidgetTooltip", 4},
                                                    {"RichTextWidgetClass", 5},
                                                    {"MultilineEditBoxWidgetClass", 5}};
  EXPECT_EQ(test::WidgetManagerOrders({"TextWidgetClass", "TextWidgetTooltip",
                                       "RichTextWidgetClass", "MultilineEditBoxWidgetClass"}),
            expected);
}

}  // namespace
}  // namespace tsr
