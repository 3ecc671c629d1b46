#pragma once
// RecordingRenderView: a RenderView that also counts what was asked of it, and lists every
// filed item with its face and list number, for tests of what models submit.
//
//   RecordingRenderView view;
//   view.BeginFrame(1);
//   mesh->Render(instances, 0, group, view);
//   EXPECT_EQ(view.ItemsIn(1).size(), 2u);

#include <cstdint>
#include <vector>

#include "visual/render/render_view.h"

namespace tsr {

class RecordingRenderView : public RenderView {
 public:
  struct FiledItem {
    uint32_t face;
    uint32_t list;
    DrawItem item;
  };

  void BeginFrame(uint32_t frame) override;
  GeometryDrawRecord* AllocateDrawRecord() override;
  InstanceDrawRecord* AllocateInstanceRecords(uint32_t count, uint32_t palette_matrices) override;
  Matrix34* AllocateSkinPalette(uint32_t count) override;
  TransientVertices AllocateTransientVertices(uint32_t bytes) override;
  RecordSlot* GetRecordSlots(const void* owner, uint32_t count) override;

  // Every item of every face, by face, then list number, then filing order.
  std::vector<FiledItem> AllItems() const;
  // The items of list `list` of face `face`.
  std::vector<DrawItem> ItemsIn(uint32_t list, uint32_t face = 0) const;

  // Counts since the last BeginFrame.
  uint32_t draw_records = 0;
  uint32_t instance_records = 0;
  uint32_t palette_matrices = 0;
  uint32_t skin_palettes = 0;
  uint32_t transient_bytes = 0;
  uint32_t slot_tables = 0;
};

}  // namespace tsr
