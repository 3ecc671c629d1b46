#pragma once
// WidgetSlot: the layout data that a parent keeps about one child (anchors
// and offsets in a frame, alignment and padding in a list, ...). The parent
// makes it, the child owns it; each slot kind is read from a container of its
// slot class when the child comes from a layout.

#include <cstddef>

#include "system/core/base_item.h"

namespace tsr {

class BaseContainer;

class WidgetSlot : public BaseItem {
  TSR_TYPED_BASE(WidgetSlot, BaseItem);

 public:
  // Slots are small and made per child: they come from the GlobalAllocator
  // and their deleting destructors give them back there.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  // Reads the slot's values from a container of its slot class; a container
  // of another class changes nothing.
  virtual void LoadFromSource(const BaseContainer* source) = 0;
  // True when the child is sized by its own measured size.
  virtual bool IsSizeToContent() const = 0;
};

}  // namespace tsr
