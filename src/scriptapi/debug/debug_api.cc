/*
 * Implements debugging helpers for scripts: stack dumps, raised errors, debug prints and reads of
 * key and mouse state. Errors go through Raise to the main script VM and input queries to the
 * input device manager; when either is absent, errors are dropped and queries give 0. DebugAPI
 * binds the natives by name, and some names share an entry that does nothing.
 */
#include "scriptapi/debug/debug_api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/process/arguments.h"
#include "script/context/script_context.h"
#include "script/interpreter/print_script_stack_trace.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "scriptapi/basic_types/basic_values.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// The MouseState values.
enum class MouseState : int32_t { kLeft = 0, kRight = 1, kMiddle = 2, kX = 3, kY = 4, kWheel = 5 };

constexpr size_t kModulePathLimit = 256;

// The editor prints its own stack with debug prints.
bool RunsInEditor() {
  const std::vector<std::string>& arguments = platform::GetArguments();
  if (arguments.empty()) return false;
  // Only the first 256 characters of the program path are searched, so a name beyond them is not
  // found.
  const std::string path = arguments[0].substr(0, kModulePathLimit);
  return path.find("Forgedesk") != std::string::npos;
}

void Raise(const char* function_name, const char* reason) {
  ScriptContext* vm = MainScriptVM.Get();
  if (vm != nullptr) vm->RaiseException(function_name, reason, 1);
}

}  // namespace

namespace DebugNatives {

void DumpStack(ScriptArgs* args, Funct* /*funct*/) {
  const Variable* param = args->GetParam(0);
  // An argument flagged VAR_NO_STORAGE sends the trace to the log; otherwise the text is written
  // back into argument 0.
  if (param != nullptr && (param->flags & VAR_NO_STORAGE) != 0) {
    PrintScriptStackTrace(NORMAL);
    return;
  }
  ScriptStackLine lines[kMaxScriptFrames];
  const uint32_t count = CollectScriptStackLines(lines);
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    text += lines[i].function;
    text += "() ";
    text += lines[i].file;
    text += " : ";
    text += std::to_string(lines[i].line);
  }
  args->SetString(0, text.c_str(), false);
}

void DumpInstances(ScriptArgs* /*args*/, Funct* /*funct*/) {
  LogPrintf(NORMAL, SCRIPT, "DumpInstances: not available in this configuration.");
}

void Error2(ScriptArgs* args, Funct* /*funct*/) {
  Raise(BasicValues::TextArg(args, 0), BasicValues::TextArg(args, 1));
}

void Error(ScriptArgs* args, Funct* /*funct*/) {
  // Error takes no function name from the script, so this fixed text fills that place.
  Raise("We have Error() Check stated Line!", BasicValues::TextArg(args, 0));
}

void DPrint(ScriptArgs* args, Funct* /*funct*/) {
  const char* text = BasicValues::TextArg(args, 0);
  // The text is passed as an argument to %s, so percent signs in it print as they are; null is not
  // valid there and becomes an empty string.
  LogPrintf(DEBUG, SCRIPT, "%s", text != nullptr ? text : "");
  if (!RunsInEditor()) PrintScriptStackTrace(DEBUG);
}

// Bound as BeginTimeMeasure, EndTimeMeasure, Break and CompileBreak, so that scripts calling these
// still find a method.
void NoEffect(ScriptArgs* /*args*/, Funct* /*funct*/) {}

void KeyState(ScriptArgs* args, Funct* funct) {
  const InputDeviceManager* input = GetInputDeviceManager();
  const auto key = static_cast<uint32_t>(GetIntArg(args, 0));
  // The mask keeps the low byte, so scripts see 0 to 255: a state of 0x180 would read as 128.
  SetIntResult(funct->result,
               input != nullptr ? static_cast<int32_t>(input->GetKeyState(key, 0) & 0xFF) : 0);
}

void GetMouseState(ScriptArgs* args, Funct* funct) {
  const InputDeviceManager* input = GetInputDeviceManager();
  int32_t state = 0;
  if (input != nullptr) {
    const auto which = static_cast<MouseState>(GetIntArg(args, 0));
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
    switch (which) {
      case MouseState::kLeft:
      case MouseState::kRight:
      case MouseState::kMiddle:
        // The MouseState values 0 to 2 serve directly as button indices, so renumbering them would
        // change which button is read.
        state = input->GetMouseButtonState(static_cast<uint32_t>(which));
        break;
      case MouseState::kX:
      case MouseState::kY:
      case MouseState::kWheel:
        // One call fills all three values, of which the next line picks the one asked for.
        input->GetMousePosition(x, y, wheel);
        state = which == MouseState::kX ? x : which == MouseState::kY ? y : wheel;
        break;
      // A number outside the enumeration, such as 6, ends here and leaves the state 0.
      default:
        break;
    }
  }
  SetIntResult(funct->result, state);
}

void ClearKey(ScriptArgs* args, Funct* /*funct*/) {
  if (InputDeviceManager* input = GetInputDeviceManager()) {
    input->ClearKey(static_cast<uint32_t>(GetIntArg(args, 0)));
  }
}

}  // namespace DebugNatives

namespace API {

DebugAPI::DebugAPI(ScriptRegistrator** list) : APIRegistrator("Debug", list) {}

void DebugAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  using namespace DebugNatives;
  static constexpr Native kNatives[] = {
      {"DumpStack", DumpStack},
      {"DumpInstances", DumpInstances},
      {"Error2", Error2},
      {"Error", Error},
      {"BeginTimeMeasure", NoEffect},
      {"EndTimeMeasure", NoEffect},
      {"DPrint", DPrint},
      {"Break", NoEffect},
      {"CompileBreak", NoEffect},
      {"KeyState", KeyState},
      {"GetMouseState", GetMouseState},
      {"ClearKey", ClearKey},
  };
  for (const Native& native : kNatives) {
    // The cast to void* drops the function type; the ScriptNative field of the table is what holds
    // the entries to one signature.
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

DebugAPI DebugRegistrator;

}  // namespace API

}  // namespace tsr
