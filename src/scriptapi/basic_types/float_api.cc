#include "scriptapi/basic_types/float_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "scriptapi/basic_types/basic_values.h"

namespace tsr {

namespace FloatNatives {

namespace {

constexpr int32_t kMaxWidth = 99;

}  // namespace

void MakeToStringFormat(int32_t width, int32_t decimals, char* format, size_t capacity) {
  // A negative width is a left-justified field (the '-' of its text becomes a flag). Only the
  // block's 31 characters survive, so a field wider than 99 shows nothing more: capping it keeps
  // a huge negative width from making printf pad some two billion characters.
  const int32_t w = std::clamp(width, -kMaxWidth, kMaxWidth);
  const int32_t p = std::min(decimals, kMaxWidth);
  if (p >= 0) {
    std::snprintf(format, capacity, "%%0%d.0%df", w, p);
  } else if (w >= 0) {
    std::snprintf(format, capacity, "%%0%df", w);
  } else {
    std::snprintf(format, capacity, "%%g");
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

void ToString(ScriptArgs* args, Funct* funct) {
  char format[32];
  MakeToStringFormat(GetIntArg(args, 1), GetIntArg(args, 2), format, sizeof(format));
  // snprintf cuts the text at the block instead of writing past it.
  char text[kToStringBlock];
  if (std::snprintf(text, sizeof(text), format, static_cast<double>(GetFloatArg(args, 0))) < 0) {
    text[0] = '\0';
  }
  BasicValues::WriteTextResult(funct, text);
}

#pragma GCC diagnostic pop

void AlmostEqual(ScriptArgs* args, Funct* funct) {
  const float a = GetFloatArg(args, 0);
  const float b = GetFloatArg(args, 1);
  const float epsilon = GetFloatArg(args, 2);
  SetIntResult(funct->result, epsilon >= std::fabs(a - b));
}

void Sign(ScriptArgs* args, Funct* funct) {
  const float value = GetFloatArg(args, 0);
  int32_t sign = -1;
  if (value > 0.0f) {
    sign = 1;
  } else if (value == 0.0f) {
    sign = 0;
  }
  SetIntResult(funct->result, sign);
}

}  // namespace FloatNatives

namespace API {

FloatAPI::FloatAPI() : APIRegistrator("float") {}

void FloatAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "ToString", reinterpret_cast<void*>(&FloatNatives::ToString),
                                0, true);
  context->RegisterNativeMethod(type, "AlmostEqual",
                                reinterpret_cast<void*>(&FloatNatives::AlmostEqual), 0, true);
  context->RegisterNativeMethod(type, "Sign", reinterpret_cast<void*>(&FloatNatives::Sign), 0,
                                true);
  context->AttachMethodData(type, "ToString", FloatNatives::kToStringBlock);
}

FloatAPI FloatAPIRegistrator;

}  // namespace API

}  // namespace tsr
