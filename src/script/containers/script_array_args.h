#pragma once
// Script arrays that natives receive to fill: the argument's array when it holds the expected
// element form, and resizing that keeps each slot's ownership rule (a text slot owns its text,
// new slots hold the empty text).

#include <cstdint>
#include <span>

#include "script/containers/element_forms.h"
#include "script/containers/script_container.h"
#include "script/natives/script_args.h"
#include "system/containers/generic_array.h"

namespace tsr {

// The array an object argument refers to when its elements have `form`; null for a null
// argument, another class or another element form, so no native reads slots of another width.
ScriptContainerInstance* GetScriptArrayArg(const ScriptArgs* args, uint32_t index,
                                           ElementForm form);

// The elements of an array argument of `form`, read as T; empty for anything else.
template <class T>
std::span<const T> GetScriptArrayElements(const ScriptArgs* args, uint32_t index,
                                          ElementForm form) {
  ScriptContainerInstance* array = GetScriptArrayArg(args, index, form);
  if (array == nullptr) return {};
  const GenericArray<T>& elements = array->Elements<T>();
  return {elements.Data(), elements.Count()};
}

// Makes `texts` hold exactly `count` texts: a smaller capacity is raised to exactly `count`,
// texts beyond it are released and new slots hold the empty text.
void ResizeScriptStrings(GenericArray<ScriptString>& texts, uint32_t count);

// Makes `ints` hold exactly `count` numbers: a smaller capacity is raised to exactly `count`
// (the old numbers kept) and new slots hold 0.
void ResizeScriptInts(GenericArray<ScriptInt>& ints, uint32_t count);

}  // namespace tsr
