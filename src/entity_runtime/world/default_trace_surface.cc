/*
 * Keeps one replaceable function pointer for the fallback surface; each lookup calls it afresh, so
 * no surface is cached, and the setter's return value lets a caller restore the previous source.
 */
#include "entity_runtime/world/default_trace_surface.h"

namespace tsr {
namespace {

// None until a program's start-up installs one (InstallPhysicsHooks).
constinit DefaultTraceSurfaceSource default_trace_surface_source = nullptr;

}  // namespace

DefaultTraceSurfaceSource SetDefaultTraceSurfaceSource(DefaultTraceSurfaceSource source) {
  const DefaultTraceSurfaceSource old = default_trace_surface_source;
  default_trace_surface_source = source;
  return old;
}

const SharedItem* GetDefaultTraceSurface() {
  return default_trace_surface_source != nullptr ? default_trace_surface_source() : nullptr;
}

}  // namespace tsr
