#include "script/script_location.h"

namespace tsr {

// No script thread runs yet, so there is no position to name.
const char* GetScriptLocationText() {
  return "";
}

}  // namespace tsr
