/*
 * Turns the function definitions of an expression table into callable functions of a compiled
 * graph. CompileAnimExpressionTable checks the class and size of the table and passes its entries
 * in order to CompileFunction, which builds a signature, compiles the body with the arguments as
 * locals and appends the result to the graph's control template. Each body is compiled against
 * that same template, so the entries already appended decide which calls resolve. An entry that
 * fails is not appended, and the loop goes on to report the errors of the rest.
 */
#include "animation/compile/anim_expression_table_compile.h"

#include <vector>

#include "animation/compile/anim_compile_context.h"
#include "animation/expr/anim_expression_table_classes.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "reflection/variables/typed_variable.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Returns a copy that holds its own references, so the items stay alive while they are compiled; a
// missing array gives an empty list.
std::vector<RefPtr<SharedItem>> ItemsOf(const BaseContainer& container, uint32_t index) {
  const GenericArray<RefPtr<SharedItem>>* items =
      container.GetArray<VariableType::kObjectArray>(index);
  if (items == nullptr) return {};
  return std::vector<RefPtr<SharedItem>>(items->begin(), items->end());
}

// A pooled copy: signatures outlive the definitions they were read from.
const char* Pooled(const char* text) {
  return AnimNameText(AnimSystem::NameId(text));
}

// The position in kNames is added to kAnimExprBool, so the names must stand in the order of the
// type constants: "float" at position 2 gives kAnimExprBool + 2. Case is ignored.
uint8_t ArgumentType(const char* text) {
  static constexpr const char* kNames[] = {"bool", "int", "float", "string"};
  for (uint8_t i = 0; i < 4; ++i) {
    if (StrICmp(text, kNames[i]) == 0) return static_cast<uint8_t>(kAnimExprBool + i);
  }
  return kAnimExprNone;
}

bool CompileFunction(const AnimSrcExpressionFunction& definition, AnimCompileContext& context) {
  const char* name = Pooled(ResourceName::GetPath(definition.GetName()).c_str());
  context.SetCurrentNodeName(name);
  const auto* kind = ItemCast<AnimSrcExpressionFunctionClass>(definition.GetClass());
  if (kind == nullptr || kind->IsAbstract()) {
    context.ErrorF("Function %s has no result type", name);
    return false;
  }
  AnimExprFunction function;
  function.signature.name = name;
  function.signature.resultType = kind->GetResultType();
  std::vector<AnimExprLocal> arguments;
  for (const RefPtr<SharedItem>& item :
       ItemsOf(definition, AnimSrcExpressionFunctionClass::arguments_index)) {
    const auto* argument = ItemCast<BaseContainer>(item.Get());
    // A skipped entry takes no argument position: in a list of x, null, y the argument y gets
    // position 1.
    if (argument == nullptr || !HasClassOf<AnimSrcExpressionArgumentClass>(*argument)) continue;
    // Tested before the signature arrays are written at arguments.size(), so the highest index
    // used is kAnimExprMaxArguments - 1.
    if (arguments.size() == kAnimExprMaxArguments) {
      context.ErrorF("Function %s has more than %u arguments", name, kAnimExprMaxArguments);
      return false;
    }
    const char* type_text = argument->GetString(AnimSrcExpressionArgumentClass::type_index);
    AnimExprLocal local;
    local.name = ResourceName::GetPath(argument->GetName()).c_str();
    local.type = ArgumentType(type_text);
    if (local.type == kAnimExprNone) {
      context.ErrorF("Argument %s of %s has the unknown type %s", local.name.c_str(), name,
                     type_text);
      return false;
    }
    function.signature.argumentTypes[arguments.size()] = local.type;
    // The signature stores a bare pointer, and `local` does not outlive this call, so the text
    // must come from the name pool.
    function.signature.argumentNames[arguments.size()] = Pooled(local.name.c_str());
    arguments.push_back(std::move(local));
  }
  function.signature.argumentCount = static_cast<uint32_t>(arguments.size());

  // Not through the graph's cache: its key does not hold the arguments, and the same text
  // reads locals here but variables elsewhere.
  AnimCompiledGraph& graph = *context.graph;
  AnimExprCompileOptions options;
  options.controlTemplate = &graph.controlTemplate;
  options.store = &graph.exprStore;
  // Taken only after the loop, as push_back can move the elements; the vector must then stay
  // unchanged until the compile returns.
  options.arguments = arguments.data();
  options.argumentCount = function.signature.argumentCount;
  function.expr.InitTyped(function.signature.resultType);
  ++context.exprCompiles;
  const AnimExprCompileResult result =
      CompileAnimExprText(definition.GetExpression(), options, function.expr);
  if (result.warnings.data() && result.warnings.data()[0]) {
    context.AddWarning(result.warnings.data());
  }
  if (result.error != kExprOk) {
    context.ErrorF("Expr '%s' - %s", name, result.FormatError().data());
    return false;
  }
  // Only now callable: the functions after it may call it, it and those before may not.
  graph.controlTemplate.functions.push_back(function);
  return true;
}

}  // namespace

bool CompileAnimExpressionTable(const BaseContainer& table, AnimCompileContext& context) {
  if (context.graph == nullptr) return false;
  if (!HasClassOf<AnimSrcExpressionTableClass>(table)) {
    context.ErrorF("The expression table is not of class AnimSrcExpressionTable");
    return false;
  }
  const std::vector<RefPtr<SharedItem>> functions =
      ItemsOf(table, AnimSrcExpressionTableClass::expressions_index);
  if (functions.size() > kAnimMaxTableFunctions) {
    context.ErrorF("Too many functions (%zu, at most %u)", functions.size(),
                   kAnimMaxTableFunctions);
    return false;
  }
  bool ok = true;
  for (const RefPtr<SharedItem>& item : functions) {
    const auto* function = ItemCast<AnimSrcExpressionFunction>(item.Get());
    if (function == nullptr) {
      context.ErrorF("The expression table holds an object that is no function");
      ok = false;
      continue;
    }
    // Unlike &&, this operator evaluates its right side even when `ok` is already false, so the
    // later functions are still compiled.
    ok &= CompileFunction(*function, context);
  }
  return ok;
}

}  // namespace tsr
