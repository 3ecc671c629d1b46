// The container binder resolves the texts of material texture parameters through the visual
// library, which cannot see the configuration classes; start-up hands it their rule, with the
// renderer's own texture names.

#include "config/config_services.h"
#include "visual/materials/texture_name_resolver.h"

namespace tsr::API {
namespace {

const bool kTextureNamesInstalled = (SetTextureNameResolver(&ResolveTextureName), true);

}  // namespace
}  // namespace tsr::API
