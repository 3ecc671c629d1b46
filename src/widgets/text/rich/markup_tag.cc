/*
 * Makes the built-in markup tags and computes the style that a stack of them gives. A tag passes
 * through three stages: CreateBuiltInTag picks its class and defaults by name, ParseAttributes
 * feeds it name and value pairs through SetAttribute, and FoldTagStack later calls Apply on a
 * freshly reset style. Tags keep their parsed values as members, so a stack can be folded again
 * for each run without parsing. The order of the stack matters: an inner tag overwrites the fields
 * it shares with outer ones, header scales multiply, and font and clear tags undo part of what
 * outer tags wrote.
 */
#include "widgets/text/rich/markup_tag.h"

#include <cmath>
#include <cstdio>
#include <cwctype>

#include "system/log/log.h"
#include "widgets/core/widget_flags.h"
#include "widgets/text/rich/markup_tokens.h"

namespace tsr {

// The order must match the MarkupKind values, since the kind is the index. CreateBuiltInTag
// compares names on its own and does not read this table, so a new tag needs an entry in both.
// kMarkupImageShadow (30) lies outside the table.
const char16_t* const kRichTextTagNames[kMarkupTagNameCount] = {
    u"b", u"i",  u"outline", u"shadow", u"image", u"color", u"font",  u"p",
    u"h", u"h1", u"h2",      u"br",     u"ucs",   u"text",  u"flags", u"clear"};

namespace {

// The attribute values are scanned as the C library would; anything past ASCII ends a number.
std::string Narrow(std::u16string_view value) {
  // Each unit becomes exactly one char. A non-ASCII digit turns into "?", at which sscanf stops.
  std::string out;
  out.reserve(value.size());
  for (char16_t unit : value) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

// The field changes only when a number was read, so an empty or non-numeric value keeps the tag's
// default. Trailing text is ignored: "12px" gives 12.
void ScanInt(std::u16string_view value, int32_t& field) {
  int parsed = 0;
  if (std::sscanf(Narrow(value).c_str(), "%d", &parsed) == 1) field = parsed;
}

// Keeps the field on failure as ScanInt does, but "nan" and "inf" count as numbers, so callers
// have to deal with non-finite results.
void ScanFloat(std::u16string_view value, float& field) {
  float parsed = 0.0f;
  if (std::sscanf(Narrow(value).c_str(), "%f", &parsed) == 1) field = parsed;
}

std::u16string Lower(std::u16string_view value) {
  std::u16string out(value);
  for (char16_t& unit : out) unit = static_cast<char16_t>(std::towlower(unit));
  return out;
}

std::string Utf8(std::u16string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    uint32_t code = value[i];
    // A valid surrogate pair is joined and its second unit skipped by the ++i: D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. A surrogate without its partner
    // becomes U+FFFD, so the output stays valid UTF-8.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
        value[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (value[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

// Letter case is ignored. Any other value, "left" included, gives 0, which clears an alignment
// taken from the widget.
uint32_t ParseAlignment(std::u16string_view value) {
  const std::u16string lower = Lower(value);
  if (lower == u"right") return WidgetFlags::RALIGN;
  if (lower == u"center") return WidgetFlags::CENTER;
  return 0;
}

// Fixes the kind at compile time for tags whose kind never changes. The break tag uses this class
// directly: with no Apply of its own, it leaves only its kind bit in the style.
template <int32_t kKind>
class SimpleTag : public MarkupTag {
 public:
  int32_t GetKind() const override { return kKind; }
};

class BoldTag : public SimpleTag<kMarkupBold> {
 public:
  void Apply(RichTextStyle& style) const override { style.bold = 1; }
};

class ItalicTag : public SimpleTag<kMarkupItalic> {
 public:
  void Apply(RichTextStyle& style) const override { style.italic = 1; }
};

class OutlineTag : public SimpleTag<kMarkupOutline> {
 public:
  void Apply(RichTextStyle& style) const override {
    style.outline_size = size_;
    style.outline_colour = colour_;
  }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override {
    if (name == u"size") ScanInt(value, size_);
    if (name == u"color") colour_ = ParseRgbaColour(value);
  }

 private:
  // A bare outline tag therefore draws with size 2 in opaque black.
  int32_t size_ = 2;
  uint32_t colour_ = 0xFF000000;
};

class ShadowTag : public MarkupTag {
 public:
  // The kind depends on the parsed mode, so it is settled only after ParseAttributes. In image
  // mode folding sets bit 30 instead of bit 3, and Apply fills image_shadow, so a text shadow and
  // an image shadow can be open together.
  int32_t GetKind() const override { return image_mode_ ? kMarkupImageShadow : kMarkupShadow; }
  void Apply(RichTextStyle& style) const override {
    (image_mode_ ? style.image_shadow : style.shadow) = shadow_;
  }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override {
    if (name == u"size") ScanInt(value, shadow_.size);
    if (name == u"color") shadow_.colour = ParseRgbaColour(value);
    if (name == u"opacity") {
      // "nan" and "inf" scan as numbers: such an opacity keeps the one before.
      float opacity = shadow_.opacity;
      ScanFloat(value, opacity);
      if (std::isfinite(opacity)) shadow_.opacity = opacity;
    }
    if (name == u"mode" && value == u"image") image_mode_ = true;
    if (name == u"offset") {
      int x = 0;
      int y = 0;
      // Both offsets are replaced together, and a part that does not scan becomes 0: "3" gives x =
      // 3 and y = 0.
      std::sscanf(Narrow(value).c_str(), "%d,%d", &x, &y);
      shadow_.offset_x = static_cast<float>(x);
      shadow_.offset_y = static_cast<float>(y);
    }
  }

 private:
  MarkupShadow shadow_{0, 0xFF000000, 1.0f, 0.0f, 0.0f};
  bool image_mode_ = false;
};

class ImageTag : public SimpleTag<kMarkupImage> {
 public:
  // All three fields are written even when an attribute was absent, so an inner image tag inherits
  // no set, name or scale from an outer one.
  void Apply(RichTextStyle& style) const override {
    style.image_set = set_;
    style.image_name = name_;
    style.image_scale = scale_;
  }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override {
    if (name == u"set") set_ = Utf8(value);
    if (name == u"name") name_ = Utf8(value);
    if (name == u"scale") {
      ScanFloat(value, scale_);
      // Held to the headers' range: image sizes and positions stay finite.
      if (!(scale_ >= kMinHeaderScale)) scale_ = kMinHeaderScale;
      // An infinite scale ends up at 16 here, while NaN has already taken the minimum above.
      if (scale_ > kMaxHeaderScale) scale_ = kMaxHeaderScale;
    }
  }

 private:
  std::string set_;
  std::string name_;
  float scale_ = 1.0f;
};

class ColorTag : public SimpleTag<kMarkupColor> {
 public:
  void Apply(RichTextStyle& style) const override { style.colour = colour_; }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override {
    // The three forms write the same member, so with several in one tag the last one written wins.
    if (name == u"rgba") colour_ = ParseRgbaColour(value);
    if (name == u"hex") colour_ = ParseHexColour(value);
    if (name == u"name") colour_ = ParseNamedColour(value);
  }

 private:
  uint32_t colour_ = 0xFFFFFFFF;
};

class FontTag : public SimpleTag<kMarkupFont> {
 public:
  void Apply(RichTextStyle& style) const override {
    // A font tag without a name keeps the font of the enclosing tag.
    if (!name_.empty()) style.font_name = name_;
    // An inner font tag without force does not clear the bit, so a forced outer font keeps it set.
    // Bit 31 is free for this because no MarkupKind value maps to it.
    if (forced_) style.flags |= kMarkupFontForced;
    // Drops the scale of enclosing headers: a font tag inside h1 brings the scale back from 2 to
    // 1, while an h1 inside a font tag still gives 2.
    style.font_scale = 1.0f;
  }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override {
    if (name == u"name") name_ = Utf8(value);
    if (name == u"force") forced_ = value == u"1" || Lower(value) == u"true";
  }

 private:
  std::string name_;
  bool forced_ = false;
};

class ParagraphTag : public MarkupTag {
 public:
  // Only the two alignment bits are taken from the widget's flags; an align attribute replaces
  // them later.
  ParagraphTag(int32_t kind, uint32_t widget_flags, float scale)
      : kind_(kind),
        alignment_(widget_flags & (WidgetFlags::CENTER | WidgetFlags::RALIGN)),
        scale_(scale) {}
  int32_t GetKind() const override { return kind_; }
  // The pointer leads into the tag and is valid only while the tag is on the stack. The sink gets
  // the stack as const, but unique_ptr does not pass that on to the tag, so the flag can still be
  // set from there.
  bool* StartedFlag() override { return &started_; }
  void Apply(RichTextStyle& style) const override {
    style.alignment = alignment_;
    // Nested headers multiply: h2 inside h1 gives 2.0 * 1.5 = 3.0. Each scale is held to its
    // range, but the product is not. Plain paragraphs leave the scale alone.
    if (kind_ != kMarkupParagraph) style.font_scale *= scale_;
  }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override {
    if (name == u"align") alignment_ = ParseAlignment(value);
    if (name == u"scale" && kind_ != kMarkupParagraph) {
      ScanFloat(value, scale_);
      // NaN fails the first test and takes the minimum.
      if (!(scale_ >= kMinHeaderScale)) scale_ = kMinHeaderScale;
      if (scale_ > kMaxHeaderScale) scale_ = kMaxHeaderScale;
    }
  }

 private:
  int32_t kind_;
  uint32_t alignment_;
  float scale_;
  bool started_ = false;
};

class TextCarryingTag : public MarkupTag {
 public:
  explicit TextCarryingTag(int32_t kind) : kind_(kind) {}
  int32_t GetKind() const override { return kind_; }
  void Apply(RichTextStyle& style) const override { style.text = text_; }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override {
    // A repeated name attribute replaces the text, while repeated codepoints attributes add to it.
    if (kind_ == kMarkupText && name == u"name") text_ = value;
    if (kind_ == kMarkupUnicode && name == u"codepoints") AppendCodepoints(value);
  }

 private:
  // Each escape becomes a "0x" number and a blank, read back when the run is built.
  void AppendCodepoints(std::u16string_view value) {
    std::vector<std::u16string> pieces;
    TextSplitAtChar(value, u'\\', pieces);
    for (std::u16string& piece : pieces) {
      const std::u16string trimmed = TrimWhiteSpace(piece);
      if (trimmed.empty()) continue;
      // The piece "u4F60" becomes "0u4F60 " and then, with u turned into x, "0x4F60 ". The
      // trailing blank keeps it apart from the next number.
      std::u16string number = u"0" + trimmed + u" ";
      for (char16_t& unit : number) {
        if (unit == u'u') unit = u'x';
      }
      text_ += number;
    }
  }

  int32_t kind_;
  std::u16string text_;
};

class ClearTag : public SimpleTag<kMarkupClear> {
 public:
  // Undoes only these fields; colour, font, scale, alignment, image and text stay as outer tags
  // set them. Tags inside the clear tag are applied after it and can turn bold and the others on
  // again.
  void Apply(RichTextStyle& style) const override {
    style.bold = 0;
    style.italic = 0;
    style.outline_size = 0;
    style.outline_colour = 0;
    style.shadow = MarkupShadow{};
    style.image_shadow = MarkupShadow{};
    // The kind bits of bold, italic, outline and shadow: the cleared values replace the
    // widget's own font properties.
    style.flags |= 0xF;
  }
};

}  // namespace

void MarkupTag::ParseAttributes(const std::vector<std::u16string>& tokens) {
  std::vector<std::u16string> pieces;
  for (size_t i = 1; i < tokens.size(); ++i) {
    pieces.clear();
    TextSplitAtChar(tokens[i], u'=', pieces);
    if (pieces.empty()) continue;
    // A token without "=" sets an empty value, so a bare "force" leaves a font tag unforced and a
    // bare "size" keeps the default size.
    std::u16string value = pieces.size() >= 2 ? pieces[1] : std::u16string();
    for (char16_t& unit : value) {
      // Quotes become blanks, which the trim below removes at the ends: size='3' arrives as "3". A
      // quote inside the value stays a blank.
      if (unit == u'\'') unit = u' ';
    }
    // The value lives only for this pass of the loop, so a tag must copy whatever it keeps.
    SetAttribute(pieces[0], TrimWhiteSpace(value));
  }
}

// Each call makes a new tag, because attributes and the started flag belong to one occurrence in
// the text. h and h1 share a scale of 2 but differ in kind, and so in the flag bit they set.
std::unique_ptr<MarkupTag> CreateBuiltInTag(std::u16string_view name, uint32_t widget_flags) {
  if (name == u"b") return std::make_unique<BoldTag>();
  if (name == u"i") return std::make_unique<ItalicTag>();
  if (name == u"outline") return std::make_unique<OutlineTag>();
  if (name == u"shadow") return std::make_unique<ShadowTag>();
  if (name == u"image") return std::make_unique<ImageTag>();
  if (name == u"color") return std::make_unique<ColorTag>();
  if (name == u"font") return std::make_unique<FontTag>();
  if (name == u"h") return std::make_unique<ParagraphTag>(kMarkupHeader, widget_flags, 2.0f);
  if (name == u"h1") return std::make_unique<ParagraphTag>(kMarkupH1, widget_flags, 2.0f);
  if (name == u"h2") return std::make_unique<ParagraphTag>(kMarkupH2, widget_flags, 1.5f);
  if (name == u"br") return std::make_unique<SimpleTag<kMarkupBreak>>();
  if (name == u"p") return std::make_unique<ParagraphTag>(kMarkupParagraph, widget_flags, 1.0f);
  if (name == u"ucs") return std::make_unique<TextCarryingTag>(kMarkupUnicode);
  if (name == u"text") return std::make_unique<TextCarryingTag>(kMarkupText);
  if (name == u"clear") return std::make_unique<ClearTag>();
  return nullptr;
}

void FoldTagStack(const MarkupTagList& stack, RichTextStyle& style) {
  style = RichTextStyle();
  for (const std::unique_ptr<MarkupTag>& tag : stack) {
    // The bit is set before Apply, and Apply may add more. An h1 holding a b gives flags 0x201, a
    // font scale of 2 and bold 1. The modulo keeps the shift below 32, so kinds 32 apart share a
    // bit. The bits also tell a field some tag wrote from one still at its reset value.
    style.flags |= 1u << (static_cast<uint32_t>(tag->GetKind()) % 32);
    tag->Apply(style);
  }
}

uint32_t ParseRgbaColour(std::u16string_view value) {
  int r = 255;
  int g = 255;
  int b = 255;
  int a = 255;
  // sscanf stops at the first mismatch and leaves the remaining components at 255: "255,128,0"
  // gives 0xFFFF8000, and an empty value gives opaque white. The input order is r, g, b, a, but
  // the result is packed as ARGB.
  std::sscanf(Narrow(value).c_str(), "%d,%d,%d,%d", &r, &g, &b, &a);
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// The digits are used as they stand, with or without the "0x". "80FF0000" is red with alpha 0x80,
// and six digits leave the alpha byte 0. Text that does not scan gives opaque white.
uint32_t ParseHexColour(std::u16string_view value) {
  std::string text = Narrow(value);
  if (text.rfind("0x", 0) != 0) text = "0x" + text;
  unsigned int parsed = 0;
  return std::sscanf(text.c_str(), "%x", &parsed) == 1 ? parsed : 0xFFFFFFFFu;
}

uint32_t ParseNamedColour(std::u16string_view value) {
  struct Named {
    const char16_t* name;
    uint32_t colour;
  };
  static const Named kColours[] = {
      {u"red", 0xFFFF0000},    {u"green", 0xFF00FF00},   {u"blue", 0xFF0000FF},
      {u"cyan", 0xFF00FFFF},   {u"magenta", 0xFFFF00FF}, {u"yellow", 0xFFFFFF00},
      {u"black", 0xFF000000},  {u"white", 0xFFFFFFFF},   {u"orange", 0xFFFF8800},
      {u"purple", 0xFF800080},
  };
  // The table holds lower-case names, so lowering the value makes the match ignore case: "Red"
  // gives 0xFFFF0000. An unknown name is logged and gives white, the same as a color tag with no
  // attributes.
  const std::u16string lower = Lower(value);
  for (const Named& named : kColours) {
    if (lower == named.name) return named.colour;
  }
  LogPrintf(VERBOSE, DEFAULT, "RichTextWidget: color '%s' not found. Please use hex/rgba value.",
            Utf8(lower).c_str());
  return 0xFFFFFFFF;
}

}  // namespace tsr
