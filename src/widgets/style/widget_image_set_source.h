#pragma once
// WidgetImageSetSource: how a widget class's styles get their image sets. A class without one
// loads them as image-set resources (LoadImageSetResource); tools and tests may hand a class
// their own source (WidgetClass::SetImageSetSource).

#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "widgets/imageset/image_set.h"

namespace tsr {

class WidgetImageSetSource {
 public:
  virtual ~WidgetImageSetSource() = default;
  // The image set of that resource name, or null when there is none.
  virtual RefPtr<ImageSet> GetImageSet(const ResourceName& name) = 0;
};

}  // namespace tsr
