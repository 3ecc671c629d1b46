#include "widgets/imageset/image_set_loader.h"

namespace tsr {

// Placeholder until image sets are built from their resource containers: no set loads, so a
// style that names one logs that it cannot find it and keeps none.
RefPtr<ImageSet> LoadImageSetResource(const ResourceName& name) {
  return nullptr;
}

}  // namespace tsr
