#pragma once
// Expression temporaries are shared by every activation, so a call saves the live ones on the
// thread's value stack (as pushed groups, kinds int, float, object, string, vector) and restores
// them on return.

#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

// Pushes the live temporaries of the word; returns the bytes pushed.
uint32_t SaveLiveTemps(ScriptContext* root, ScriptThread* thread, uint32_t live_temps);
// Reads the groups back from `offset` of the value stack (texts assigned, then their blocks given
// back).
void RestoreLiveTemps(ScriptContext* root, ScriptThread* thread, uint32_t offset,
                      uint32_t live_temps);

}  // namespace tsr
