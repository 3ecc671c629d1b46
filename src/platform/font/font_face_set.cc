/*
 * Turns code points into a face, a glyph and an advance per em, and remembers each answer.
 * OpenFile and OpenBytes hand out a set only once its first face is accepted, so faces_[0] is
 * there for the other methods. Lookup finds an entry in a table of pages and, the first time, has
 * Resolve fill it: own face first, then the fallbacks already open, then a fontconfig search that
 * may add a face. Lookups change the table, so threads that share a set must take turns.
 */
#include "platform/font/font_face_set.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <utility>

namespace tsr {
namespace {

// One library for the process: cairo may keep a face (and so its FreeType face) in its caches
// after the font that made it is gone, and a face must not outlive its library.
FT_Library SharedLibrary() {
  // Made once, on the first call; a failed start is remembered as null too, and no face opens
  // after that.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

// What the cairo face owns: the FreeType face and the bytes it reads from.
struct FaceOwner {
  FT_Face face;
  std::vector<uint8_t> bytes;
};

void DestroyFaceOwner(void* data) {
  auto* owner = static_cast<FaceOwner*>(data);
  // The face goes before the bytes, since a memory face reads from them until it is done.
  FT_Done_Face(owner->face);
  delete owner;
}

const cairo_user_data_key_t kFaceOwnerKey{};

bool IsControl(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

std::unique_ptr<FontFaceSet> FontFaceSet::OpenFile(const char* path) {
  FT_Library library = SharedLibrary();
  FT_Face face = nullptr;
  if (library == nullptr || path == nullptr || FT_New_Face(library, path, 0, &face) != 0)
    return nullptr;
  std::unique_ptr<FontFaceSet> set(new FontFaceSet());
  // AddFace releases the face itself when it refuses it, so there is nothing to free here.
  if (!set->AddFace(face, {}, {})) return nullptr;
  return set;
}

std::unique_ptr<FontFaceSet> FontFaceSet::OpenBytes(std::vector<uint8_t> bytes) {
  FT_Library library = SharedLibrary();
  FT_Face face = nullptr;
  if (library == nullptr || bytes.empty() ||
      FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
          0) {
    return nullptr;
  }
  std::unique_ptr<FontFaceSet> set(new FontFaceSet());
  // Moving the vector keeps its heap buffer in place, so the pointer FreeType was given stays
  // good.
  if (!set->AddFace(face, std::move(bytes), {})) return nullptr;
  return set;
}

FontFaceSet::~FontFaceSet() {
  for (Face& face : faces_)
    cairo_font_face_destroy(static_cast<cairo_font_face_t*>(face.cairo_face));
}

bool FontFaceSet::AddFace(void* ft_face, std::vector<uint8_t> bytes, std::string file) {
  auto face = static_cast<FT_Face>(ft_face);
  // Bitmap-only faces have no em to scale advances by.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return false;
  }
  cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  auto* owner = new FaceOwner{face, std::move(bytes)};
  if (cairo_font_face_status(cairo_face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cairo_face, &kFaceOwnerKey, owner, DestroyFaceOwner) !=
          CAIRO_STATUS_SUCCESS) {
    // The owner is not attached to the cairo face on these paths, so it is released by hand.
    cairo_font_face_destroy(cairo_face);
    DestroyFaceOwner(owner);
    return false;
  }
  // Only the first face sets the line metrics, so a fallback never shifts the baseline. An
  // ascender of 1900 in an em of 2000 units gives 0.95.
  if (faces_.empty()) {
    ascent_em_ = static_cast<float>(face->ascender) / face->units_per_EM;
    height_em_ = static_cast<float>(face->height) / face->units_per_EM;
  }
  faces_.push_back({face, cairo_face, std::move(file)});
  return true;
}

void* FontFaceSet::CairoFace(uint16_t face) const {
  return face < faces_.size() ? faces_[face].cairo_face : faces_[0].cairo_face;
}

const GlyphEntry& FontFaceSet::Lookup(uint32_t codepoint) {
  if (codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
    codepoint = kReplacement;
  // U+20AC is page 0x20, slot 0xAC. A page is made when first needed and never moved, so returned
  // references last as long as the set.
  std::unique_ptr<GlyphEntry[]>& page = pages_[codepoint >> kPageBits];
  if (page == nullptr) page = std::make_unique<GlyphEntry[]>(size_t{1} << kPageBits);
  GlyphEntry& entry = page[codepoint & ((1u << kPageBits) - 1)];
  if (!entry.known) entry = Resolve(codepoint);
  return entry;
}

float FontFaceSet::AdvanceEm(const uint32_t* codepoints, int32_t count) {
  float sum = 0.0f;
  for (int32_t i = 0; codepoints != nullptr && i < count; ++i)
    sum += Lookup(codepoints[i]).advance_em;
  return sum;
}

float FontFaceSet::AdvanceEmUtf16(const char16_t* units, int32_t count) {
  float sum = 0.0f;
  for (int32_t i = 0; units != nullptr && i < count; ++i) {
    uint32_t c = units[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600; the increment skips the low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    // Lookup answers a lone surrogate with the replacement's entry.
    sum += Lookup(c).advance_em;
  }
  return sum;
}

GlyphEntry FontFaceSet::Resolve(uint32_t codepoint) {
  GlyphEntry entry;
  // Set even when no face has the glyph, so that a miss is not searched again.
  entry.known = true;
  auto main_face = static_cast<FT_Face>(faces_[0].ft_face);
  entry.glyph = FT_Get_Char_Index(main_face, codepoint);
  if (entry.glyph == 0 && !IsControl(codepoint)) {
    for (uint16_t i = 1; i < faces_.size() && entry.glyph == 0; ++i) {
      entry.glyph = FT_Get_Char_Index(static_cast<FT_Face>(faces_[i].ft_face), codepoint);
      if (entry.glyph != 0) entry.face = i;
    }
    // With no fallback the face is 0 and the glyph stays 0, the missing-glyph box of the own face.
    if (entry.glyph == 0 && (entry.face = FindFallback(codepoint)) != 0)
      entry.glyph = FT_Get_Char_Index(static_cast<FT_Face>(faces_[entry.face].ft_face), codepoint);
  }
  auto face = static_cast<FT_Face>(faces_[entry.face].ft_face);
  FT_Fixed advance = 0;
  // Unscaled advances come in font units: 1024 in an em of 2048 gives 0.5. On failure the advance
  // stays 0.
  if (FT_Get_Advance(face, entry.glyph, FT_LOAD_NO_SCALE, &advance) == 0)
    entry.advance_em = static_cast<float>(advance) / face->units_per_EM;
  return entry;
}

uint16_t FontFaceSet::FindFallback(uint32_t codepoint) {
  // faces_ holds the own face as well, so the limit is passed only at 17 entries, which is 16
  // fallbacks.
  if (faces_.size() > kMaxFallbackFaces || fallback_searches_ >= kMaxFallbackSearches) return 0;
  ++fallback_searches_;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, codepoint);
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcCharSetDestroy(charset);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return 0;
  FcChar8* file = nullptr;
  int index = 0;
  std::string path;
  FcCharSet* has = nullptr;
  // The best match need not have the code point: it is taken only when it does.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
      FcCharSetHasChar(has, codepoint)) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    path = reinterpret_cast<const char*>(file);
  }
  FcPatternDestroy(match);
  if (path.empty()) return 0;
  const std::string key = path + "#" + std::to_string(index);
  for (uint16_t i = 1; i < faces_.size(); ++i) {
    if (faces_[i].file == key) return 0;  // open already, and it lacks the code point
  }
  FT_Face face = nullptr;
  if (FT_New_Face(SharedLibrary(), path.c_str(), index, &face) != 0) return 0;
  // The charset above is fontconfig's word; the glyph is drawn through FreeType, so its own map
  // decides.
  if (FT_Get_Char_Index(face, codepoint) == 0) {
    FT_Done_Face(face);
    return 0;
  }
  if (!AddFace(face, {}, key)) return 0;
  return static_cast<uint16_t>(faces_.size() - 1);
}

}  // namespace tsr
