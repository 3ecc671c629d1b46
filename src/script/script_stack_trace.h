#pragma once
// The script call stack in the engine log.

#include <cstdint>

namespace tsr {

// Writes the frames of the running script thread at the log level, category SCRIPT; nothing
// while no script thread runs.
void PrintScriptStackTrace(uint32_t level);

}  // namespace tsr
