/*
 * Gives natives a checked way from a call argument to a script array, and sets the element count
 * of the typed arrays inside so that no slot is left without an owner or a value.
 */
#include "script/containers/script_array_args.h"

#include "script/containers/element_rules.h"
#include "script/containers/script_string.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"

namespace tsr {

ScriptContainerInstance* GetScriptArrayArg(const ScriptArgs* args, uint32_t index,
                                           ElementForm form) {
  Instance* object = GetInstanceArg(args, index);
  if (object == nullptr) return nullptr;
  const Class* type = object->GetClass();
  if (type == nullptr || !type->InheritsFromName("array")) return nullptr;
  auto* array = static_cast<ScriptContainerInstance*>(object);
  // Every array class inherits from "array" whatever its elements, so only the form stored in the
  // instance tells the slot type.
  if (array->Kind() != ContainerKind::kArray || array->Form() != form) return nullptr;
  return array;
}

void ResizeScriptStrings(GenericArray<ScriptString>& texts, uint32_t count) {
  texts.Reserve(count);
  if (texts.Count() > count) {
    // Released first: popping a slot frees nothing it owns.
    ReleaseScriptStrings(texts.Data() + count, texts.Count() - count);
    while (texts.Count() > count) texts.PopBack();
  }
  while (texts.Count() < count) {
    // The push hands this text to the slot and nothing releases the local, so the slot is its only
    // owner.
    ScriptString empty;
    texts.Push(*ScriptStrings::Empty(&empty));
  }
}

void ResizeScriptInts(GenericArray<ScriptInt>& ints, uint32_t count) {
  ints.Reserve(count);
  while (ints.Count() > count) ints.PopBack();
  while (ints.Count() < count) ints.Push(0);
}

}  // namespace tsr
