#pragma once
// A font whose numbers are easy to reason about: native size 24, every UTF-16 unit 12 wide and
// a line 24 high at scale 1. Draw calls are recorded as "x y length".

#include <cstdio>
#include <string>
#include <vector>

#include "platform/widget_font.h"

namespace tsr::test {

class FixedAdvanceFont : public WidgetFont {
 public:
  static constexpr float kNativeSize = 24.0f;
  static constexpr float kAdvance = 12.0f;

  FixedAdvanceFont() : WidgetFont(kNativeSize) {}
  void Delete() override {}

  void BeginText(uint32_t, int32_t, const WidgetRect*, int32_t, float,
                 const WidgetTextStyle*) override {}
  void DrawText(uint32_t, float x, float y, const char*, int32_t length, uint32_t, float, float,
                float) override {
    Record(x, y, length);
  }
  void DrawTextWide(uint32_t, float x, float y, const char16_t*, int32_t length, uint32_t, float,
                    float, float) override {
    Record(x, y, length);
  }
  void EndText(uint32_t) override {}
  void MeasureText(const char*, int32_t length, WidgetTextSize& out, float scale,
                   const WidgetTextStyle*) override {
    out = {static_cast<float>(length) * kAdvance * scale, kNativeSize * scale};
  }
  void MeasureTextWide(const char16_t*, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle*) override {
    out = {static_cast<float>(length) * kAdvance * scale, kNativeSize * scale};
  }

  std::vector<std::string> drawn;

 private:
  void Record(float x, float y, int32_t length) {
    char text[64];
    std::snprintf(text, sizeof text, "%g %g %d", x, y, length);
    drawn.emplace_back(text);
  }
};

}  // namespace tsr::test
