#pragma once
// AnimResourceContainerClass: the descriptor base of the animation resources that may inherit
// from a parent resource (graphs, graph files, anim-set templates and instances). A parent is
// read straight from its file, not through the resource manager, so every load gets its own
// copy of it; the objects of one load that name the same file share that copy.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

// Parent chains deeper than this are refused: each level reads a file and recurses.
inline constexpr uint32_t kAnimMaxAncestorDepth = 16;

class AnimResourceContainerClass : public BaseClass {
  TSR_TYPED_ITEM(AnimResourceContainerClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // Reads the parent file through the engine file system, once per load: the read is kept by
  // path in the calling adapter's read cache and handed to the reads it starts. A name that
  // would leave the data roots (absolute, a drive, a ".." segment) is not opened; a path
  // already being loaded on this thread (under any GUID), or a chain past
  // kAnimMaxAncestorDepth, is refused with one error, since the files would otherwise name
  // each other until the stack ran out.
  RefPtr<BaseContainer> LoadAncestor(ContainerSerializeInput& adapter,
                                     const ResourceName& name) const override;
};

// True for a path the file system may open as resource data: not empty, not absolute, no
// drive letter and no ".." segment ("$root:rest" paths are kept inside their root by the file
// system itself).
bool IsDataRelativePath(const char* path);

}  // namespace tsr
