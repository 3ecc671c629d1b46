#pragma once
// The engine's command-line parameters: a map from names to values in which names compare
// with ASCII letters folded to lower case.

#include <cstdint>

#include "system/containers/hash_map.h"
#include "system/strings/dyn_string.h"

namespace tsr {

// Command-line names hash and compare with ASCII letters folded to lower case.
struct CommandLineParamTraits {
  // h = h * 37 + c from 0 over the folded characters taken as signed bytes; null hashes to 0.
  static uint32_t Hash(const char* name);
  static uint32_t Hash(const DynStringBase& name) { return Hash(name.data()); }
  // The same pointer, or both non-null and equal under StrICmp.
  static bool Equal(const DynStringBase& key, const char* name);
  static bool Equal(const DynStringBase& key, const DynStringBase& other) {
    return Equal(key, other.data());
  }
};

using CommandLineParamMap = HashMap<DynStringBase, DynStringBase, CommandLineParamTraits>;

}  // namespace tsr
