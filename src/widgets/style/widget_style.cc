/*
 * Keeps a style's images in one flat table and lends it to the draw context for nine-part frames.
 * The constructor fixes the table's size for good; the setters fill it afterwards, and drawing
 * reads it through a view that points into the style. SetStateImage and GetStateImage both check
 * their indices, so a position outside the counts is never written and reads as image 0.
 */
#include "widgets/style/widget_style.h"

#include <new>

#include "system/memory/small_block_allocator.h"

namespace tsr {

WidgetStyle::WidgetStyle(uint32_t state_count, uint32_t part_count)
    : images_(size_t{state_count} * part_count, 0),
      state_item_counts_(state_count, 0),
      state_count_(state_count),
      part_count_(part_count) {}

// The font name, both arrays and the image set go before the name.
WidgetStyle::~WidgetStyle() {
  font_.Release();
  images_.clear();
  state_item_counts_.clear();
  image_set_.Release();
}

void* WidgetStyle::operator new(size_t size) {
  // A size above the small-block limit takes the same path as a failed allocation and throws, so a
  // caller never gets null.
  void* block = size <= ISmallBlockAllocator::kMaxBlockSize
                    ? GlobalAllocator->Alloc(static_cast<uint32_t>(size))
                    : nullptr;
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void WidgetStyle::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

void WidgetStyle::SetStateImage(int32_t state, int32_t part, int32_t image_index) {
  // Unsigned comparisons also turn negative indices away.
  if (static_cast<uint32_t>(part) >= part_count_) return;
  if (static_cast<uint32_t>(state) >= state_count_) return;
  // Setting the same part twice counts twice: this is a number of calls, not of distinct parts.
  if (part != 0) ++state_item_counts_[static_cast<uint32_t>(state)];
  // With nine parts per state, part 4 of state 2 lands at 2 * 9 + 4 = 22.
  images_[size_t{static_cast<uint32_t>(state)} * part_count_ + static_cast<uint32_t>(part)] =
      image_index;
}

void WidgetStyle::SetImageSet(ImageSet* image_set) {
  if (image_set == image_set_.Get()) return;
  image_set_ = RefPtr<ImageSet>(image_set);
}

int32_t WidgetStyle::GetStateImage(int32_t state, int32_t part) const {
  if (static_cast<uint32_t>(part) >= part_count_) return 0;
  if (static_cast<uint32_t>(state) >= state_count_) return 0;
  return images_[size_t{static_cast<uint32_t>(state)} * part_count_ + static_cast<uint32_t>(part)];
}

uint32_t WidgetStyle::GetStateItemCount(int32_t state) const {
  if (static_cast<uint32_t>(state) >= state_count_) return 0;
  return state_item_counts_[static_cast<uint32_t>(state)];
}

// The view owns nothing: use it while the style lives and before SetImageSet replaces the set.
FrameStyleImages WidgetStyle::GetFrameImages() const {
  FrameStyleImages view;
  view.image_set = image_set_.Get();
  view.image_indices = images_.data();
  view.image_count = static_cast<int32_t>(images_.size());
  view.parts_per_state = static_cast<int32_t>(part_count_);
  return view;
}

void DrawStyledFrame(WidgetDrawContext& context, const WidgetRect& rect, const WidgetStyle& style,
                     int32_t state, uint32_t colour, const int32_t (&parts)[9]) {
  context.DrawImageSetFrame(style.GetImageSet(), rect, style.GetFrameImages(), state, colour,
                            parts);
}

}  // namespace tsr
