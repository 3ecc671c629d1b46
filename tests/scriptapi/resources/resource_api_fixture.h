#pragma once
// What the resource API tests share: resources that outlive their last reference (so a test can
// see that the last reference was dropped, and how often), and a module in which natives are
// called with Variables as their own argument cells.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "entity/resource_object.h"
#include "formats/c_parser.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/containers/script_string.h"
#include "script/funct.h"
#include "script/result_writers.h"
#include "script/script_args.h"
#include "script/script_class.h"
#include "script/script_context.h"
#include "script/script_registrator.h"
#include "script/variable.h"
#include "scriptapi/resources/resource_holder.h"
#include "support/script_module.h"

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
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    API::BaseResourceObjectHolderClassRegistrator.Declare(args);
    holder_class_ = m_.module()->FindClass("Resource");
    if (holder_class_ != nullptr) holder_class_->typeFlags &= ~TYPE_NATIVE;
    CParser parser;
    ScriptRegistratorArgs link_args{&parser, m_.module(), kScriptRegistratorBind};
    holder_linked_ = API::BaseResourceObjectHolderClassRegistrator.Link(link_args);
    native_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
  }
  ~ResourceApiFixture() override {
    for (Variable* v : owned_) v->ClearValue(v);
  }

  Variable* Var(VarType* type, uint32_t flags = 0, uint32_t count = 0) {
    Variable* v = m_.module()->NewVariable(type, flags, count, true, "v");
    if (type->GetKind() == KIND_STRING && (flags & VAR_STATIC_ARRAY) == 0) {
      v->value.text = m_.root()->emptyString;
    }
    owned_.push_back(v);
    return v;
  }
  Variable* Handle(const void* object = nullptr) {
    Variable* v = Var(m_.root()->intType, VAR_STATIC_ARRAY);
    v->value.pointer = const_cast<void*>(object);
    return v;
  }
  Variable* Text(const char* text) {
    Variable* v = Var(m_.root()->stringType);
    m_.root()->AssignStringValue(text, &v->value.text, true);
    return v;
  }
  Variable* Int(int32_t value) {
    Variable* v = Var(m_.root()->intType);
    v->value.i = value;
    return v;
  }
  Variable* Bool(bool value) {
    Variable* v = Var(m_.root()->boolType);
    v->value.bits = value ? 1 : 0;
    return v;
  }
  // A strong "Resource" variable, as a result.
  Variable* HolderResult() { return Var(holder_class_, VAR_STRONG); }

  // Calls the native with the variables as its arguments (each its own cell) into `result`.
  void Call(ScriptNative native, std::vector<Variable*> args, Variable* result) {
    native_->result = result;
    std::vector<void*> values(args.begin(), args.end());
    ScriptArgs script_args{values.data(), args.data()};
    native(&script_args, native_);
  }

  // A strong variable holding a new script array of the element type with the values.
  template <class T>
  Variable* Array(VarType* element, const std::vector<T>& values) {
    auto* array = static_cast<ScriptContainerInstance*>(ArrayClass(element)->NewInstance(false));
    Variable* v = Var(ArrayClass(element), VAR_STRONG);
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
    Variable* v = Var(ArrayClass(m_.root()->stringType), VAR_STRONG);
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
    auto* type = static_cast<TemplatedClass*>(m_.module()->FindClass("array")->CreateTemplatedClass(
        m_.module(), name.c_str(), TYPE_TEMPLATED));
    type->templateArgs.Push({1, element});
    m_.module()->AddType(type, 0);
    made = type;
    return made;
  }

  ScriptModule m_;
  std::map<std::string, Class*> arrays_;
  Class* holder_class_ = nullptr;
  bool holder_linked_ = false;
  Funct* native_ = nullptr;
  std::vector<Variable*> owned_;
};

}  // namespace tsr::test
