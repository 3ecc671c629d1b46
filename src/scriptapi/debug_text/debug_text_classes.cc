/*
 * Defines the script classes for diagnostic texts by joining native tables to registrators. The
 * screen and world classes name the text class as their base, so the natives for text, font size,
 * colours and priority are listed just once, in the base table. The creators reach the linked
 * classes through the two accessor functions and allocate their texts in them.
 */
#include "scriptapi/debug_text/debug_text_classes.h"

#include "scriptapi/debug_text/debug_text_natives.h"

namespace tsr {
namespace {

namespace text_natives = DebugTextNatives;
namespace screen_natives = DebugTextScreenSpaceNatives;
namespace world_natives = DebugTextWorldSpaceNatives;

const ClassNative kTextNatives[] = {
    StaticNative("GetText", text_natives::GetText),
    StaticNative("GetFontSize", text_natives::GetFontSize),
    StaticNative("GetTextColor", text_natives::GetTextColor),
    StaticNative("GetBackgroundColor", text_natives::GetBackgroundColor),
    StaticNative("GetPriority", text_natives::GetPriority),
    StaticNative("SetText", text_natives::SetText),
    StaticNative("SetTextColor", text_natives::SetTextColor),
    StaticNative("SetFontSize", text_natives::SetFontSize),
    StaticNative("SetBackgroundColor", text_natives::SetBackgroundColor),
    StaticNative("SetPriority", text_natives::SetPriority),
};

const ClassNative kScreenNatives[] = {
    StaticNative("SetPosition", screen_natives::SetPosition),
    StaticNative("GetPosition", screen_natives::GetPosition),
    StaticNative("Create", screen_natives::Create),
};

// GetTransform is the one method native: its handler receives the object as self and its arguments
// start at 0. The static position and transform natives find the object in argument 0 instead.
const ClassNative kWorldNatives[] = {
    StaticNative("GetPosition", world_natives::GetPosition),
    StaticNative("SetPosition", world_natives::SetPosition),
    StaticNative("SetTransform", world_natives::SetTransform),
    MethodNative("GetTransform", world_natives::GetTransform),
    StaticNative("Create", world_natives::Create),
    StaticNative("CreateInWorld", world_natives::CreateInWorld),
};

}  // namespace

// Defined ahead of the two registrators that point to it, so it is constructed before them.
DebugTextClassRegistratorType DebugTextClassRegistrator("DebugText", kTextNatives);
DebugTextScreenSpaceClassRegistratorType DebugTextScreenSpaceClassRegistrator(
    "DebugTextScreenSpace", kScreenNatives, {.base = &DebugTextClassRegistrator});
DebugTextWorldSpaceClassRegistratorType DebugTextWorldSpaceClassRegistrator(
    "DebugTextWorldSpace", kWorldNatives, {.base = &DebugTextClassRegistrator});

Class* LinkedDebugTextScreenSpaceClass() {
  return DebugTextScreenSpaceClassRegistrator.linked_class();
}

Class* LinkedDebugTextWorldSpaceClass() {
  return DebugTextWorldSpaceClassRegistrator.linked_class();
}

}  // namespace tsr
