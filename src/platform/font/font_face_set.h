#pragma once
// FontFaceSet: a font file's FreeType face, the fallback faces fontconfig offers for the code
// points it lacks, and a table of every code point seen so far with the face and glyph that
// draw it and its advance. Advances are kept per em: the fonts are drawn without hinting, so
// an advance scales linearly and one table serves every size. After a code point's first
// lookup, measuring it neither converts nor allocates.
//
//   std::unique_ptr<FontFaceSet> faces = FontFaceSet::OpenFile(path);
//   float width = faces->AdvanceEm(codepoints, count) * pixel_size;

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tsr {

struct GlyphEntry {
  float advance_em = 0.0f;
  uint32_t glyph = 0;
  // 0 is the file's own face; fallback faces follow in the order they were found.
  uint16_t face = 0;
  bool known = false;
};

class FontFaceSet {
 public:
  // Fallback faces one set opens at most; code points beyond them draw the missing-glyph box.
  static constexpr size_t kMaxFallbackFaces = 16;
  // Fontconfig searches one set makes at most: each costs a font match, and a text of many
  // code points no font has would otherwise make one per code point.
  static constexpr uint32_t kMaxFallbackSearches = 1024;
  // A code point above U+10FFFF or a surrogate is looked up as U+FFFD.
  static constexpr uint32_t kReplacement = 0xFFFD;

  // Null when FreeType opens no face from the file or the bytes.
  static std::unique_ptr<FontFaceSet> OpenFile(const char* path);
  static std::unique_ptr<FontFaceSet> OpenBytes(std::vector<uint8_t> bytes);
  ~FontFaceSet();
  FontFaceSet(const FontFaceSet&) = delete;
  FontFaceSet& operator=(const FontFaceSet&) = delete;

  // The entry of the code point, filled (and a fallback face searched) on its first lookup.
  const GlyphEntry& Lookup(uint32_t codepoint);
  // The summed advances of the code points, per em.
  float AdvanceEm(const uint32_t* codepoints, int32_t count);
  // The same for UTF-16 units, pairs as one code point and a lone surrogate as the replacement.
  float AdvanceEmUtf16(const char16_t* units, int32_t count);
  // The cairo_font_face_t of a face index of the entries.
  void* CairoFace(uint16_t face) const;
  size_t FaceCount() const { return faces_.size(); }
  uint32_t GetFallbackSearchCount() const { return fallback_searches_; }
  // Of the file's own face, per em.
  float AscentEm() const { return ascent_em_; }
  float HeightEm() const { return height_em_; }

 private:
  struct Face {
    void* ft_face;     // FT_Face, released with the cairo face
    void* cairo_face;  // cairo_font_face_t, one reference
    std::string file;  // with the face index after a '#'; empty for the file's own face
  };
  static constexpr uint32_t kPageBits = 8;
  static constexpr uint32_t kPageCount = (0x10FFFF >> kPageBits) + 1;

  FontFaceSet() = default;
  // Takes the FreeType face; false when cairo cannot make a face of it.
  bool AddFace(void* ft_face, std::vector<uint8_t> bytes, std::string file);
  // The face that has a glyph for the code point, searched with fontconfig; 0 for none.
  uint16_t FindFallback(uint32_t codepoint);
  GlyphEntry Resolve(uint32_t codepoint);

  std::vector<Face> faces_;
  std::array<std::unique_ptr<GlyphEntry[]>, kPageCount> pages_;
  uint32_t fallback_searches_ = 0;
  float ascent_em_ = 0.0f;
  float height_em_ = 0.0f;
};

}  // namespace tsr
