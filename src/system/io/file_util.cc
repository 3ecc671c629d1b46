/*
 * Passes both calls straight to the platform layer, without using the installed FileSystem.
 */
#include "system/io/file_util.h"

#include "platform/files/file_status.h"

namespace tsr {

int MakeDirectory(StringView path) {
  return platform::CreateFolder(path.sv());
}

bool FileExists(StringView path) {
  return platform::PathExists(path.sv());
}

}  // namespace tsr
