#pragma once
// FrameWidgetSlot: the anchored slot of a frame's child. The child's edges
// are anchored at fractions of the parent's rectangle (anchor minimum for the
// left and top edges, maximum for the right and bottom ones) plus pixel
// offsets; where the two anchors of a direction are equal, the child has a
// fixed size there (the right and bottom offsets then hold -(left + width)
// and -(top + height)) or, with SizeToContent, its measured size. The
// alignment moves the rectangle left and up by fractions of its own size.

#include <cstdint>

#include "system/math/math_types.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/layout/widget_slot.h"

namespace tsr {

class BaseContainer;
class Widget;

// The anchor presets of the preset constructor.
enum class FrameAnchorPreset : int32_t {
  kTopLeft = 0,            // anchors (0, 0) and (0, 0)
  kStretch = 1,            // anchors (0, 0) and (1, 1)
  kStretchHorizontal = 2,  // anchors (0, 0) and (1, 0)
};

class FrameWidgetSlot : public WidgetSlot {
  TSR_TYPED_ITEM(FrameWidgetSlot, WidgetSlot);

 public:
  enum OffsetIndex : uint32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

  // A 100 x 30 box at the parent's top left corner.
  FrameWidgetSlot();
  // A fixed box at (x, y) of that size.
  FrameWidgetSlot(float x, float y, float width, float height);
  // The anchors of the preset and the four offsets (left, top, right, bottom).
  FrameWidgetSlot(FrameAnchorPreset preset, float left, float top, float right, float bottom);

  void LoadFromSource(const BaseContainer* source) override;
  bool IsSizeToContent() const override { return size_to_content_; }
  void SetSizeToContent(bool size_to_content) { size_to_content_ = size_to_content; }

  Vector2 GetAnchorMin() const { return anchor_min_; }
  Vector2 GetAnchorMax() const { return anchor_max_; }
  void SetAnchorMin(Vector2 point) { anchor_min_ = point; }
  void SetAnchorMax(Vector2 point) { anchor_max_ = point; }
  // Both anchor points at `point`.
  void SetAnchor(Vector2 point) { anchor_min_ = anchor_max_ = point; }

  Vector2 GetAlignment() const { return alignment_; }
  void SetAlignment(float x, float y) { alignment_ = Vector2{x, y}; }

  // The four offsets (left, top, right, bottom), for editing in place.
  float* GetOffsetsRef() { return offsets_; }
  const float* GetOffsetsRef() const { return offsets_; }
  void SetOffsets(float left, float top, float right, float bottom);

  // Position and size, meaningful in directions whose anchors are equal.
  // (GetSlotSize: BaseItem's GetSize already answers the object's size.)
  Vector2 GetPos() const { return Vector2{offsets_[kLeft], offsets_[kTop]}; }
  Vector2 GetSlotSize() const;
  // Moves the box and keeps its size.
  void SetPos(float x, float y);
  void SetSize(float width, float height);
  void SetRect(float x, float y, float width, float height);
  void Move(float dx, float dy);

  // The child's rectangle in the parent's rectangle. A SizeToContent child
  // is measured when the anchors of at least one direction are equal.
  WidgetRect ComputeRect(Widget* child, const WidgetRect& parent_rect) const;

 private:
  Vector2 anchor_min_{0.0f, 0.0f};
  Vector2 anchor_max_{0.0f, 0.0f};
  float offsets_[4] = {0.0f, 0.0f, -100.0f, -30.0f};
  Vector2 alignment_{0.0f, 0.0f};
  bool size_to_content_ = false;
};

// For a widget with a frame slot: false, with an ERROR, when `directions`
// holds 1 (horizontal) or 2 (vertical) and the anchors of that direction
// differ, so position and size mean nothing there; true otherwise.
bool CheckAnchorsForPosSize(const Widget* widget, uint32_t directions);

}  // namespace tsr
