// The image set and image widget classes as the widget module's start-up walk makes them.
#include <gtest/gtest.h>

#include <string>

#include "support/reflection/declaration_dump.h"
#include "widgets/image/image_widget.h"
#include "widgets/image/image_widget_class.h"

namespace tsr {
namespace {

// The dump follows the order of the names given here, so the fixture must list the classes in that
// same order. It is checked for content first, since an empty text would match an empty dump.
TEST(ImageDeclarationsTest, EveryFieldOfEveryDeclarationMatchesItsTable) {
  test::ModuleWalk walk("WidgetManager");
  const std::string expected = test::ReadFixture("widgets/image_classes.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(test::DumpClasses(walk, {"ImageSetTextureClass", "ImageSetDefClass",
                                     "ImageSetGroupClass", "ImageSetClass", "ImageWidgetClass"}),
            expected);
}

// The four image set classes share order 2 and the widget class has order 3. A widget made by the
// class object points back to that same object, but is not itself of the class object's kind,
// which the last check keeps apart.
TEST(ImageDeclarationsTest, ImageClassesAnswerForTheirKinds) {
  test::ModuleWalk walk("WidgetManager");
  for (const char* name :
       {"ImageSetTextureClass", "ImageSetDefClass", "ImageSetGroupClass", "ImageSetClass"}) {
    EXPECT_EQ(walk.OrderOf(name), 2u) << name;
  }
  EXPECT_EQ(walk.OrderOf("ImageWidgetClass"), 3u);
  auto* image_class = ItemCast<ImageWidgetClass>(walk.registry().FindByName("ImageWidgetClass"));
  ASSERT_NE(image_class, nullptr);
  EXPECT_STREQ(image_class->GetCategory(), "Basic");
  EXPECT_STREQ(image_class->GetWidgetTypeName(), "ImageWidget");
  EXPECT_EQ(image_class->GetWidgetTypeId(), ImageWidget::kClassHash);

  RefPtr<Widget> image(image_class->CreateWidget());
  ASSERT_NE(ItemCast<ImageWidget>(image.Get()), nullptr);
  EXPECT_EQ(image->GetWidgetClass(), image_class);
  EXPECT_FALSE(image->IsA(ImageWidgetClass::kClassHash));
}

}  // namespace
}  // namespace tsr
