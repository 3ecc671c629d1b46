#include "script/registration/class_registrator.h"

#include "script/context/script_context.h"
#include "script/registration/registration_reports.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"

namespace tsr {

namespace {

// The context's own root class of the kind, else the main VM's.
Class* RootClassIn(ScriptContext* context, ClassRoot root) {
  if (root == ClassRoot::kManaged) {
    Class* managed = context->root->managedRootClass;
    return managed != nullptr ? managed : GetManagedRootClass();
  }
  Class* plain = context->root->rootClass;
  return plain != nullptr ? plain : GetRootClass();
}

}  // namespace

ClassRegistrator::ClassRegistrator(const char* class_name, ClassRoot root,
                                   std::span<const ClassNative> natives,
                                   const ClassPlacement& placement)
    : ScriptRegistrator(placement.base != nullptr ? 2 : 1, placement.list),
      class_name_(class_name),
      root_(root),
      natives_(natives),
      placement_(placement) {}

Class* ClassRegistrator::BaseIn(ScriptContext* context) const {
  if (placement_.base == nullptr) return RootClassIn(context, root_);
  // Declared in this context: the base registrator is walked first and clears its class when
  // the context refuses it.
  Class* base = placement_.base->declared_class();
  if (base == nullptr && placement_.root_without_base) return RootClassIn(context, root_);
  return base;
}

void ClassRegistrator::Declare(ScriptRegistratorArgs& args) {
  Class* base = BaseIn(args.context);
  Class* type = base != nullptr ? CreateClass(args.context, base) : nullptr;
  // A context that already has the name refuses the class: it would be owned by nobody, and
  // natives bound to it would never run.
  if (type != nullptr && !args.context->RegisterClass(type)) {
    delete type;
    type = nullptr;
  }
  declared_ = type;
  declared_in_ = args.context->serialNumber;
  if (type != nullptr) BindClassNatives(args.context, type, natives_);
}

bool ClassRegistrator::Link(ScriptRegistratorArgs& args) {
  if ((args.flags & kScriptRegistratorBind) == 0) return true;
  if (declared_in_ != args.context->serialNumber) declared_ = nullptr;
  linked_ = declared_;
  if (placement_.link == ClassLinkForm::kVerify && linked_ != nullptr &&
      (linked_->typeFlags & TYPE_NATIVE) != 0) {
    ReportMissingScriptClass(args.parser, class_name_);
    return false;
  }
  return true;
}

void ClassRegistrator::ForgetClass(const Class* type) {
  if (linked_ == type) linked_ = nullptr;
  if (declared_ == type) declared_ = nullptr;
}

}  // namespace tsr
