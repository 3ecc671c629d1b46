/*
 * Marks the load as failed for ERROR and above, then, unless the log is muted, formats message and
 * offset into one stack buffer for the adapter.
 */
#include "formats/containers/load_error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "formats/containers/container_input_adapter.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"

namespace tsr {

void ReportLoadError(ContainerSerializeInputAdapter* adapter, uint32_t level, uint32_t offset,
                     const char* format, ...) {
  if (level >= ERROR) adapter->SetSuccess(false);
  if (LogScope::IsMuted()) return;
  constexpr size_t kMessageSize = 4096;
  constexpr size_t kOffsetSize = 48;
  char text[kMessageSize + kOffsetSize];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(text, kMessageSize, format, arguments);
  va_end(arguments);
  // vsnprintf returns the full length even when it cut the text: 5000 becomes 4095, and the suffix
  // then overwrites the NUL there.
  size_t used = length < 0 ? 0 : std::min(static_cast<size_t>(length), kMessageSize - 1);
  std::snprintf(text + used, kOffsetSize, " at offset %d(0x%x)", static_cast<int32_t>(offset),
                offset);
  adapter->Report(level, text);
}

}  // namespace tsr
