/*
 * Draws and measures text with the glyphs and advances of a FontFaceSet, drawing onto a cairo
 * surface. The text entry points decode UTF-8 or UTF-16 into code points; drawing goes on through
 * DrawGlyphs, while measuring sums advances without touching a surface. BeginText sets clip and
 * style and opens a context that the draws up to EndText share; a draw outside such a run opens
 * one of its own and destroys it. Scratch and glyph buffers are kept between calls, so one font
 * must not be used from two threads at once.
 */
#include "platform/font/software_font.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <utility>

#include "platform/utf8_decode.h"

namespace tsr {
namespace {

// Plain outlines without hinting: text lands where its advances say, at any scale.
// The slant of italic text (x moved per unit of height) and the stroke that thickens bold
// glyphs (a fraction of the pixel size).
constexpr double kSyntheticSlant = 0.2;
constexpr double kSyntheticBoldStroke = 0.04;

void SetFontOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void SetColour(cairo_t* cr, uint32_t colour) {
  // The colour is 0xAARRGGBB with alpha not multiplied in: 0x80FF0000 is full red at 128/255
  // opacity.
  cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                        (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
}

bool IsHighSurrogate(uint32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// Kept between draws: a draw allocates only when its text is longer than any before.
struct SoftwareWidgetFont::DrawBuffers {
  // The glyphs of one face, placed.
  struct Run {
    uint16_t face;
    size_t first;
    size_t count;
  };
  std::vector<cairo_glyph_t> glyphs;
  std::vector<Run> runs;
};

std::string Utf16ToUtf8(const char16_t* characters, int32_t length) {
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    uint32_t c = characters[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && characters[i + 1] >= 0xDC00 &&
        characters[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (characters[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC becomes E2 82 AC: the top 4 bits in the lead byte, then two groups of 6.
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Fontconfig answers with its nearest match, so the file may be of another family than the one
// asked for. Empty when there is no match or it names no file.
std::string SoftwareWidgetFont::FindFontFile(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (pattern == nullptr) return {};
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string path;
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) FcPatternDestroy(match);
  return path;
}

void AppendUtf16Codepoints(const char16_t* characters, int32_t length, std::vector<uint32_t>& out) {
  for (int32_t i = 0; characters != nullptr && i < length; ++i) {
    uint32_t c = characters[i];
    if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(characters[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (characters[++i] - 0xDC00);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = FontFaceSet::kReplacement;
    }
    out.push_back(c);
  }
}

void AppendUtf8Codepoints(const char* characters, int32_t length, std::vector<uint32_t>& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(characters);
  for (int32_t i = 0; bytes != nullptr && i < length;) {
    char32_t point = 0;
    // The decoder returns how many bytes it used, and the loop moves on by that alone.
    i += static_cast<int32_t>(
        DecodeUtf8Replacing(bytes + i, static_cast<uint64_t>(length - i), &point));
    out.push_back(point);
  }
}

SoftwareWidgetFont* SoftwareWidgetFont::Make(std::unique_ptr<FontFaceSet> faces,
                                             float native_height, SoftwareRenderer& target) {
  if (faces == nullptr) return nullptr;
  return new SoftwareWidgetFont(std::move(faces), native_height, target);
}

SoftwareWidgetFont* SoftwareWidgetFont::Create(const char* path, float native_height,
                                               SoftwareRenderer& target) {
  // Written as a negated test so that a NaN height is refused as well.
  if (path == nullptr || !(native_height > 0.0f)) return nullptr;
  return Make(FontFaceSet::OpenFile(path), native_height, target);
}

SoftwareWidgetFont* SoftwareWidgetFont::CreateFromBytes(std::vector<uint8_t> bytes,
                                                        float native_height,
                                                        SoftwareRenderer& target) {
  if (!(native_height > 0.0f)) return nullptr;
  return Make(FontFaceSet::OpenBytes(std::move(bytes)), native_height, target);
}

SoftwareWidgetFont* SoftwareWidgetFont::CreateDefault(float native_height,
                                                      SoftwareRenderer& target) {
  const std::string path = FindFontFile("DejaVu Sans");
  return path.empty() ? nullptr : Create(path.c_str(), native_height, target);
}

SoftwareWidgetFont::SoftwareWidgetFont(std::unique_ptr<FontFaceSet> faces, float native_height,
                                       SoftwareRenderer& target)
    : WidgetFont(native_height),
      faces_(std::move(faces)),
      target_(target),
      buffers_(std::make_unique<DrawBuffers>()) {}

SoftwareWidgetFont::~SoftwareWidgetFont() {
  EndText(0);
}

// A native height of 16 at scale 1.5 gives 24 pixels; a negative scale or NaN counts as 0 does.
float SoftwareWidgetFont::PixelSize(float scale) const {
  // Scale 0 draws at the native size.
  return GetNativeHeight() * (scale > 0.0f ? scale : 1.0f);
}

float SoftwareWidgetFont::GetAscent(float pixel_size) const {
  return faces_->AscentEm() * pixel_size;
}

void SoftwareWidgetFont::BeginText(uint32_t context_id, int32_t clip_mode, const WidgetRect* clip,
                                   int32_t, float, const WidgetTextStyle* style) {
  // The old context goes first, or OpenTextContext could hand it back with the old clip.
  EndText(context_id);
  clip_mode_ = clip != nullptr ? clip_mode : 0;
  if (clip != nullptr) clip_ = *clip;
  style_ = style != nullptr ? *style : WidgetTextStyle{};
  bool owned = false;
  // The clip must be set by now, as it goes into the context here. The flag is not needed: the
  // context belongs to the run, and EndText destroys it.
  run_context_ = OpenTextContext(owned);
  run_surface_ = target_.GetBoundSurface();
}

void SoftwareWidgetFont::EndText(uint32_t) {
  if (run_context_ != nullptr) cairo_destroy(static_cast<cairo_t*>(run_context_));
  run_context_ = nullptr;
  run_surface_ = nullptr;
}

// Gives the run's context while its surface is still the bound one, otherwise a new one that the
// caller must destroy. Null without a bound surface, with owned left as it was. Scissor and
// transform are read when a context is made, so a run keeps those in force at its BeginText.
void* SoftwareWidgetFont::OpenTextContext(bool& owned) {
  auto* surface = static_cast<cairo_surface_t*>(target_.GetBoundSurface());
  if (surface == nullptr) return nullptr;
  if (run_context_ != nullptr && run_surface_ == surface) {
    owned = false;
    return run_context_;
  }
  owned = true;
  cairo_t* cr = cairo_create(surface);
  if (clip_mode_ == 2) {
    cairo_rectangle(cr, clip_.x, clip_.y, clip_.width, clip_.height);
    cairo_clip(cr);
  }
  // The renderer's scissor holds for text as for its geometry: a caption scrolled out of a
  // clipping list must not show. Both clips are in the target's pixels; cairo intersects them.
  WidgetRect scissor;
  if (transform_source_ != nullptr && transform_source_->GetScissor(scissor)) {
    cairo_rectangle(cr, scissor.x, scissor.y, scissor.width, scissor.height);
    cairo_clip(cr);
  }
  // Set after both clips, which would otherwise be transformed along with the text.
  if (transform_source_ != nullptr) {
    WidgetMatrix m;
    transform_source_->GetTransform(m);
    cairo_matrix_t matrix;
    // Cairo takes the coefficients column by column; m holds them by row, with the translation in
    // column 3.
    cairo_matrix_init(&matrix, m[0][0], m[1][0], m[0][1], m[1][1], m[0][3], m[1][3]);
    cairo_set_matrix(cr, &matrix);
  }
  SetFontOptions(cr);
  return cr;
}

// Places the glyphs once, then paints them in layers from back to front: shadow, outline, and the
// text itself. The point x, y is the top left of the line, not the baseline.
void SoftwareWidgetFont::DrawGlyphs(float x, float y, const uint32_t* codepoints, int32_t count,
                                    uint32_t colour, float scale) {
  if (codepoints == nullptr || count <= 0) return;
  bool owned = false;
  auto* cr = static_cast<cairo_t*>(OpenTextContext(owned));
  if (cr == nullptr) return;
  const float size = PixelSize(scale);
  // With y 100, an ascent of 0.9 and a size of 20 the baseline is at 118. The own face's ascent
  // serves fallback glyphs too, so a line has one baseline.
  const double baseline = y + static_cast<double>(faces_->AscentEm()) * size;
  std::vector<cairo_glyph_t>& glyphs = buffers_->glyphs;
  std::vector<DrawBuffers::Run>& runs = buffers_->runs;
  glyphs.resize(static_cast<size_t>(count));
  runs.clear();
  double pen = x;
  for (int32_t i = 0; i < count; ++i) {
    const GlyphEntry& entry = faces_->Lookup(codepoints[i]);
    glyphs[i] = {entry.glyph, pen, baseline};
    pen += static_cast<double>(entry.advance_em) * size;
    // Cairo draws with one face at a time, so neighbours of the same face form a run: faces 0, 0,
    // 2, 0 give runs of 2, 1 and 1 glyphs.
    if (runs.empty() || runs.back().face != entry.face) {
      runs.push_back({entry.face, static_cast<size_t>(i), 0});
    }
    ++runs.back().count;
  }
  // Faces are regular: italic and bold are made from them, by slanting the glyphs and by
  // widening their outlines.
  const bool italic = (style_.style_bits & kTextItalic) != 0;
  const bool bold = (style_.style_bits & kTextBold) != 0;
  cairo_matrix_t font_matrix;
  // In cairo y points down, so the minus sign leans the tops to the right: at size 20 a point 10
  // above the baseline moves by 2. Glyph positions stay as they are, so italic text keeps its
  // width.
  cairo_matrix_init(&font_matrix, size, 0.0, italic ? -kSyntheticSlant * size : 0.0, size, 0.0,
                    0.0);
  auto for_each_run = [&](auto&& paint) {
    for (const DrawBuffers::Run& run : runs) {
      cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(faces_->CairoFace(run.face)));
      cairo_set_font_matrix(cr, &font_matrix);
      paint(&glyphs[run.first], static_cast<int>(run.count));
    }
  };
  if (style_.shadow_size > 0 && style_.shadow_opacity > 0.0f) {
    // The opacity scales the colour's own alpha: 0.5 on 0xFF gives 127, the fraction dropped.
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(style_.shadow_opacity, 0.0f, 1.0f) *
                                                 ((style_.shadow_color >> 24) & 0xFF));
    SetColour(cr, (style_.shadow_color & 0xFFFFFF) | alpha << 24);
    // Saved so that the shadow's offset does not carry over to the outline and the text.
    cairo_save(cr);
    cairo_translate(cr, style_.shadow_offset_x, style_.shadow_offset_y);
    for_each_run([&](cairo_glyph_t* first, int n) { cairo_show_glyphs(cr, first, n); });
    cairo_restore(cr);
  }
  if (style_.outline_size > 0) {
    for_each_run([&](cairo_glyph_t* first, int n) { cairo_glyph_path(cr, first, n); });
    // Half of a stroke falls inside the glyph's edge, hence twice the size: 2 gives a width of 4,
    // with 2 showing outside. The text is painted next, over the inner half.
    cairo_set_line_width(cr, 2.0 * style_.outline_size);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, style_.outline_color);
    cairo_stroke(cr);
  }
  SetColour(cr, colour);
  if (bold) {
    for_each_run([&](cairo_glyph_t* first, int n) { cairo_glyph_path(cr, first, n); });
    // Preserve keeps the path, so the same outlines are stroked next; a plain fill would leave
    // nothing to stroke.
    cairo_fill_preserve(cr);
    // At size 25 the stroke is 1 wide, so each edge moves out by 0.5. Advances are not widened to
    // match.
    cairo_set_line_width(cr, kSyntheticBoldStroke * size);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  } else {
    for_each_run([&](cairo_glyph_t* first, int n) { cairo_show_glyphs(cr, first, n); });
  }
  // A run's context serves the next draw as well, and leftover path would be painted with it.
  cairo_new_path(cr);
  if (owned) cairo_destroy(cr);
}

void SoftwareWidgetFont::DrawText(uint32_t, float x, float y, const char* characters,
                                  int32_t length, uint32_t colour, float, float scale_x, float) {
  // Shared by the drawing and measuring calls, and the helper only appends, so it has to be
  // emptied first.
  scratch_codepoints_.clear();
  AppendUtf8Codepoints(characters, length, scratch_codepoints_);
  DrawGlyphs(x, y, scratch_codepoints_.data(), static_cast<int32_t>(scratch_codepoints_.size()),
             colour, scale_x);
}

void SoftwareWidgetFont::DrawTextWide(uint32_t, float x, float y, const char16_t* characters,
                                      int32_t length, uint32_t colour, float, float scale_x,
                                      float) {
  scratch_codepoints_.clear();
  AppendUtf16Codepoints(characters, length, scratch_codepoints_);
  DrawGlyphs(x, y, scratch_codepoints_.data(), static_cast<int32_t>(scratch_codepoints_.size()),
             colour, scale_x);
}

void SoftwareWidgetFont::DrawCodepoints(uint32_t, float x, float y, const uint32_t* codepoints,
                                        int32_t count, uint32_t colour, float, float scale_x,
                                        float) {
  DrawGlyphs(x, y, codepoints, count, colour, scale_x);
}

bool SoftwareWidgetFont::MeasureCodepoints(const uint32_t* codepoints, int32_t count,
                                           WidgetTextSize& out, float scale,
                                           const WidgetTextStyle*) {
  const float size = PixelSize(scale);
  // Written also for empty or null text: the width is then 0 and the height still one line.
  // Advances of 0.5 and 0.6 at size 20 give a width of 22.
  out = {faces_->AdvanceEm(codepoints, count) * size, faces_->HeightEm() * size};
  return codepoints != nullptr && count > 0;
}

void SoftwareWidgetFont::MeasureText(const char* characters, int32_t length, WidgetTextSize& out,
                                     float scale, const WidgetTextStyle* style) {
  scratch_codepoints_.clear();
  AppendUtf8Codepoints(characters, length, scratch_codepoints_);
  MeasureCodepoints(scratch_codepoints_.data(), static_cast<int32_t>(scratch_codepoints_.size()),
                    out, scale, style);
}

void SoftwareWidgetFont::MeasureTextWide(const char16_t* characters, int32_t length,
                                         WidgetTextSize& out, float scale, const WidgetTextStyle*) {
  // Straight from the units: long texts are measured on every edit.
  const float size = PixelSize(scale);
  // Surrogates are paired as in AppendUtf16Codepoints, so the width agrees with what DrawTextWide
  // draws, short of rounding.
  out = {faces_->AdvanceEmUtf16(characters, length) * size, faces_->HeightEm() * size};
}

}  // namespace tsr
