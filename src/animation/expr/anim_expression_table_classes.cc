/*
 * Declares the editable variables of event tables, expression tables, and their functions and
 * arguments. Each RegisterVariables builds rows that tie a variable's name and editor control to a
 * static index member, then passes them to RegisterVariableRows with the registry and the parent
 * class. The four function kinds share RegisterKind, which adds only their Expression variable.
 * Those indices start as kNotFound, and GetExpression in the header reads through the kind's
 * expression_index.
 */
#include "animation/expr/anim_expression_table_classes.h"

#include "animation/definitions/definition_rows.h"

namespace tsr {

using anim_rows::Default;
using anim_rows::Objects;
using anim_rows::Row;

namespace {

// The empty last entry closes the list. The default "float" given to the Type variable below has
// to be one of these texts.
const ParmEnum kArgumentTypes[] = {{"float"}, {"bool"}, {"int"}, {"string"}, {}};

// A template because each kind has its own static expression_index. The descriptor must really be
// an AnimSrcExpressionFunctionClass, since the static_cast below does not check it; the callers
// pass *this.
template <class Kind>
void RegisterKind(BaseClass& descriptor, ClassRegistry* registry, const BaseClass* parent,
                  const char* range_text, ObjectClassFinder find_class) {
  VariableRow expression =
      Row(VariableType::kString, "Expression", "editboxWithButton", &Kind::expression_index);
  // Carries the kind's result type, as in "AnimExpr=int".
  expression.range_text = range_text;
  const VariableRow kRows[] = {expression};
  // The explicit base type makes all four kinds use one instantiation of RegisterVariableRows.
  RegisterVariableRows<AnimSrcExpressionFunctionClass>(
      static_cast<AnimSrcExpressionFunctionClass&>(descriptor), registry, parent, kRows,
      find_class);
}

}  // namespace

void IAnimEventTableClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kStringArray, "EventNames", "editbox", &event_names_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcExpressionTableClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  // Names the abstract base class, so one table can mix functions of the bool, int, float and
  // string kinds.
  const VariableRow kRows[] = {
      Objects("Expressions", "AnimSrcExpressionFunction", &expressions_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcExpressionArgumentClass::RegisterVariables(ClassRegistry* registry,
                                                       const BaseClass* parent) {
  VariableRow type = Default(VariableType::kString, "Type", "combobox", "float", &type_index);
  type.text_options = kArgumentTypes;
  const VariableRow kRows[] = {type};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcExpressionFunctionClass::RegisterVariables(ClassRegistry* registry,
                                                       const BaseClass* parent) {
  // The limit of four arguments is stated only in this text. Arguments and Description are
  // declared here, once for all kinds, which is why RegisterKind does not list them.
  VariableRow arguments = Objects("Arguments", "AnimSrcExpressionArgument", &arguments_index);
  arguments.range_text = "MaxSize=4";
  const VariableRow kRows[] = {
      arguments,
      Row(VariableType::kString, "Description", "editbox", &description_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// The result type is stated twice, in this text and in the class's GetResultType(), which returns
// 17 for bool. Change both together.
void AnimSrcExpressionFunctionBoolClass::RegisterVariables(ClassRegistry* registry,
                                                           const BaseClass* parent) {
  RegisterKind<AnimSrcExpressionFunctionBoolClass>(*this, registry, parent, "AnimExpr=bool",
                                                   &FindObjectClass);
}
// Pairs with a GetResultType() of 18.
void AnimSrcExpressionFunctionIntClass::RegisterVariables(ClassRegistry* registry,
                                                          const BaseClass* parent) {
  RegisterKind<AnimSrcExpressionFunctionIntClass>(*this, registry, parent, "AnimExpr=int",
                                                  &FindObjectClass);
}
// Pairs with 19, the value the abstract base class returns as well.
void AnimSrcExpressionFunctionFloatClass::RegisterVariables(ClassRegistry* registry,
                                                            const BaseClass* parent) {
  RegisterKind<AnimSrcExpressionFunctionFloatClass>(*this, registry, parent, "AnimExpr=float",
                                                    &FindObjectClass);
}
// Pairs with 20. The result type is a string, although every kind also stores its expression text
// as one.
void AnimSrcExpressionFunctionStringClass::RegisterVariables(ClassRegistry* registry,
                                                             const BaseClass* parent) {
  RegisterKind<AnimSrcExpressionFunctionStringClass>(*this, registry, parent, "AnimExpr=string",
                                                     &FindObjectClass);
}

}  // namespace tsr
