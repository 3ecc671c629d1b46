#pragma once
// ProfileData: the one frame-timing object that System.GetProfileData hands to scripts. It is a
// plain (uncounted) instance whose five floats lie right after the Instance header, where the
// members of a script class "ProfileData" that declares five floats lie too. Every call refills
// it, so a script that keeps it sees it change.

#include <cstdint>

#include "script/instances/instance.h"

namespace tsr {

class Engine;
class ScriptContext;

namespace API {

class ProfileData final : public Instance {
 public:
  static constexpr uint32_t kValueCount = 5;

  // The process-wide object, made on first use.
  static ProfileData& Shared();

  // Takes the class "ProfileData" of `vm` when its members fit this object, no class otherwise,
  // and writes the figures of `engine` (zeros without one).
  void Refresh(const ScriptContext* vm, const Engine* engine);

  // Whether instances of `type` may be this object: a plain class whose native part ends where
  // the floats begin and whose members are single floats among the five.
  bool FitsClass(const Class* type) const;

  // Owned by the process: a script delete must not hand it to a class's allocator.
  void DeleteObject() override {}

  // Frames per second, frame time in milliseconds, then the engine's three further timings.
  float values[kValueCount] = {};
};

}  // namespace API
}  // namespace tsr
