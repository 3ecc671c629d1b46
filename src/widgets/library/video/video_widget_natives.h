#pragma once
// The natives of "VideoWidget" (LoadVideo, Play).

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kVideoNatives;

}  // namespace tsr
