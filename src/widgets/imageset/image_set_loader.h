#pragma once
// Image sets by resource name: what the widget styles load their images from.

#include "reflection/resource_name.h"
#include "system/core/ref_count.h"
#include "widgets/imageset/image_set.h"

namespace tsr {

// The image set of the resource, with a reference; null when it cannot be loaded.
RefPtr<ImageSet> LoadImageSetResource(const ResourceName& name);

}  // namespace tsr
