#pragma once
// The natives of the debug text classes and the two creators they share with native code.

#include <cstdint>

#include "script/natives/script_args.h"
#include "system/math/math_types.h"

namespace tsr {

class DebugTextList;
class DebugTextScreenSpace;
class DebugTextWorldSpace;

// A new screen text in `list` (or DefaultDebugTextList), listed, with one count held for the
// caller; null for ONCE, without a list, or before the class is linked.
DebugTextScreenSpace* CreateDebugTextScreenSpace(DebugTextList* list, const char* text,
                                                 uint32_t flags, Vector2 position, float size,
                                                 uint32_t text_color, uint32_t background_color,
                                                 int32_t priority);
// The same for a world text; a transform with a value that is not finite is logged and refused.
DebugTextWorldSpace* CreateDebugTextWorldSpace(DebugTextList* list, const char* text,
                                               uint32_t flags, const Matrix34& transform,
                                               float size, uint32_t text_color,
                                               uint32_t background_color, int32_t priority);

namespace DebugTextNatives {
void GetText(ScriptArgs* args, Funct* funct);
void GetFontSize(ScriptArgs* args, Funct* funct);
void GetTextColor(ScriptArgs* args, Funct* funct);
void GetBackgroundColor(ScriptArgs* args, Funct* funct);
void GetPriority(ScriptArgs* args, Funct* funct);
void SetText(ScriptArgs* args, Funct* funct);
void SetTextColor(ScriptArgs* args, Funct* funct);
void SetFontSize(ScriptArgs* args, Funct* funct);
void SetBackgroundColor(ScriptArgs* args, Funct* funct);
void SetPriority(ScriptArgs* args, Funct* funct);
}  // namespace DebugTextNatives

namespace DebugTextScreenSpaceNatives {
void SetPosition(ScriptArgs* args, Funct* funct);
void GetPosition(ScriptArgs* args, Funct* funct);
void Create(ScriptArgs* args, Funct* funct);
}  // namespace DebugTextScreenSpaceNatives

namespace DebugTextWorldSpaceNatives {
void GetPosition(ScriptArgs* args, Funct* funct);
void SetPosition(ScriptArgs* args, Funct* funct);
void SetTransform(ScriptArgs* args, Funct* funct);
// A managed method: the text is `self`, the out transform argument 0.
void GetTransform(Instance* self, ScriptArgs* args, Funct* funct);
void Create(ScriptArgs* args, Funct* funct);
void CreateInWorld(ScriptArgs* args, Funct* funct);
}  // namespace DebugTextWorldSpaceNatives

}  // namespace tsr
