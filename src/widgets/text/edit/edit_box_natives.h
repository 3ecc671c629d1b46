#pragma once
// The natives of the script class "EditBoxWidget".

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kEditBoxNatives;
extern LibraryKindRegistrator EditBoxWidgetRegistrator;

}  // namespace tsr
