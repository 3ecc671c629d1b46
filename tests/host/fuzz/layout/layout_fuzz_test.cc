// The layout fuzz target's entry on the stored layouts, the sample with its image set and
// styles in the input, a broken file and noise.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fuzz/fuzz_test_inputs.h"

extern "C" int LayoutFuzzInitialize(int* argc, char*** argv);
extern "C" int LayoutFuzzOneInput(const uint8_t* data, size_t size);

namespace tsr::fuzz_test {
namespace {

Bytes LayoutInput(const std::string& layout, const std::string& image_set = "",
                  const std::string& styles = "") {
  const std::string joined = layout + '\0' + image_set + '\0' + styles;
  return Bytes(joined.begin(), joined.end());
}

TEST(LayoutFuzzTest, LayoutsOfTheTestDataLoadLayOutAndDraw) {
  LayoutFuzzInitialize(nullptr, nullptr);
  for (const char* file :
       {"widgets/images.layout", "widgets/nested_frames.layout", "widgets/sample/sample.layout"}) {
    SCOPED_TRACE(file);
    const std::string layout = ReadData(file);
    ASSERT_FALSE(layout.empty());
    EXPECT_EQ(Feed(&LayoutFuzzOneInput, LayoutInput(layout)), 0);
  }
  // The sample with its image set and styles in the input, as the corpus's seed has them.
  std::string layout = ReadData("widgets/sample/sample.layout");
  for (size_t at = layout.find("sample.imageset"); at != std::string::npos;
       at = layout.find("sample.imageset", at)) {
    layout.replace(at, 6, "fuzz");
  }
  EXPECT_EQ(
      Feed(&LayoutFuzzOneInput, LayoutInput(layout, ReadData("widgets/sample/sample.imageset"),
                                            ReadData("widgets/sample/sample.styles"))),
      0);
  // Broken and binary files are refused without harm.
  EXPECT_EQ(Feed(&LayoutFuzzOneInput, LayoutInput("FrameWidgetClass Root { Name ")), 0);
  EXPECT_EQ(Feed(&LayoutFuzzOneInput, Noise(7, 4096)), 0);
}

}  // namespace
}  // namespace tsr::fuzz_test
