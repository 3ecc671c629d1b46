/*
 * Turns script integers into text or a sign. The text natives read their arguments by index,
 * format into a stack buffer and pass it to WriteTextResult. The registrator object names the
 * script type "int"; its BindNatives registers the natives and attaches the block sizes of the two
 * that return text.
 */
#include "scriptapi/basic_types/int_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "scriptapi/basic_types/basic_values.h"

namespace tsr {

namespace IntNatives {

// Only the low byte counts, so 321 gives "A" (321 & 0xFF = 65); a low byte of 0 gives an empty
// string.
void AsciiToString(ScriptArgs* args, Funct* funct) {
  char text[kAsciiToStringBlock];
  std::snprintf(text, sizeof(text), "%c", static_cast<unsigned char>(GetIntArg(args, 0) & 0xFF));
  BasicValues::WriteTextResult(funct, text);
}

void ToString(ScriptArgs* args, Funct* funct) {
  const int32_t value = GetIntArg(args, 0);
  // The cap keeps one byte of the buffer for the terminator.
  const int32_t width = std::min(GetIntArg(args, 1), static_cast<int32_t>(kToStringBlock - 1));
  char text[kToStringBlock];
  if (width <= 0 || value < 0) {
    std::snprintf(text, sizeof(text), "%d", value);
  } else {
    // The digit count comes from the logarithm, as scripts have always seen it.
    const int32_t digits =
        value == 0 ? 1 : static_cast<int32_t>(std::log10(static_cast<double>(value)) + 1.0);
    // For 42 and width 5 the digit count is 2, so 3 zeros go first and the text is "00042". memset
    // writes no terminator; the snprintf behind the zeros does.
    const int32_t zeros = width > digits ? width - digits : 0;
    std::memset(text, '0', static_cast<size_t>(zeros));
    std::snprintf(text + zeros, sizeof(text) - static_cast<size_t>(zeros), "%d", value);
  }
  BasicValues::WriteTextResult(funct, text);
}

void Sign(ScriptArgs* args, Funct* funct) {
  const int32_t value = GetIntArg(args, 0);
  SetIntResult(funct->result, (value > 0) - (value < 0));
}

}  // namespace IntNatives

namespace API {

IntAPI::IntAPI() : APIRegistrator("int") {}

void IntAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "AsciiToString",
                                reinterpret_cast<void*>(&IntNatives::AsciiToString), 0, true);
  context->RegisterNativeMethod(type, "ToString", reinterpret_cast<void*>(&IntNatives::ToString), 0,
                                true);
  context->RegisterNativeMethod(type, "Sign", reinterpret_cast<void*>(&IntNatives::Sign), 0, true);
  context->AttachMethodData(type, "AsciiToString", IntNatives::kAsciiToStringBlock);
  context->AttachMethodData(type, "ToString", IntNatives::kToStringBlock);
}

IntAPI IntAPIRegistrator;

}  // namespace API

}  // namespace tsr
