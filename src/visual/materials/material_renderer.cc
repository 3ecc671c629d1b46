/*
 * Keeps the installed renderer in one atomic pointer and sorts texture kinds and names into the
 * few cases that materials treat specially. Names are compared with those the given renderer
 * supplies, so the same name can classify differently under another renderer.
 */
#include "visual/materials/material_renderer.h"

namespace tsr {
namespace {

std::atomic<MaterialRenderer*> g_material_renderer{nullptr};

}  // namespace

uint32_t DefaultTextureSlot(uint32_t kind) {
  switch (kind) {
    case 0:
    case 1:
    case 4:
      return kGenericTextureSlot;
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
      return kind;
    default:
      return 3;  // 3 and every kind above 8
  }
}

MaterialRenderer* GetMaterialRenderer() {
  return g_material_renderer.load(std::memory_order_acquire);
}

MaterialRenderer* SetMaterialRenderer(MaterialRenderer* renderer) {
  return g_material_renderer.exchange(renderer, std::memory_order_acq_rel);
}

uint32_t ClassifyKnownName(const MaterialRenderer* renderer, const ResourceName& name) {
  if (renderer == nullptr || !name) return 0;
  if (ResourceName::Compare(name, renderer->GetSpecialName(SpecialTextureName::kObject)) == 0) {
    return kSpecialObjectTextureFlag;
  }
  // View 0 is a match too, so the test is >= 0 and not a plain truth test.
  return FindViewTextureName(*renderer, name) >= 0 ? kSpecialViewTextureFlag : 0;
}

int32_t FindViewTextureName(const MaterialRenderer& renderer, const ResourceName& name) {
  for (uint32_t view = 0; view < 4; ++view) {
    // kView0 is 1, so view 2 gives 3, which is kView2; the view enumerators must stay consecutive.
    const auto which =
        static_cast<SpecialTextureName>(static_cast<uint32_t>(SpecialTextureName::kView0) + view);
    if (ResourceName::Compare(name, renderer.GetSpecialName(which)) == 0) {
      return static_cast<int32_t>(view);
    }
  }
  return -1;
}

}  // namespace tsr
