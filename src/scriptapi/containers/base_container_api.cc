/*
 * Lets script code read and change a reflected configuration container through natives that
 * receive it as a raw handle. Apart from SafeCastType, a native turns argument 0 into a checked
 * container, looks up the class or the variable it needs, and falls back to a neutral outcome when
 * a step fails. Whole values travel by one of two routes, chosen from the declared type and the
 * script variable's type: as text, or through the typed conversion of BaseSourceScriptBinder. The
 * natives keep no state between calls; it lives in the container. A table ties script names to
 * functions, and a global registrator binds it when BindNatives is called.
 */
#include "scriptapi/containers/base_container_api.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"
#include "script/binder/base_source_script_binder.h"
#include "script/containers/element_array.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "scriptapi/containers/base_container_list.h"
#include "system/io/file_system.h"
#include "system/log/log.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"
#include "visual/materials/material_source.h"

namespace tsr {
namespace API {
namespace ContainersAPI {
namespace {

constexpr uint32_t kArrayBit = static_cast<uint32_t>(VariableType::kArray);

uint32_t TypeCode(const VariableDecl& decl) {
  return static_cast<uint32_t>(decl.type);
}
// Dropping the array bit lets an array and a single value of the same element type share one test:
// kArray | kInteger and plain kInteger both give the code of kInteger.
uint32_t ElementCode(const VariableDecl& decl) {
  return TypeCode(decl) & ~kArrayBit;
}
bool IsCode(uint32_t code, VariableType type) {
  return code == static_cast<uint32_t>(type);
}

// A texture value as "{GUID}path" names separated by blanks, then its word; nothing when the
// material sets no value.
void AppendTextureText(DynStringBase& text, const MaterialTexture* value) {
  if (value == nullptr) return;
  for (const ResourceName& name : value->textures) {
    // The blank goes in front of a name once the text holds something, so the first name gets
    // none. Two textures with word 3 give "{GUID}a {GUID}b 3".
    if (text.Length() != 0) text.AppendChar(' ');
    AppendResourceNameText(text, name);
  }
  // The word brings its own blank even when no texture came before it, so an empty texture list
  // with word 0 yields " 0".
  text.AppendFormat(16, " %d", value->word);
}

// A container and one of its variables named by a text argument.
struct NamedVariable {
  BaseContainer* container = nullptr;
  // Set last by FindNamedVariable, so a non-null decl also proves that container is non-null and
  // index is valid. The natives rely on testing this one field.
  const VariableDecl* decl = nullptr;
  uint32_t index = BaseClass::kNotFound;
};

// Resolves the container, its class and then the variable name, and stops at the first step that
// fails. With an unknown name the result still carries the container, but decl stays null and
// index stays kNotFound.
NamedVariable FindNamedVariable(const ScriptArgs* args, uint32_t name_arg) {
  NamedVariable found;
  found.container = GetContainerArg(args, 0);
  if (found.container == nullptr || found.container->GetClass() == nullptr) return found;
  const BaseClass* type = found.container->GetClass();
  const uint32_t index = type->FindVariable(GetTextArg(args, name_arg));
  if (index == BaseClass::kNotFound) return found;
  found.index = index;
  found.decl = &type->GetVariable(index);
  return found;
}

// The declaration of an index argument; null for an index outside the class's variables.
const VariableDecl* FindIndexedVariable(BaseContainer* container, int32_t index) {
  if (container == nullptr || container->GetClass() == nullptr) return nullptr;
  const BaseClass* type = container->GetClass();
  // The sign is tested before the cast to unsigned. Valid indices run from 0 to the count minus
  // one, so a class without variables accepts none.
  if (index < 0 || static_cast<uint32_t>(index) >= type->GetVariableCount()) return nullptr;
  return &type->GetVariable(static_cast<uint32_t>(index));
}

// The declaration code a script typename stands for; 0 for types without one.
uint32_t DeclarationCodeOf(const VarType* type) {
  const ScriptContext* vm = CurrentScriptVM;
  if (vm == nullptr || type == nullptr) return 0;
  // Types are compared by address with the type objects of the current script context, so a type
  // that is not one of these five falls through to 0.
  if (type == vm->boolType) return static_cast<uint32_t>(VariableType::kBoolean);
  if (type == vm->intType) return static_cast<uint32_t>(VariableType::kInteger);
  if (type == vm->floatType) return static_cast<uint32_t>(VariableType::kScalar);
  if (type == vm->stringType) return static_cast<uint32_t>(VariableType::kString);
  if (type == vm->vectorType) return static_cast<uint32_t>(VariableType::kVector3);
  return 0;
}

// Only a live container is handed out; anything else the object slot holds reads as null.
BaseContainer* AsContainer(const SharedItem* item) {
  // The class check has to precede the cast, because static_cast checks nothing at run time. The
  // const is dropped since the natives hand out non-const containers.
  if (item == nullptr || !item->IsA(BaseContainer::kClassHash)) return nullptr;
  return static_cast<BaseContainer*>(const_cast<SharedItem*>(item));
}

}  // namespace

// The class hash given to the check is what justifies the static_cast: without it an object of
// another class would be read as a container.
BaseContainer* GetContainerArg(const ScriptArgs* args, uint32_t index) {
  return static_cast<BaseContainer*>(GetResourceObjectArg(args, index, BaseContainer::kClassHash));
}

// Argument 0 supplies the wanted class through its declared type and its value is not read;
// argument 1 receives the container or null; argument 2 is the object to cast. The native result
// is true in both cases, so the outcome of the cast shows in argument 1.
void SafeCastType(ScriptArgs* args, Funct* funct) {
  const Variable* target = args->GetParam(0);
  const VarType* type = target != nullptr ? target->GetType() : nullptr;
  // The reflected class a script type stands for is kept in the word after its base type.
  const uint64_t class_key = type != nullptr ? type->reserved : 0;
  BaseContainer* source = GetContainerArg(args, 2);
  // A script type that stands for no reflected class has key 0. It matches nothing, so the cast
  // gives null instead of letting the source through unchecked.
  if (source != nullptr && (class_key == 0 || !source->IsA(class_key))) source = nullptr;
  void* out = args->values[1];
  // The raw address is stored and no reference is taken, so the script variable does not keep the
  // container alive.
  if (!IsNullArg(out)) *static_cast<BaseContainer**>(out) = source;
  SetBoolResult(funct->result, true);
}

void GetClassName(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  // A container can exist without a class, so both pointers are tested before the class name is
  // read.
  const BaseClass* type = container != nullptr ? container->GetClass() : nullptr;
  SetStringResult(funct->result, type != nullptr ? type->GetName() : "");
}

void GetName(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  SetStringResult(funct->result,
                  container != nullptr ? ResourceName::GetPath(container->GetName()).c_str() : "");
}

void SetName(ScriptArgs* args, Funct* /*funct*/) {
  BaseContainer* container = GetContainerArg(args, 0);
  if (container == nullptr) return;
  const char* text = GetTextArg(args, 1);
  ResourceName name;
  // A null text argument is replaced by an empty string before the name is built, so the container
  // is renamed in that case too.
  ResourceNameFromId(name, 0, DynStringBase(text != nullptr ? text : ""));
  container->SetResourceName(name);
}

void GetAncestor(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  SetNativeHandleResult(funct->result, container != nullptr ? container->GetAncestor() : nullptr);
}

// The new ancestor is given as a resource name, not as a handle. The present ancestor stays in
// place when the name is unset, when no container is obtained for it or when the link would close
// a loop. No result is written, so script has to call GetAncestor to learn the outcome.
void SetAncestor(ScriptArgs* args, Funct* /*funct*/) {
  BaseContainer* container = GetContainerArg(args, 0);
  if (container == nullptr) return;
  ResourceName name;
  ResolveResourceNameArg(name, args->values[1], args->GetParam(1), false);
  if (!IsResourceNameSet(name)) return;
  // The RefPtr holds the ancestor for the length of the call, through the walk below and the final
  // link.
  RefPtr<BaseContainer> ancestor = BaseClass::GetContainerResource(name);
  if (!ancestor) return;
  // Inherited values are looked up along the chain: one that led back here would never end.
  for (const BaseContainer* c = ancestor.Get(); c != nullptr; c = c->GetAncestor()) {
    // Say A inherits from B and B from C. Making A the ancestor of C walks A, B, C and is refused
    // at C. The walk starts at the new ancestor itself, so naming a container as its own ancestor
    // is refused too.
    if (c == container) {
      LogPrintf(ERROR, SCRIPT, "BaseContainer.SetAncestor: '%s' inherits from the container itself",
                ResourceName::GetPath(name).c_str());
      return;
    }
  }
  // The qualifier selects the tsr function that does the linking, not this native of the same
  // name.
  tsr::SetAncestor(container, ancestor.Get());
}

// An unknown name changes nothing and reports nothing, as this native writes no result.
void ClearVariable(ScriptArgs* args, Funct* /*funct*/) {
  NamedVariable var = FindNamedVariable(args, 1);
  if (var.decl != nullptr) var.container->ClearValue(var.index);
}

void ClearVariables(ScriptArgs* args, Funct* /*funct*/) {
  if (BaseContainer* container = GetContainerArg(args, 0)) container->ResetValues();
}

// This native asks IsSet and the next one IsSetHere; the lookup is the same. For an unknown name
// the && stops before the container is asked about index kNotFound.
void IsVariableSet(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  SetBoolResult(funct->result, var.decl != nullptr && var.container->IsSet(var.index));
}

void IsVariableSetDirectly(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  SetBoolResult(funct->result, var.decl != nullptr && var.container->IsSetHere(var.index));
}

void IsType(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  bool same = false;
  if (var.decl != nullptr && !IsNullArg(args->values[2])) {
    // The cell of argument 2 holds the address of a VarType, hence the cast to a pointer to a
    // pointer and the single dereference.
    const auto* type = *static_cast<const VarType* const*>(args->values[2]);
    const uint32_t code = DeclarationCodeOf(type);
    // Code 0 is refused first, so an unsupported script type cannot match a declaration whose own
    // code is 0. The array bit takes part in the comparison, so an array of integers is not
    // reported as int.
    same = code != 0 && TypeCode(*var.decl) == code;
  }
  SetBoolResult(funct->result, same);
}

void GetVarIndex(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  // The index is the one that GetVarName, GetDataVarType, GetUIWidget, GetLimits and GetEnumValues
  // take. The -1 for an unknown name is rejected by their range check, so it can be passed on
  // without harm.
  SetIntResult(funct->result, var.decl != nullptr ? static_cast<int32_t>(var.index) : -1);
}

void GetVarName(ScriptArgs* args, Funct* funct) {
  const VariableDecl* decl = FindIndexedVariable(GetContainerArg(args, 0), GetIntArg(args, 1));
  SetStringResult(funct->result, decl != nullptr ? decl->name : "");
}

// The count bounds the argument of the index-based natives: with 5 variables, indices 0 to 4 are
// accepted.
void GetNumVars(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  const BaseClass* type = container != nullptr ? container->GetClass() : nullptr;
  SetIntResult(funct->result, type != nullptr ? static_cast<int32_t>(type->GetVariableCount()) : 0);
}

void GetDataVarType(ScriptArgs* args, Funct* funct) {
  const VariableDecl* decl = FindIndexedVariable(GetContainerArg(args, 0), GetIntArg(args, 1));
  // The array bit stays in the returned code, so script can tell an array from a single value.
  SetIntResult(funct->result, decl != nullptr ? static_cast<int32_t>(TypeCode(*decl)) : 0);
}

void GetUIWidget(ScriptArgs* args, Funct* funct) {
  const VariableDecl* decl = FindIndexedVariable(GetContainerArg(args, 0), GetIntArg(args, 1));
  SetStringResult(funct->result, decl != nullptr ? decl->editor_kind : "");
}

// Reads up to three numbers from the range text of an integer or scalar variable, or of an array
// of these, into arguments 2 to 4.
void GetLimits(ScriptArgs* args, Funct* funct) {
  const VariableDecl* decl = FindIndexedVariable(GetContainerArg(args, 0), GetIntArg(args, 1));
  int32_t scanned = 0;
  if (decl != nullptr && decl->range_text != nullptr && decl->range_text[0] != '\0' &&
      (IsCode(ElementCode(*decl), VariableType::kInteger) ||
       IsCode(ElementCode(*decl), VariableType::kScalar))) {
    float limits[3] = {};
    // sscanf stops at the first piece that is not a number and returns how many it converted. "0
    // 100 5" gives 3 and fills arguments 2, 3 and 4; "0 100" gives 2 and fills arguments 2 and 3.
    scanned = std::sscanf(decl->range_text, "%f %f %f", &limits[0], &limits[1], &limits[2]);
    // Looping to the converted count, not to 3, leaves the remaining out arguments with the values
    // script put there.
    for (int32_t j = 0; j < scanned; ++j) SetFloatOutArg(args, 2 + j, limits[j]);
  }
  SetIntResult(funct->result, scanned);
}

// Fills two parallel arrays: element i of both comes from option i. Either array may be null and
// is then skipped.
void GetEnumValues(ScriptArgs* args, Funct* /*funct*/) {
  ScriptContainerInstance* names = GetScriptArrayArg(args, 2, ElementForm::kString);
  ScriptContainerInstance* values = GetScriptArrayArg(args, 3, ElementForm::kInt);
  const VariableDecl* decl = FindIndexedVariable(GetContainerArg(args, 0), GetIntArg(args, 1));
  // Returning here leaves both arrays as they were, old contents included. An array of integers
  // passes the test, since the array bit is masked off.
  if (decl == nullptr || !IsCode(ElementCode(*decl), VariableType::kInteger)) return;
  const GenericArray<const ParmEnum*>& options = decl->options;
  const uint32_t count = options.Count();
  if (names != nullptr) {
    GenericArray<ScriptString>& texts = names->Elements<ScriptString>();
    // The array takes exactly the size of the option list, so older entries do not survive, and an
    // integer variable without options leaves it empty.
    ResizeScriptStrings(texts, count);
    for (uint32_t i = 0; i < count; ++i) ScriptStrings::Assign(&texts[i], options[i]->name);
  }
  if (values != nullptr) {
    GenericArray<ScriptInt>& ints = values->Elements<ScriptInt>();
    ResizeScriptInts(ints, count);
    for (uint32_t i = 0; i < count; ++i) {
      // A text option in an integer list has no number to give.
      const ParmEnumInteger* option = options[i]->AsInteger();
      ints[i] = option != nullptr ? option->value : 0;
    }
  }
}

// Reads a variable into the script variable of argument 2. A string target receives a value of a
// non-text type as formatted text; the other combinations go to the binder, which decides whether
// the types fit.
void Get(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  if (var.decl == nullptr) {
    SetBoolResult(funct->result, false);
    return;
  }
  void* out_cell = args->values[2];
  Variable* out = args->GetParam(2);
  const uint32_t element = ElementCode(*var.decl);
  // Strings and resource names skip the text route even for a string target, so the binder writes
  // them. Textures are not part of this test, unlike in Set.
  const bool text_type =
      IsCode(element, VariableType::kString) || IsCode(element, VariableType::kResourceName);
  if (!text_type && out != nullptr && TypeWordKind(out->typeWord) == KIND_STRING) {
    DynStringBase text;
    const auto* material = ItemCast<MaterialSource>(var.container);
    // The full type is compared, array bit included, so an array of textures takes the other
    // branch. So does a texture variable of a container that is not a MaterialSource.
    if (var.decl->type == VariableType::kTexture && material != nullptr) {
      AppendTextureText(text, PropertySetGetValue(*material, var.index));
    } else {
      var.container->GetValueText(var.index, text);
    }
    // The text fills one string cell, so a static array as the target is not written.
    if (!out->IsStaticArray() && !IsNullArg(out_cell)) {
      SetStringValue(text.c_str(), out, out_cell, true);
    }
    SetBoolResult(funct->result, true);
    return;
  }
  // The value is searched in the container and its ancestors first, and the default of the class
  // declaration stands in when none of them has one.
  const void* value = var.container->FindValueInherited(var.index);
  if (value == nullptr) value = var.decl->default_value;
  const bool written =
      BaseSourceScriptBinder::WriteToScriptVariable(value, *var.decl, VariableRef{out_cell, out});
  // When the binder refuses, the target is cleared so that script does not go on reading what it
  // held before the call.
  if (!written && out != nullptr && !IsNullArg(out_cell)) {
    out->ClearValue(out_cell);
    out->ResetValue(out_cell);
  }
  SetBoolResult(funct->result, written);
}

void GetDefaultAsString(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  if (var.decl == nullptr) {
    SetBoolResult(funct->result, false);
    return;
  }
  DynStringBase text;
  // The text is that of the default, whether or not the variable has a value of its own; Get is
  // the native that reads the value in force.
  var.container->GetDefaultText(var.index, text);
  args->SetString(2, text.c_str(), true);
  SetBoolResult(funct->result, true);
}

// Null covers four cases alike: an unknown name, a variable that is not a single object, an empty
// slot and an object that is not a container. An object array fails the full type comparison and
// is read through GetObjectArray.
void GetObject(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  BaseContainer* object = nullptr;
  if (var.decl != nullptr && var.decl->type == VariableType::kObject) {
    object = AsContainer(var.container->GetObject(var.index));
  }
  SetNativeHandleResult(funct->result, object);
}

void SetObject(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  if (var.decl == nullptr || var.decl->type != VariableType::kObject) {
    SetBoolResult(funct->result, false);
    return;
  }
  auto* slot = var.container->GetWritableValue<VariableType::kObject>(var.index);
  if (slot == nullptr) {
    SetBoolResult(funct->result, false);
    return;
  }
  // A null argument, or a handle that fails the liveness check, empties the slot. The result is
  // still true: it says that the slot was written, not that it holds an object.
  slot->Reset(GetContainerArg(args, 2));
  SetBoolResult(funct->result, true);
}

void GetObjectArray(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  BaseContainerList* list = nullptr;
  if (var.decl != nullptr && var.decl->type == VariableType::kObjectArray) {
    // The list is a view of the container's own array, not a copy. A null array pointer is
    // accepted and makes a view with no elements.
    list =
        new BCObjectPtrConstArray(var.container->GetArray<VariableType::kObjectArray>(var.index));
  }
  // Reached with a null list as well, when the name is unknown or the variable is not an object
  // array.
  HandOutNewObject(funct->result, list);
}

// Takes no array from script. It returns an editable view, and the changes are made afterwards
// through the Set, Insert and Remove methods of that list.
void SetObjectArray(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  BaseContainerList* list = nullptr;
  if (var.decl != nullptr && var.decl->type == VariableType::kObjectArray) {
    list = new BCObjectPtrArray(
        var.container->GetWritableArray<VariableType::kObjectArray>(var.index));
  }
  HandOutNewObject(funct->result, list);
}

void Set(ScriptArgs* args, Funct* funct) {
  NamedVariable var = FindNamedVariable(args, 1);
  if (var.decl == nullptr) {
    SetBoolResult(funct->result, false);
    return;
  }
  void* in_cell = args->values[2];
  Variable* in = args->GetParam(2);
  const uint32_t element = ElementCode(*var.decl);
  // Textures count as text here, so a string assigned to a texture goes to the binder and not to
  // SetValueText.
  const bool text_type = IsCode(element, VariableType::kTexture) ||
                         IsCode(element, VariableType::kString) ||
                         IsCode(element, VariableType::kResourceName);
  if (!text_type && in != nullptr && TypeWordKind(in->typeWord) == KIND_STRING) {
    // The container converts the text to the declared type itself, as when the string "5" is given
    // for an integer. A null cell is passed on as empty text.
    var.container->SetValueText(var.index, IsNullArg(in_cell) ? "" : GetTextArg(args, 2));
    SetBoolResult(funct->result, true);
    return;
  }
  SetBoolResult(funct->result, BaseSourceScriptBinder::ReadFromScriptVariable(
                                   var.container, *var.decl, VariableRef{in_cell, in}));
}

// The mounted file systems (add-ons) the container and its ancestors were loaded from: distinct
// indices in ascending order.
std::vector<uint32_t> SourceFileSystems(const BaseContainer* container) {
  const FileSystem* files = GetFileSystem();
  // Without a file system the count is 0, so the range check below rejects whatever index it meets
  // and the list stays empty.
  const uint32_t mounted = files != nullptr ? files->GetFileSystemCount() : 0;
  std::vector<uint32_t> indices;
  for (const BaseContainer* c = container; c != nullptr; c = c->GetAncestor()) {
    const ResourceName& name = c->GetName();
    // A container without a resource name is passed over but does not end the walk, so its
    // ancestors still contribute.
    if (!IsResourceNameSet(name)) continue;
    const auto index = static_cast<uint32_t>(name->index);
    if (index >= mounted) {
      LogPrintf(WARNING, SCRIPT,
                "BaseContaier.GetSourceAddons: invalid filesystem index (%u) for resource '%s'",
                index, name->path.c_str());
      continue;
    }
    // lower_bound finds the place where the index belongs in the sorted vector. With {0, 4}, index
    // 2 goes in before 4, while another 4 is found already there and not added.
    auto at = std::lower_bound(indices.begin(), indices.end(), index);
    if (at == indices.end() || *at != index) indices.insert(at, index);
  }
  return indices;
}

void GetSourceAddons(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  ScriptContainerInstance* array = GetScriptArrayArg(args, 1, ElementForm::kString);
  if (container == nullptr) {
    SetIntResult(funct->result, 0);
    return;
  }
  const std::vector<uint32_t> indices = SourceFileSystems(container);
  // Without an array to fill, nothing is appended and nothing is counted.
  if (array == nullptr) {
    SetIntResult(funct->result, 0);
    return;
  }
  GenericArray<ScriptString>& texts = array->Elements<ScriptString>();
  texts.Reserve(static_cast<uint32_t>(indices.size()));
  const FileSystem* files = GetFileSystem();
  // Walking backwards puts the highest index first: {0, 2, 4} appends the names of 4, 2 and 0. A
  // null file system needs no test here, because it leaves the index list empty.
  for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
    ScriptString cell;
    ScriptStrings::FromText(&cell, files->GetFileSystemName(*index).c_str());
    // UINT32_MAX lies past the end, which makes the insertion an append.
    ScriptStringArray::InsertAt(texts, UINT32_MAX, &cell);
  }
  // The array is not emptied first, so the result includes what it held before: one old entry and
  // three new ones give 4.
  SetIntResult(funct->result, static_cast<int32_t>(texts.Count()));
}

void GetChild(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  const GenericArray<BaseContainer*>* children =
      container != nullptr ? container->GetChildren() : nullptr;
  // A negative index turns into a large unsigned one, -1 into 4294967295, so the single comparison
  // with the count covers both ends.
  const auto index = static_cast<uint32_t>(GetIntArg(args, 1));
  BaseContainer* child = nullptr;
  if (children != nullptr && index < children->Count()) child = (*children)[index];
  SetNativeHandleResult(funct->result, child);
}

void GetNumChildren(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  // GetChildren can return null, which counts as no children, in line with GetChild returning
  // null.
  const GenericArray<BaseContainer*>* children =
      container != nullptr ? container->GetChildren() : nullptr;
  SetIntResult(funct->result, children != nullptr ? static_cast<int32_t>(children->Count()) : 0);
}

// The parent is the container's owner, a different link from the ancestor that values are
// inherited from.
void GetParent(ScriptArgs* args, Funct* funct) {
  BaseContainer* container = GetContainerArg(args, 0);
  SetNativeHandleResult(funct->result, container != nullptr ? container->GetOwner() : nullptr);
}

void LinkBaseContainerMethods(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // The ScriptNative type of the entries makes the compiler check the signatures here; the cast to
  // void* below drops that type. A new native needs a row in this table to be registered.
  static constexpr Native kNatives[] = {
      {"SafeCastType", SafeCastType},
      {"GetClassName", GetClassName},
      {"GetName", GetName},
      {"SetName", SetName},
      {"GetAncestor", GetAncestor},
      {"SetAncestor", SetAncestor},
      {"ClearVariable", ClearVariable},
      {"ClearVariables", ClearVariables},
      {"IsVariableSet", IsVariableSet},
      {"IsVariableSetDirectly", IsVariableSetDirectly},
      {"IsType", IsType},
      {"GetVarIndex", GetVarIndex},
      {"GetVarName", GetVarName},
      {"GetNumVars", GetNumVars},
      {"GetDataVarType", GetDataVarType},
      {"GetUIWidget", GetUIWidget},
      {"GetLimits", GetLimits},
      {"GetEnumValues", GetEnumValues},
      {"Get", Get},
      {"GetDefaultAsString", GetDefaultAsString},
      {"GetObject", GetObject},
      {"SetObject", SetObject},
      {"GetObjectArray", GetObjectArray},
      {"SetObjectArray", SetObjectArray},
      {"Set", Set},
      {"GetSourceAddons", GetSourceAddons},
      {"GetChild", GetChild},
      {"GetNumChildren", GetNumChildren},
      {"GetParent", GetParent},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

// The name passed to the base is that of the script class whose natives this object binds.
BaseContainerAPI::BaseContainerAPI() : APIRegistrator("BaseContainer") {}

// Binding waits for this call because it needs a context and a class, which the constructor does
// not receive.
void BaseContainerAPI::BindNatives(ScriptContext* context, Class* type) {
  LinkBaseContainerMethods(context, type);
}

// Constructed during static initialisation, before script code can run, so its constructor must
// not depend on a script context.
BaseContainerAPI BaseContainerAPIRegistrator;

}  // namespace ContainersAPI
}  // namespace API
}  // namespace tsr
