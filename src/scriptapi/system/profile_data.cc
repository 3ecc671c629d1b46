#include "scriptapi/system/profile_data.h"

#include "script/context/script_context.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"
#include "script/types/variable.h"
#include "system/core/engine.h"
#include "system/log/log.h"

namespace tsr::API {
namespace {

// The class last reported as unfit, so a script asking every frame is told once; forgotten once
// a fitting class (or none) is seen.
const Class* g_reported_class = nullptr;

}  // namespace

ProfileData& ProfileData::Shared() {
  static ProfileData shared;
  return shared;
}

bool ProfileData::FitsClass(const Class* type) const {
  if (type->IsManaged()) return false;
  // Members lie at nativeSize + slot * 4 from the object: that must be where the floats are.
  const auto* self = reinterpret_cast<const char*>(static_cast<const Instance*>(this));
  const auto floats_offset = static_cast<uint32_t>(reinterpret_cast<const char*>(values) - self);
  if (type->nativeSize != floats_offset) return false;
  if (type->scriptSize < 0 || type->scriptSize > static_cast<int32_t>(sizeof(values))) {
    return false;
  }
  for (const Variable* member : type->variables) {
    if (!member->HasInstanceStorage()) continue;
    // Anything but a single float would read float bits as a text or a reference.
    if (TypeWordKind(member->typeWord) != KIND_FLOAT || member->IsStaticArray() ||
        member->memberSlot >= kValueCount) {
      return false;
    }
  }
  return true;
}

void ProfileData::Refresh(const ScriptContext* vm, const Engine* engine) {
  Class* type = vm != nullptr ? vm->FindClassByName("ProfileData", 0) : nullptr;
  if (type != nullptr && !FitsClass(type)) {
    if (type != g_reported_class) {
      g_reported_class = type;
      LogPrintf(ERROR, SCRIPT,
                "System.GetProfileData: class 'ProfileData' does not declare five floats as its "
                "only members, returning the data without a class");
    }
    type = nullptr;
  } else {
    g_reported_class = nullptr;
  }
  SetClass(type);

  if (engine == nullptr) {
    for (float& value : values) value = 0.0f;
    return;
  }
  const double frame_time = engine->last_frame_time;
  values[0] = static_cast<float>(1.0 / frame_time);
  values[1] = static_cast<float>(frame_time * 1000.0);
  for (uint32_t i = 0; i < 3; ++i) values[2 + i] = static_cast<float>(engine->frame_timings[i]);
}

}  // namespace tsr::API
