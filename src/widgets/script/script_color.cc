/*
 * Reaches script colours through one installed access object, held in an atomic pointer that is
 * shared by all threads.
 */
#include "widgets/script/script_color.h"

#include <atomic>

#include "widgets/core/widget.h"

namespace tsr {
namespace {

// Installed while contexts are built; natives of other script threads read it.
std::atomic<const ScriptColorAccess*> g_access{nullptr};

}  // namespace

// The release store pairs with the acquire load below: a thread that sees the pointer also sees
// the object as it was built before.
void SetScriptColorAccess(const ScriptColorAccess* access) {
  g_access.store(access, std::memory_order_release);
}

const ScriptColorAccess* GetScriptColorAccess() {
  return g_access.load(std::memory_order_acquire);
}

bool ReadScriptColor(Instance* object, WidgetColor& color) {
  const ScriptColorAccess* access = GetScriptColorAccess();
  float rgba[4];
  // The channels are used only after Read reports success, as they hold nothing before.
  if (access == nullptr || object == nullptr || !access->Read(object, rgba)) return false;
  color = WidgetColor{rgba[0], rgba[1], rgba[2], rgba[3]};
  return true;
}

ManagedInstance* NewScriptColor(ScriptContext* context, const WidgetColor& color) {
  const ScriptColorAccess* access = GetScriptColorAccess();
  if (access == nullptr) return nullptr;
  const float rgba[4] = {color.r, color.g, color.b, color.a};
  return access->Make(context, rgba);
}

}  // namespace tsr
