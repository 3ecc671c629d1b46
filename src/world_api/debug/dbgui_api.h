#pragma once
// The script class "DbgUI": the immediate-mode debug panel. In this configuration only its
// texts and id stack do something; the widgets accept their arguments, write their out
// arguments back as a panel left untouched would, and answer neutral values. All natives are
// static, of the ScriptArgs form.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace DbgUINatives {

// (string text): the text into the current panel window.
void Text(ScriptArgs* args, Funct* funct);
// (label, out bool): the out argument becomes 0 or 1, its truth value.
void Check(ScriptArgs* args, Funct* funct);
// (label, out int, ...) and (label, out float, ...): the out argument is written back as it is.
void KeepInt(ScriptArgs* args, Funct* funct);
void KeepFloat(ScriptArgs* args, Funct* funct);
// (label, number) -> bool: false.
void Button(ScriptArgs* args, Funct* funct);
// (label, out string, ...): the out argument takes a copy of its own text.
void InputText(ScriptArgs* args, Funct* funct);
// (label, out int, ...): the value printed with "%d" and read back.
void InputInt(ScriptArgs* args, Funct* funct);
// (label, out float, ...): the value printed with "%f" and read back (six decimals).
void InputFloat(ScriptArgs* args, Funct* funct);
// (any value): pushes an id made from the value (see DbgUI::PushIdInt, PushIdString).
void PushID(ScriptArgs* args, Funct* funct);
void PopID(ScriptArgs* args, Funct* funct);
void NoEffect(ScriptArgs* args, Funct* funct);

}  // namespace DbgUINatives

namespace API {

// Binds the DbgUI natives to the class, in their order.
void LinkDbgUIMethods(APIRegistrator* registrator, ScriptContext* context, const char* name,
                      Class* type);

class DbgUIAPI final : public APIRegistrator {
 public:
  explicit DbgUIAPI(ScriptRegistrator** list = nullptr);

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern DbgUIAPI DbgUIAPIRegistrator;

}  // namespace API

}  // namespace tsr
