#pragma once
// The scaling a "graphDialog" editor applies to curve points: its range text holds up to four
// numbers separated by blanks (scale x, scale y, offset x, offset y).

#include "system/math/math_types.h"

namespace tsr {

// The fallback for a null or empty text, for a text strtod takes nothing from and for one it
// reports out of range (errno is cleared again).
float ParseFloatOr(const char* text, float fallback);

// Scale (1, 1) and offset (0, 0), each replaced by a present and valid number of the range text
// when the editor kind is "graphDialog". A number longer than 31 characters counts as invalid.
void ParseGraphDialogRange(const char* range_text, const char* editor_kind, Vector2* scale,
                           Vector2* offset);

}  // namespace tsr
