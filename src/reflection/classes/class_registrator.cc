#include "reflection/classes/class_registrator.h"

namespace tsr {
namespace {

// Constant-initialised, so it is null before the first registrator's
// dynamic initializer runs, whichever translation unit that is in.
BaseClassRegistrator* g_first_registrator = nullptr;

}  // namespace

BaseClassRegistrator::BaseClassRegistrator(uint64_t group_key, uint32_t order)
    : group_key_(group_key) {
  BaseClassRegistrator** link = &g_first_registrator;
  while (*link != nullptr && (*link)->GetOrder() < order) link = &(*link)->next_;
  next_ = *link;
  *link = this;
}

BaseClassRegistrator* BaseClassRegistrator::GetFirst() {
  return g_first_registrator;
}

}  // namespace tsr
