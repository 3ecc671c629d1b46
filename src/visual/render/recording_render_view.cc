/*
 * Counts requests on their way into RenderView and flattens its filed lists into vectors for
 * inspection. Each allocator adds to its counter before calling the base, so the totals show what
 * was asked for, including requests the base answers with null.
 */
#include "visual/render/recording_render_view.h"

namespace tsr {

void RecordingRenderView::BeginFrame(uint32_t frame) {
  RenderView::BeginFrame(frame);
  draw_records = instance_records = palette_matrices = skin_palettes = 0;
  transient_bytes = slot_tables = 0;
}

GeometryDrawRecord* RecordingRenderView::AllocateDrawRecord() {
  ++draw_records;
  return RenderView::AllocateDrawRecord();
}

InstanceDrawRecord* RecordingRenderView::AllocateInstanceRecords(uint32_t count, uint32_t palette) {
  // Counts records, not calls: requests for 3 and 2 instances add up to 5.
  instance_records += count;
  palette_matrices += palette;
  return RenderView::AllocateInstanceRecords(count, palette);
}

Matrix34* RecordingRenderView::AllocateSkinPalette(uint32_t count) {
  ++skin_palettes;
  return RenderView::AllocateSkinPalette(count);
}

TransientVertices RecordingRenderView::AllocateTransientVertices(uint32_t bytes) {
  // Alignment padding is left out: two requests of 10 bytes count as 20.
  transient_bytes += bytes;
  return RenderView::AllocateTransientVertices(bytes);
}

RecordSlot* RecordingRenderView::GetRecordSlots(const void* owner, uint32_t count) {
  // Counts lookups, so asking twice for the same owner's table adds 2.
  ++slot_tables;
  return RenderView::GetRecordSlots(owner, count);
}

std::vector<RecordingRenderView::FiledItem> RecordingRenderView::AllItems() const {
  std::vector<FiledItem> items;
  for (uint32_t face = 0; face < kDrawFaceCount; ++face) {
    for (uint32_t list : Lists().UsedLists(face)) {
      for (const DrawItem& item : Lists().List(face, list)) items.push_back({face, list, item});
    }
  }
  return items;
}

std::vector<DrawItem> RecordingRenderView::ItemsIn(uint32_t list, uint32_t face) const {
  const auto items = Lists().List(face, list);
  return {items.begin(), items.end()};
}

}  // namespace tsr
