#include "world_api/debug/dbgui_api.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/basic_types/basic_values.h"
#include "system/strings/text.h"
#include "widgets/dbgui/dbgui.h"

namespace tsr {
namespace {

// The cell of an out argument that may take one value of the kind: its variable has storage,
// is of that kind and no static array, and the cell is no null marker. Null otherwise.
void* OutCell(const ScriptArgs* args, uint32_t index, uint32_t kind) {
  const Variable* param = args->GetParam(index);
  void* cell = args->values[index];
  if (param == nullptr || (param->flags & VAR_NO_STORAGE) != 0) return nullptr;
  if (TypeWordKind(param->typeWord) != kind || param->IsStaticArray() || IsNullArg(cell)) {
    return nullptr;
  }
  return cell;
}

int32_t ReadInt(const void* cell) {
  int32_t value;
  std::memcpy(&value, cell, sizeof(value));
  return value;
}

void WriteInt(void* cell, int32_t value) {
  std::memcpy(cell, &value, sizeof(value));
}

float ReadFloat(const void* cell) {
  float value;
  std::memcpy(&value, cell, sizeof(value));
  return value;
}

void WriteFloat(void* cell, float value) {
  std::memcpy(cell, &value, sizeof(value));
}

uint32_t LowBits(const void* cell) {
  uint64_t bits;
  std::memcpy(&bits, cell, sizeof(bits));
  return static_cast<uint32_t>(bits);
}

}  // namespace

namespace DbgUINatives {

void Text(ScriptArgs* args, Funct* /*funct*/) {
  const char* text = BasicValues::TextArg(args, 0);
  DbgUI::Text(-1, "%s", text != nullptr ? text : "");
}

void Check(ScriptArgs* args, Funct* /*funct*/) {
  void* cell = OutCell(args, 1, KIND_INT);
  if (cell == nullptr) return;
  // A script bool is one byte wide: the bytes above it say nothing.
  const bool truth = Variable::IsBool(args->GetParam(1)) ? *static_cast<const uint8_t*>(cell) != 0
                                                         : ReadInt(cell) != 0;
  WriteInt(cell, truth ? 1 : 0);
}

void KeepInt(ScriptArgs* args, Funct* /*funct*/) {
  if (void* cell = OutCell(args, 1, KIND_INT)) WriteInt(cell, ReadInt(cell));
}

void KeepFloat(ScriptArgs* args, Funct* /*funct*/) {
  if (void* cell = OutCell(args, 1, KIND_FLOAT)) WriteFloat(cell, ReadFloat(cell));
}

void Button(ScriptArgs* /*args*/, Funct* funct) {
  SetBoolResult(funct->result, false);
}

void InputText(ScriptArgs* args, Funct* /*funct*/) {
  const char* text = BasicValues::TextArg(args, 1);
  if (text == nullptr || OutCell(args, 1, KIND_STRING) == nullptr) return;
  // The cell's own text goes when the cell takes the new one: copy it out first.
  const std::string copy = text;
  args->SetString(1, copy.c_str(), true);
}

void InputInt(ScriptArgs* args, Funct* /*funct*/) {
  void* cell = OutCell(args, 1, KIND_INT);
  if (cell == nullptr) return;
  char text[32];
  std::snprintf(text, sizeof(text), "%d", ReadInt(cell));
  WriteInt(cell, TextToInt32(text, 0));
}

void InputFloat(ScriptArgs* args, Funct* /*funct*/) {
  void* cell = OutCell(args, 1, KIND_FLOAT);
  if (cell == nullptr) return;
  // The largest float prints with 39 digits before the point.
  char text[64];
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(ReadFloat(cell)));
  WriteFloat(cell, static_cast<float>(TextToDouble(text, 0.0)));
}

void PushID(ScriptArgs* args, Funct* /*funct*/) {
  const Variable* param = args->GetParam(0);
  const void* cell = args->values[0];
  if (param == nullptr || cell == nullptr) return;
  if (param->IsStaticArray()) {
    // Static arrays and vectors are told apart by where their storage lies.
    DbgUI::PushIdInt(LowBits(cell));
    return;
  }
  switch (TypeWordKind(param->typeWord)) {
    case KIND_INT:
    case KIND_FLOAT:
      DbgUI::PushIdInt(static_cast<uint32_t>(ReadInt(cell)));
      return;
    case KIND_STRING:
      DbgUI::PushIdString(BasicValues::TextArg(args, 0));
      return;
    case KIND_CLASS:
      // The instance pointer, or the weak tracker for a weak reference.
      DbgUI::PushIdInt(LowBits(cell));
      return;
    default:
      return;
  }
}

void PopID(ScriptArgs* /*args*/, Funct* /*funct*/) {
  DbgUI::PopId();
}

void NoEffect(ScriptArgs* /*args*/, Funct* /*funct*/) {}

}  // namespace DbgUINatives

namespace API {

void LinkDbgUIMethods(APIRegistrator* /*registrator*/, ScriptContext* context, const char* /*name*/,
                      Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  using namespace DbgUINatives;
  static constexpr Native kNatives[] = {
      {"DoUnitTest", NoEffect},
      {"Text", Text},
      {"SameLine", NoEffect},
      {"SameSpot", NoEffect},
      {"PlotLive", NoEffect},
      {"PlotLiveClamped", NoEffect},
      {"Check", Check},
      {"Combo", KeepInt},
      {"List", KeepInt},
      {"SliderFloat", KeepFloat},
      {"Spacer", NoEffect},
      {"Panel", NoEffect},
      {"Button", Button},
      {"InputText", InputText},
      {"InputInt", InputInt},
      {"InputFloat", InputFloat},
      {"BeginCleanupScope", NoEffect},
      {"EndCleanupScope", NoEffect},
      {"Begin", NoEffect},
      {"End", NoEffect},
      {"PushID", PushID},
      {"PopID", PopID},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

DbgUIAPI::DbgUIAPI(ScriptRegistrator** list) : APIRegistrator("DbgUI", list) {}

void DbgUIAPI::BindNatives(ScriptContext* context, Class* type) {
  LinkDbgUIMethods(this, context, "DbgUI", type);
}

DbgUIAPI DbgUIAPIRegistrator;

}  // namespace API

}  // namespace tsr
