#pragma once
// Image sets from their containers. BuildImageSet turns an ImageSetClass container into the
// runtime ImageSet; LoadImageSetResource reads an image set file by resource name and shares
// one ImageSet per resource.
//
//   RefPtr<ImageSet> set = LoadImageSetResource(name);  // null when it cannot be had
//   int32_t button = set ? set->FindImage("button") : -1;
//
// User-interface thread only.

#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "widgets/imageset/image_set.h"

namespace tsr {

class BaseContainer;

// The runtime form of an ImageSetClass container, or null when the container is not one:
// - variants from "Textures", in increasing width (a variant's width is its "size" x);
// - each texture's screen size: "screenSize", or when only the legacy "mpix" is given, the
//   largest screen size whose pixel count in millions (2, 3, 8, 14, 21, 33 for FHD .. 8K) is not
//   above it;
// - the variant loaded first: the narrowest of those with the smallest screen size;
// - images from "Images" and then each group's "Images" (index 1 on, in that order), texture
//   coordinates from "Pos" and "Size" over "RefSize" (when that is not above 0: the widest
//   variant's "size", else the loaded texture's size), the tile bits of "Flags", "Offset" kept
//   per image; each group maps its "Name" to the indices of its images.
RefPtr<ImageSet> BuildImageSet(const BaseContainer* container);

// The converted screen size of a legacy "mpix" value.
int32_t ScreenSizeFromMegapixels(int32_t mpix);

// The image set of that resource (a container file read through the engine's file system, its
// classes found through the widget manager's registry and the engine), built once and shared;
// null when the file cannot be read or holds no image set. Failures are not cached.
RefPtr<ImageSet> LoadImageSetResource(const ResourceName& name);

// Forgets every shared image set (each lives on while someone holds it).
void ReleaseImageSetCache();

}  // namespace tsr
