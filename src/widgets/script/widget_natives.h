#pragma once
// The natives of the script class "Widget". Most receive the widget as their first argument;
// GetColor, GetNavigation, GetScreenPos, GetScreenSize and AddCallback receive it as their
// instance. Each writes its result only into a result of the kind it makes.

#include <cstdint>

#include "script/instances/instance.h"
#include "system/core/ref_count.h"

namespace tsr {

class Class;
class ScriptContext;
class Widget;
struct ScriptArgs;
struct Variable;

// Binds every native to `type`, creating the methods the script did not declare.
void BindWidgetNatives(ScriptContext* context, Class* type);

// The widget an object value refers to; null for null and for objects that are no widgets.
Widget* WidgetOfInstance(Instance* instance);

// Shared by the natives of every widget kind.
// The widget argument at `index`; null as WidgetOfInstance answers it.
Widget* WidgetArg(const ScriptArgs* args, uint32_t index);
// An object result: null clears it; an object is stored only into an object result.
void SetObjectResult(Variable* result, Instance* instance);
// A counted hold on an object a native works on while script may run (handlers, callbacks,
// constructors), which may drop every other reference to it. An object nobody counts yet belongs
// to its native owner and is not held.
RefPtr<ManagedInstance> HoldForCall(Instance* instance);

// `count` float arguments from `first` into `out`, for natives that set positions, sizes and
// other geometry: false, with the script error raised (GetFiniteFloatArg), when one is not a
// finite number; the native then changes nothing.
bool GetFiniteFloatArgs(const ScriptArgs* args, uint32_t first, uint32_t count, const char* native,
                        float* out);
// The x and y of the vector argument at `index`, likewise refused when either is not finite.
bool GetFiniteVector2Arg(const ScriptArgs* args, uint32_t index, const char* native, float* x,
                         float* y);

}  // namespace tsr
