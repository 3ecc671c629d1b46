#pragma once
// What the resource API tests share: resources that outlive their last reference (so a test can
// see that the last reference was dropped, and how often), and a module in which natives are
// called with Variables as their own argument cells.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "entity/resources/resource_object.h"
#include "formats/lexer/c_parser.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/resources/resource_holder.h"
#include "scriptapi/resources/resource_holder_class.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"

namespace tsr::test {

// A resource whose last reference is counted instead of freeing it.
class KeptResource : public ResourceObject {
  TSR_TYPED_ITEM(KeptResource, ResourceObject);

 public:
  void Delete() override { ++last_references; }

  int last_references = 0;
};

class ResourceApiFixture : public ::testing::Test {
 protected:
  ResourceApiFixture() {
    const ResourceHolderClass holder = DeclareResourceHolderClass(m_.module());
    holder_class_ = holder.type;
    holder_linked_ = holder.linked;
    native_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
  }

  // A strong "Resource" variable, as a result.
  Variable* HolderResult() { return values_.Var(holder_class_, VAR_STRONG); }

  // Calls the native with the variables as its arguments (each its own cell) into `result`.
  void Call(ScriptNative native, std::vector<Variable*> args, Variable* result) {
    CallNative(native, native_, std::move(args), result);
  }

  // A strong variable holding a new script array of the element type with the values.
  template <class T>
  Variable* Array(VarType* element, const std::vector<T>& values) {
    auto* array = static_cast<ScriptContainerInstance*>(ArrayClass(element)->NewInstance(false));
    Variable* v = values_.Var(ArrayClass(element), VAR_STRONG);
    AssignObjectValue(v, v, array);
    for (T value : values) {
      PlainElementArray<T>::InsertAt(array->Elements<T>(), ScriptContainerCount(array), &value);
    }
    return v;
  }
  Variable* Ints(const std::vector<int32_t>& values) { return Array(m_.root()->intType, values); }
  Variable* Floats(const std::vector<float>& values) { return Array(m_.root()->floatType, values); }
  Variable* Vectors(const std::vector<Vector3>& values) {
    return Array(m_.root()->vectorType, values);
  }
  Variable* Texts(const std::vector<const char*>& values) {
    auto* array = static_cast<ScriptContainerInstance*>(
        ArrayClass(m_.root()->stringType)->NewInstance(false));
    Variable* v = values_.Var(ArrayClass(m_.root()->stringType), VAR_STRONG);
    AssignObjectValue(v, v, array);
    for (const char* text : values) {
      ScriptString cell;
      ScriptStrings::FromText(&cell, text);
      ScriptStringArray::InsertAt(array->Elements<ScriptString>(), ScriptContainerCount(array),
                                  &cell);
    }
    return v;
  }

  // The holder a result variable holds, or null.
  static API::BaseResourceObjectHolder* HolderIn(const Variable* result) {
    return static_cast<API::BaseResourceObjectHolder*>(
        static_cast<Instance*>(result->value.pointer));
  }

  Class* ArrayClass(VarType* element) {
    const std::string name = std::string("array<") + element->name + ">";
    Class*& made = arrays_[name];
    if (made != nullptr) return made;
    if (arrays_.size() == 1) {
      EXPECT_TRUE(DeclareScriptContainerClasses(m_.module()));
    }
    made = ContainerClass(m_.module(), "array", name.c_str(), element);
    return made;
  }

  ScriptModule m_;
  std::map<std::string, Class*> arrays_;
  Class* holder_class_ = nullptr;
  bool holder_linked_ = false;
  Funct* native_ = nullptr;
  // Last, so the variables let go of what they hold before the rest goes.
  ScriptValues values_{m_.module()};
};

}  // namespace tsr::test
