#pragma once
// The class objects of "DebugText", "DebugTextScreenSpace" and "DebugTextWorldSpace" and their
// registrators. The texts are made in their classes' instance memory: each class constructs its
// own kind of text there.

#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"
#include "scriptapi/debug_text/debug_text.h"

namespace tsr {

using DebugTextClass = NativeScriptClass<DebugText, "DebugText">;
using DebugTextScreenSpaceClass = NativeScriptClass<DebugTextScreenSpace, "DebugTextScreenSpace">;
using DebugTextWorldSpaceClass = NativeScriptClass<DebugTextWorldSpace, "DebugTextWorldSpace">;

using DebugTextClassRegistratorType = NativeClassRegistrator<DebugTextClass>;
// On the declared "DebugText"; without it in the context they are not made.
using DebugTextScreenSpaceClassRegistratorType = NativeClassRegistrator<DebugTextScreenSpaceClass>;
using DebugTextWorldSpaceClassRegistratorType = NativeClassRegistrator<DebugTextWorldSpaceClass>;

// The classes the last Link took (null before): the creators make their texts in these.
Class* LinkedDebugTextScreenSpaceClass();
Class* LinkedDebugTextWorldSpaceClass();

// Named here so that a program naming them keeps the registrators (see script_enums.h).
extern DebugTextClassRegistratorType DebugTextClassRegistrator;
extern DebugTextScreenSpaceClassRegistratorType DebugTextScreenSpaceClassRegistrator;
extern DebugTextWorldSpaceClassRegistratorType DebugTextWorldSpaceClassRegistrator;

}  // namespace tsr
