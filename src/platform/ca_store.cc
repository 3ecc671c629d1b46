/*
 * Reads the CA file and folder from the environment; the pointers refer to the environment's own
 * storage, so a later setenv can invalidate them.
 */
#include "platform/ca_store.h"

#include <cstdlib>

namespace tsr::platform {
namespace {

const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

CaStoreLocations GetCaStoreLocations() {
  CaStoreLocations locations;
  locations.file = NonEmptyVariable("SSL_CERT_FILE");
  locations.directory = NonEmptyVariable("SSL_CERT_DIR");
  return locations;
}

}  // namespace tsr::platform
