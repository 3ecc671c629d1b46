#pragma once
// The sync table as an editable definition: lines of points, each an event and its position.

#include <cstdint>

#include "animation/definitions/anim_source.h"

namespace tsr {

TSR_ANIM_SOURCE(AnimSrcSyncTable, BaseSource);
TSR_ANIM_SOURCE(AnimSrcSyncLine, BaseSource);
TSR_ANIM_SOURCE(AnimSrcSyncEvent, BaseSource);

class AnimSrcSyncTableClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcSyncTable, BaseClass);

 public:
  inline static uint32_t sync_lines_index = kNotFound;
};

class AnimSrcSyncLineClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcSyncLine, BaseClass);

 public:
  uint32_t GetNamingKind() const override { return 1; }

  inline static uint32_t sync_points_index = kNotFound;
};

class AnimSrcSyncEventClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcSyncEvent, BaseClass);

 public:
  inline static uint32_t event_index = kNotFound;
  inline static uint32_t ntime_index = kNotFound;
};

}  // namespace tsr
