#pragma once
// Where TLS peers are checked against: the system CA store of OpenSSL, which
// libcurl uses by default, unless the standard SSL_CERT_FILE / SSL_CERT_DIR
// variables name another bundle or folder. libcurl does not read those
// variables itself, so the HTTP client passes what this returns.

namespace tsr::platform {

struct CaStoreLocations {
  const char* file = nullptr;       // CA bundle (PEM); null: the system default
  const char* directory = nullptr;  // hashed certificate folder; null: the system default
};

// Read at every call, so a change of the environment applies to the next
// transfer. Empty variables count as unset.
CaStoreLocations GetCaStoreLocations();

}  // namespace tsr::platform
