#pragma once
// An animation event a graph raises: its name, a text and an integer that travel with it, an
// optional int condition evaluated after the graph, and the limits the event node reads.

#include <cstdint>

#include "animation/definitions/anim_source.h"

namespace tsr {

TSR_ANIM_SOURCE(AnimSrcEvent, BaseSource);

class AnimSrcEventClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcEvent, BaseClass);

 public:
  inline static uint32_t name_index = kNotFound;
  inline static uint32_t user_string_index = kNotFound;
  inline static uint32_t user_int_index = kNotFound;
  inline static uint32_t init_only_index = kNotFound;
  inline static uint32_t main_path_only_index = kNotFound;
  inline static uint32_t condition_index = kNotFound;
  inline static uint32_t once_index = kNotFound;
};

}  // namespace tsr
