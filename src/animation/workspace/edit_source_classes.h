#pragma once
// The editor's wrappers around one nested object each: an anim-set instance as "Instance
// Properties" and a child preview model as "Child Model Properties". Besides the object, a
// wrapper keeps what its user hands it while editing: the references are owned and released
// with the wrapper; the value is not.

#include <cstdint>
#include <vector>

#include "animation/definitions/anim_source.h"
#include "system/core/ref_count.h"

namespace tsr {

class AnimInstanceSrcEdit : public BaseSource {
  TSR_TYPED_ITEM(AnimInstanceSrcEdit, BaseSource);

 public:
  using BaseSource::BaseSource;

  uint64_t userValue = 0;
  RefPtr<RefCountObject> object;
  std::vector<RefPtr<RefCountObject>> objects;
};

class AnimChildModelSrcEdit : public BaseSource {
  TSR_TYPED_ITEM(AnimChildModelSrcEdit, BaseSource);

 public:
  using BaseSource::BaseSource;

  RefPtr<RefCountObject> object;
};

class AnimInstanceSrcEditClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimInstanceSrcEdit, BaseClass);
};

class AnimChildModelSrcEditClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimChildModelSrcEdit, BaseClass);
};

}  // namespace tsr
