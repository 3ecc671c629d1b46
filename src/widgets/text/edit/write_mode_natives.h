#pragma once
// The natives both edit boxes have: "IsInWriteMode", "ActivateWriteMode",
// "SetVirtualKeyboardTitle" and "SetVirtualKeyboardDesc", each taking the box as argument 0.
// `Box` offers IsInWriteMode, ActivateWriteMode, SetVirtualKeyboardTitle and
// SetVirtualKeyboardDesc.
//
//   {"IsInWriteMode", WriteModeNatives<EditBoxWidget>::IsInWriteMode},

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "widgets/script/widget_natives.h"

namespace tsr {

template <class Box>
struct WriteModeNatives {
  static Box* BoxArg(const ScriptArgs* args) { return ItemCast<Box>(WidgetArg(args, 0)); }

  static void IsInWriteMode(ScriptArgs* args, Funct* funct) {
    const Box* box = BoxArg(args);
    SetBoolResult(funct->result, box != nullptr && box->IsInWriteMode());
  }
  static void ActivateWriteMode(ScriptArgs* args, Funct*) {
    if (Box* box = BoxArg(args)) box->ActivateWriteMode();
  }
  static void SetVirtualKeyboardTitle(ScriptArgs* args, Funct*) {
    if (Box* box = BoxArg(args)) box->SetVirtualKeyboardTitle(GetTextArgOrEmpty(args, 1));
  }
  static void SetVirtualKeyboardDesc(ScriptArgs* args, Funct*) {
    if (Box* box = BoxArg(args)) box->SetVirtualKeyboardDesc(GetTextArgOrEmpty(args, 1));
  }
};

}  // namespace tsr
