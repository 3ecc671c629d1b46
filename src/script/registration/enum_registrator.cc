/*
 * Adds an enumeration to the context, then fills it from a borrowed table of names and numbers.
 * All of it happens in Declare, since Link is inherited and just succeeds.
 */
#include "script/registration/enum_registrator.h"

#include "script/context/script_context.h"
#include "script/registration/registration_reports.h"
#include "script/types/variable.h"

namespace tsr {

EnumRegistrator::EnumRegistrator(const char* enum_name, const ScriptEnumValue* values,
                                 size_t value_count, ScriptRegistrator** list)
    : ScriptRegistrator(0, list),
      enum_name_(enum_name),
      values_(values),
      value_count_(value_count) {}

void EnumRegistrator::Declare(ScriptRegistratorArgs& args) {
  Class* enumeration = args.context->RegisterEnum(enum_name_);
  if (enumeration == nullptr) {
    // The name is taken in this context: nothing of the enumeration is declared.
    ReportMissingScriptDeclaration(enum_name_);
    return;
  }
  for (size_t i = 0; i < value_count_; ++i) {
    // The 0 adds no flags beyond VAR_ENUM_CONSTANT, which AddEnumValue sets itself; that call
    // takes no number, so the value is stored afterwards.
    Variable* constant = args.context->AddEnumValue(enumeration, values_[i].name, 0);
    if (constant != nullptr) constant->value.i = values_[i].value;
  }
}

}  // namespace tsr
