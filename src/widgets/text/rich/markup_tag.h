#pragma once
// The tags of rich-text markup and the style their open stack folds into. A tag's kind is the
// index of its name in the tag-name table; folding sets the kind's bit in the style's flags and
// lets the tag write its effect, outermost first, so inner tags override outer ones.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tsr {

enum MarkupKind : int32_t {
  kMarkupBold = 0,
  kMarkupItalic = 1,
  kMarkupOutline = 2,
  kMarkupShadow = 3,
  kMarkupImage = 4,
  kMarkupColor = 5,
  kMarkupFont = 6,
  kMarkupParagraph = 7,
  kMarkupHeader = 8,
  kMarkupH1 = 9,
  kMarkupH2 = 10,
  kMarkupBreak = 11,
  kMarkupUnicode = 12,
  kMarkupText = 13,
  kMarkupFlags = 14,
  kMarkupClear = 15,
  // A shadow tag in image mode.
  kMarkupImageShadow = 30,
};

inline constexpr int32_t kMarkupTagNameCount = 16;
// The tag names by kind.
extern const char16_t* const kRichTextTagNames[kMarkupTagNameCount];

// A header's "scale" is held to this range: text sizes and positions stay finite.
inline constexpr float kMinHeaderScale = 0.01f;
inline constexpr float kMaxHeaderScale = 16.0f;

// Set in the style's flags when a font tag forces its font.
inline constexpr uint32_t kMarkupFontForced = 0x80000000u;

struct MarkupShadow {
  int32_t size = 0;
  uint32_t colour = 0;
  float opacity = 0.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
};

struct RichTextStyle {
  uint32_t flags = 0;
  uint32_t alignment = 0;
  uint32_t colour = 0;
  int32_t outline_size = 0;
  uint32_t outline_colour = 0;
  float font_scale = 1.0f;
  float image_scale = 1.0f;
  MarkupShadow shadow;
  MarkupShadow image_shadow;
  std::string image_set;  // resource name text, empty for none
  std::string font_name;  // resource name text, empty for none
  std::string image_name;
  std::u16string text;
  uint8_t bold = 0;
  uint8_t italic = 0;
};

class MarkupTag {
 public:
  virtual ~MarkupTag() = default;
  virtual int32_t GetKind() const = 0;
  virtual void Apply(RichTextStyle& style) const {}
  // Names a tag does not know are ignored.
  virtual void SetAttribute(std::u16string_view name, std::u16string_view value) {}
  // Paragraphs and headers: whether their first line break was issued; null for other tags.
  virtual bool* StartedFlag() { return nullptr; }
  // Feeds every token after the first (the name) as name=value.
  void ParseAttributes(const std::vector<std::u16string>& tokens);
};

using MarkupTagList = std::vector<std::unique_ptr<MarkupTag>>;

// The built-in tag for the name (compared exactly), with its defaults; null for unknown names
// and for "flags". `widget_flags` gives paragraphs and headers their initial alignment.
std::unique_ptr<MarkupTag> CreateBuiltInTag(std::u16string_view name, uint32_t widget_flags);

// Resets the style and applies the stack from the outermost tag in.
void FoldTagStack(const MarkupTagList& stack, RichTextStyle& style);

// The colour forms of the markup: "r,g,b,a" (missing components 255), hexadecimal ARGB as
// written, and a few names (unknown ones give white).
uint32_t ParseRgbaColour(std::u16string_view value);
uint32_t ParseHexColour(std::u16string_view value);
uint32_t ParseNamedColour(std::u16string_view value);

}  // namespace tsr
