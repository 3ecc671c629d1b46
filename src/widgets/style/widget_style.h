#pragma once
// WidgetStyle: a named look of one widget kind, loaded from the widget manager's style
// resources: an image set, the image of each image part in each visual state of the kind, and
// the font of the kind's text. Styles are shared: the kind's class keeps them in order and each
// widget holds the one it draws with.
//
//   RefPtr<WidgetStyle> style(new WidgetStyle(5, 9));  // five states of nine parts
//   style->SetImageSet(image_set);
//   style->SetStateImage(kPushed, kCenter, image_set->FindImage("button_pushed"));
//
// Styles come from the GlobalAllocator. User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "visual/objects/item.h"
#include "widgets/draw/draw_context.h"
#include "widgets/imageset/image_set.h"

namespace tsr {

class WidgetStyle : public Item {
  TSR_TYPED_ITEM(WidgetStyle, Item);

 public:
  // Every image index starts as 0 (no image).
  WidgetStyle(uint32_t state_count, uint32_t part_count);
  ~WidgetStyle() override;

  static void* operator new(size_t size);
  static void operator delete(void* block);

  // Ignored unless 0 <= state < state count and 0 <= part < part count. Setting a part other
  // than 0 counts an item of the state (the loader tells a state listed twice by that count).
  void SetStateImage(int32_t state, int32_t part, int32_t image_index);
  // Takes a reference to `image_set` (may be null) and drops the one on the former set.
  void SetImageSet(ImageSet* image_set);
  void SetFont(const ResourceName& font) { font_ = font; }

  // The name's text; "" when the style has none.
  const char* GetNameText() const { return GetName().c_str(); }
  ImageSet* GetImageSet() const { return image_set_.Get(); }
  // The image index of the part in the state; 0 outside the counts.
  int32_t GetStateImage(int32_t state, int32_t part) const;
  uint32_t GetStateCount() const { return state_count_; }
  uint32_t GetPartCount() const { return part_count_; }
  // How many parts other than 0 were set in the state; 0 outside the count.
  uint32_t GetStateItemCount(int32_t state) const;
  const ResourceName& GetFont() const { return font_; }
  // What the draw context's nine-part frame reads of the style.
  FrameStyleImages GetFrameImages() const;

 private:
  RefPtr<ImageSet> image_set_;
  // State-major: the image of part p in state s is at s * part count + p.
  std::vector<int32_t> images_;
  std::vector<uint32_t> state_item_counts_;
  uint32_t state_count_;
  uint32_t part_count_;
  ResourceName font_;
};

// Draws one state of the style as a nine-part frame in `rect`. `parts` gives the style's part
// index of each position: top-left, top, top-right, left, centre, right, bottom-left, bottom,
// bottom-right. Corners keep their image size; edges and centre are tiled. A piece whose image
// is 0 draws nothing.
void DrawStyledFrame(WidgetDrawContext& context, const WidgetRect& rect, const WidgetStyle& style,
                     int32_t state, uint32_t colour, const int32_t (&parts)[9]);

}  // namespace tsr
