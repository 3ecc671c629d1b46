#include "script/registration/class_registrator.h"

#include "script/context/script_context.h"
#include "script/registration/registration_reports.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"

namespace tsr {

ClassRegistrator::ClassRegistrator(const char* class_name, Class** declared, Class** linked,
                                   ClassLinkForm form, uint32_t priority, ScriptRegistrator** list)
    : ScriptRegistrator(priority, list),
      class_name_(class_name),
      declared_(declared),
      linked_(linked),
      form_(form) {}

void ClassRegistrator::Declare(ScriptRegistratorArgs& args) {
  Class* type = CreateClass(args.context);
  // A context that already has the name refuses the class: it would be owned by nobody, and
  // natives bound to it would never run.
  if (type != nullptr && !args.context->RegisterClass(type)) {
    delete type;
    type = nullptr;
  }
  *declared_ = type;
  declared_in_ = args.context->serialNumber;
  if (type != nullptr) BindNatives(args.context, type);
}

bool ClassRegistrator::Link(ScriptRegistratorArgs& args) {
  if ((args.flags & kScriptRegistratorBind) == 0) return true;
  if (declared_in_ != args.context->serialNumber) *declared_ = nullptr;
  *linked_ = *declared_;
  if (form_ == ClassLinkForm::kVerify && *linked_ != nullptr &&
      ((*linked_)->typeFlags & TYPE_NATIVE) != 0) {
    ReportMissingScriptClass(args.parser, class_name_);
    return false;
  }
  return true;
}

void ClassRegistrator::BindNatives(ScriptContext* /*context*/, Class* /*type*/) {}

DerivedClassRegistrator::DerivedClassRegistrator(const char* class_name, Class** declared,
                                                 Class** linked, ClassLinkForm form,
                                                 Class* const* base_declared,
                                                 ScriptRegistrator** list)
    : ClassRegistrator(class_name, declared, linked, form, 2, list),
      base_declared_(base_declared) {}

}  // namespace tsr
