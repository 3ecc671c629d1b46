#include "platform/font/software_font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace tsr {
namespace {

// Plain outlines without hinting: text lands where its advances say, at any scale.
void SetFontOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

bool FreeTypeOpens(const char* path) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face;
  const bool opened = FT_New_Face(library, path, 0, &face) == 0;
  if (opened) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return opened;
}

void SetColour(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                        (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
}

// A scratch surface for measuring.
cairo_t* MeasuringContext() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);
  return cr;
}

}  // namespace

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

SoftwareWidgetFont* SoftwareWidgetFont::Create(const char* path, float native_height,
                                               SoftwareRenderer& target) {
  if (path == nullptr || !(native_height > 0.0f) || !FreeTypeOpens(path)) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path));
  FcPatternAddInteger(pattern, FC_INDEX, 0);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return new SoftwareWidgetFont(face, native_height, target);
}

SoftwareWidgetFont* SoftwareWidgetFont::CreateDefault(float native_height,
                                                      SoftwareRenderer& target) {
  const std::string path = FindFontFile("DejaVu Sans");
  return path.empty() ? nullptr : Create(path.c_str(), native_height, target);
}

SoftwareWidgetFont::SoftwareWidgetFont(void* face, float native_height, SoftwareRenderer& target)
    : WidgetFont(native_height), face_(face), target_(target) {}

SoftwareWidgetFont::~SoftwareWidgetFont() {
  EndText(0);
  cairo_font_face_destroy(static_cast<cairo_font_face_t*>(face_));
}

float SoftwareWidgetFont::PixelSize(float scale) const {
  // Scale 0 draws at the native size.
  return GetNativeHeight() * (scale > 0.0f ? scale : 1.0f);
}

float SoftwareWidgetFont::GetAscent(float pixel_size) const {
  cairo_t* cr = MeasuringContext();
  SetFontOptions(cr);
  cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(face_));
  cairo_set_font_size(cr, pixel_size);
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  cairo_destroy(cr);
  return static_cast<float>(extents.ascent);
}

void SoftwareWidgetFont::BeginText(uint32_t context_id, int32_t clip_mode, const WidgetRect* clip,
                                   int32_t, float, const WidgetTextStyle* style) {
  EndText(context_id);
  clip_mode_ = clip != nullptr ? clip_mode : 0;
  if (clip != nullptr) clip_ = *clip;
  style_ = style != nullptr ? *style : WidgetTextStyle{};
  bool owned = false;
  run_context_ = OpenTextContext(owned);
  run_surface_ = target_.GetBoundSurface();
}

void SoftwareWidgetFont::EndText(uint32_t) {
  run_size_ = 0.0f;
  if (run_context_ != nullptr) cairo_destroy(static_cast<cairo_t*>(run_context_));
  run_context_ = nullptr;
  run_surface_ = nullptr;
}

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
  if (transform_source_ != nullptr) {
    WidgetMatrix m;
    transform_source_->GetTransform(m);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m[0][0], m[1][0], m[0][1], m[1][1], m[0][3], m[1][3]);
    cairo_set_matrix(cr, &matrix);
  }
  SetFontOptions(cr);
  cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(face_));
  return cr;
}

void SoftwareWidgetFont::DrawUtf8(float x, float y, const std::string& text, uint32_t colour,
                                  float scale) {
  if (text.empty()) return;
  bool owned = false;
  auto* cr = static_cast<cairo_t*>(OpenTextContext(owned));
  if (cr == nullptr) return;
  const float size = PixelSize(scale);
  // A run keeps its size and ascent while the size stays.
  if (owned || size != run_size_) {
    cairo_set_font_size(cr, size);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    run_ascent_ = extents.ascent;
    run_size_ = owned ? 0.0f : size;
  }
  const double baseline = y + run_ascent_;
  if (style_.shadow_size > 0 && style_.shadow_opacity > 0.0f) {
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(style_.shadow_opacity, 0.0f, 1.0f) *
                                                 ((style_.shadow_color >> 24) & 0xFF));
    cairo_move_to(cr, x + style_.shadow_offset_x, baseline + style_.shadow_offset_y);
    SetColour(cr, (style_.shadow_color & 0xFFFFFF) | alpha << 24);
    cairo_show_text(cr, text.c_str());
  }
  if (style_.outline_size > 0) {
    cairo_move_to(cr, x, baseline);
    cairo_text_path(cr, text.c_str());
    cairo_set_line_width(cr, 2.0 * style_.outline_size);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, style_.outline_color);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, x, baseline);
  SetColour(cr, colour);
  cairo_show_text(cr, text.c_str());
  cairo_new_path(cr);
  if (owned) cairo_destroy(cr);
}

void SoftwareWidgetFont::DrawText(uint32_t, float x, float y, const char* characters,
                                  int32_t length, uint32_t colour, float, float scale_x, float) {
  if (characters == nullptr || length <= 0) return;
  DrawUtf8(x, y, std::string(characters, static_cast<size_t>(length)), colour, scale_x);
}

void SoftwareWidgetFont::DrawTextWide(uint32_t, float x, float y, const char16_t* characters,
                                      int32_t length, uint32_t colour, float, float scale_x,
                                      float) {
  if (characters == nullptr || length <= 0) return;
  DrawUtf8(x, y, Utf16ToUtf8(characters, length), colour, scale_x);
}

void SoftwareWidgetFont::MeasureUtf8(const std::string& text, WidgetTextSize& out, float scale) {
  cairo_t* cr = MeasuringContext();
  SetFontOptions(cr);
  cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(face_));
  cairo_set_font_size(cr, PixelSize(scale));
  cairo_text_extents_t text_extents;
  cairo_text_extents(cr, text.c_str(), &text_extents);
  cairo_font_extents_t font_extents;
  cairo_font_extents(cr, &font_extents);
  cairo_destroy(cr);
  out = {static_cast<float>(text_extents.x_advance), static_cast<float>(font_extents.height)};
}

void SoftwareWidgetFont::MeasureText(const char* characters, int32_t length, WidgetTextSize& out,
                                     float scale, const WidgetTextStyle*) {
  MeasureUtf8(characters && length > 0 ? std::string(characters, static_cast<size_t>(length))
                                       : std::string(),
              out, scale);
}

void SoftwareWidgetFont::MeasureTextWide(const char16_t* characters, int32_t length,
                                         WidgetTextSize& out, float scale, const WidgetTextStyle*) {
  MeasureUtf8(characters ? Utf16ToUtf8(characters, length) : std::string(), out, scale);
}

}  // namespace tsr
