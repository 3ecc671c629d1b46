#pragma once
// WidgetSource: the layout container of one widget, a BaseSource whose class is the widget
// kind's WidgetClass. Its memory comes from the GlobalAllocator.

#include <cstddef>

#include "reflection/containers/base_source.h"

namespace tsr {

class WidgetSource : public BaseSource {
  TSR_TYPED_ITEM(WidgetSource, BaseSource);

 public:
  using BaseSource::BaseSource;

  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  // The effective "Name": own, else the nearest ancestor's, else the class default.
  const char* GetName() const;
  // Stores the text as the own "Name"; nothing when it already holds that text.
  void SetName(const char* name);
};

}  // namespace tsr
