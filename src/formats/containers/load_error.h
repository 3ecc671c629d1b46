#pragma once
// The readers' error report: the message with the offset it was met at.

#include <cstdint>

namespace tsr {

class ContainerSerializeInputAdapter;

// Reports `format` with " at offset %d(0x%x)" appended through the adapter.
// ERROR and above clear the adapter's success byte, also when muted log
// scopes keep the text from being built.
void ReportLoadError(ContainerSerializeInputAdapter* adapter, uint32_t level, uint32_t offset,
                     const char* format, ...) __attribute__((format(printf, 4, 5)));

}  // namespace tsr
