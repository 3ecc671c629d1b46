#pragma once
// A font that draws nothing and measures every text as empty, for tests that override only the
// operations they look at.

#include "platform/widget_font.h"

namespace tsr::test {

class SilentFont : public WidgetFont {
 public:
  explicit SilentFont(float native_size = 24.0f) : WidgetFont(native_size) {}
  void Delete() override {}
  void BeginText(uint32_t, int32_t, const WidgetRect*, int32_t, float,
                 const WidgetTextStyle*) override {}
  void DrawText(uint32_t, float, float, const char*, int32_t, uint32_t, float, float,
                float) override {}
  void DrawTextWide(uint32_t, float, float, const char16_t*, int32_t, uint32_t, float, float,
                    float) override {}
  void EndText(uint32_t) override {}
  void MeasureText(const char*, int32_t, WidgetTextSize& out, float,
                   const WidgetTextStyle*) override {
    out = {0.0f, 0.0f};
  }
  void MeasureTextWide(const char16_t*, int32_t, WidgetTextSize& out, float,
                       const WidgetTextStyle*) override {
    out = {0.0f, 0.0f};
  }
};

}  // namespace tsr::test
