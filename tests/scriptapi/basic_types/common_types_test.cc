// What every class value, pointer and function reference offers scripts ("Class" and "pointer"
// ToString, "func" SetInstance, the global Vector), the "Obsolete" class, ResourceName GetPath,
// and one ToString on a null object run from assembled script code.

#include "scriptapi/basic_types/common_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formats/lexer/c_parser.h"
#include "script/callbacks/script_callback.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "scriptapi/basic_types/obsolete_class.h"
#include "scriptapi/basic_types/resource_name_api.h"
#include "support/script/native_call.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log.h"

namespace tsr {
namespace {

using test::NativeCall;
using test::ScriptAssembler;
using test::ScriptModule;

// Registrators are linked against the classes of a fresh ScriptModule, and the tests then read the
// class function tables to see which native each entry holds. The natives themselves run through
// NativeCall, which lays the arguments out as variable cells, except in the first test, where
// assembled script code makes the call, and for Vector, which is called directly. Classes and
// functions have to be declared before Link or Declare runs, since both look them up by name. Link
// binds just when its arguments carry the bind flag set here; with flags of 0 it returns true and
// changes nothing on the common types.
ScriptRegistratorArgs BindArgs(ScriptContext* context, CParser* parser) {
  return ScriptRegistratorArgs{parser, context, kScriptRegistratorBind};
}

// "ToString" declared on the class as the compiled scripts declare it: static, its receiver a
// parameter that may not be null, a text result. Root classes get a function the root owns.
Funct* DeclareToString(ScriptContext* owner, Class* type, VarType* receiver_type) {
  // The function starts without code; linking finds it by name and fills in the native.
  Funct* funct = owner->NewFunct(FUNC_NATIVE | FUNC_STATIC, owner->InternString("ToString"));
  funct->result = owner->NewVariable(owner->root->stringType, 0, 1, true, "result");
  // VAR_NOT_NULL is set on purpose: the tests check that linking clears it again.
  funct->variables.Push(owner->NewVariable(receiver_type, VAR_NOT_NULL, 1, true, "value"));
  // The parameter is pushed straight into the variables, so the count is set by hand to match.
  funct->paramCount = 1;
  type->AddFunction(funct);
  return funct;
}

// "pointer" and "func" are no classes derived from "Class": they do not share its functions.
Class* AddBaselessClass(ScriptModule& m, const char* name) {
  // The null last argument leaves the class without a base, so a ToString bound on "Class" is not
  // found through it.
  auto* type = new Class(m.module(), name, sizeof(Instance), nullptr);
  m.module()->AddType(type, 0);
  return type;
}

// Takes the whole route of a script call: the function is declared on the root's class, linked
// through the module, and called from assembled code with a variable that holds null.
TEST(CommonTypesTest, ToStringOfANullObjectRunsFromScriptCode) {
  ScriptModule m;
  ScriptContext* root = m.root();
  Class* root_class = root->rootClass;
  Funct* to_string = DeclareToString(root, root_class, root_class);
  // Linking succeeds without these two classes as well, but would log an error for each one
  // missing.
  AddBaselessClass(m, "pointer");
  AddBaselessClass(m, "func");
  CParser parser;
  ScriptRegistratorArgs args = BindArgs(m.module(), &parser);
  ASSERT_TRUE(API::CommonTypesRegistrator.Link(args));
  EXPECT_EQ(to_string->code, reinterpret_cast<void*>(&CommonTypeNatives::ClassToString));
  // Binding lifts the not-null rule from the receiver, so a null object is a legal argument and
  // the native answers it with a text.
  EXPECT_EQ(to_string->variables[0]->flags & VAR_NOT_NULL, 0u);

  // ToString(null) from a script function.
  Variable* null_object =
      m.module()->NewVariable(root_class, VAR_UNTRACKED, 1, true, m.module()->InternString("o"));
  null_object->value.pointer = nullptr;
  Funct* code = m.AddFunction("Code", FUNC_SCRIPT);
  ScriptAssembler a(m.module());
  // The call site takes the function's index plus one: a function at index 0 is passed as 1.
  const auto index = static_cast<uint16_t>(root_class->FindFunctionIndex("ToString") + 1);
  a.CallNative(a.CallSite(root, index, root_class), {a.Record(null_object)}, true);
  a.Return();
  a.Finish(code);

  // The order matters: a thread is acquired, a frame for the function is pushed on it, and only
  // then can the code execute.
  ScriptThread* thread = root->AcquireThread(m.module(), ThreadStartOptions{0, 0});
  ScriptFrame* frame = root->PushFrame(thread, code, nullptr);
  ASSERT_NE(frame, nullptr);
  root->Execute(thread, frame, 0);
  while (thread->frameCount > 0) root->LeaveFrame(thread);
  // The loop above leaves whatever frames are still on the thread, so the thread is ended with
  // none.
  root->EndThread();

  // A code of 0 shows that the null receiver raised no exception on the way to the native.
  EXPECT_EQ(root->lastExceptionCode, 0u);
  // The text is read from the function's own result variable, which outlives the thread that made
  // the call.
  EXPECT_STREQ(to_string->result->value.text, "NULL");
}

// Covers three states of a class at link time: declared with its function ("pointer"), present
// without it ("Class"), and absent ("func").
TEST(CommonTypesTest, LinkBindsEachDeclaredClassAndReportsTheMissingOnes) {
  ScriptModule m;
  Class* pointer_class = AddBaselessClass(m, "pointer");
  Funct* pointer_to_string = DeclareToString(m.module(), pointer_class, m.root()->pointerType);
  CParser parser;
  ScriptRegistratorArgs args = BindArgs(m.module(), &parser);
  // The log history is shared, so its length is noted first and only entries added by this Link
  // are searched.
  const uint32_t first_log = GetLogHistory().GetEntryCount();
  // A missing class does not fail the link: it is reported in the log, while the result stays true
  // and the parser keeps no error.
  EXPECT_TRUE(API::CommonTypesRegistrator.Link(args));
  const std::string log = test::LogTextSince(first_log);

  EXPECT_EQ(pointer_to_string->code, reinterpret_cast<void*>(&CommonTypeNatives::PointerToString));
  // Undeclared on the root's "Class", ToString is made there, owned by the root: the module
  // goes first without taking it along (the sanitizer checks the teardown).
  Class* root_class = m.root()->rootClass;
  const int32_t class_to_string = root_class->FindFunctionIndex("ToString");
  ASSERT_GE(class_to_string, 0);
  const Funct* made = root_class->functions[static_cast<uint32_t>(class_to_string)];
  EXPECT_EQ(made->code, reinterpret_cast<void*>(&CommonTypeNatives::ClassToString));
  // The root's context owns the new function although the link ran for the module. Were the module
  // the owner, the root class would be left with a pointer to a function that went with the
  // module.
  EXPECT_EQ(made->context, m.root());
  EXPECT_EQ(pointer_to_string->variables[0]->flags & VAR_NOT_NULL, 0u);
  // "Class" is built in; "func" is not declared here.
  EXPECT_EQ(log.find("class 'Class'"), std::string::npos);
  EXPECT_EQ(log.find("class 'pointer'"), std::string::npos);
  EXPECT_NE(log.find("Error in script binding: class 'func' declaration is missing in script!"),
            std::string::npos);
  EXPECT_FALSE(parser.has_error());

  // A pass without bind leaves everything alone.
  Class* func_class = AddBaselessClass(m, "func");
  // The flags are 0 here, so even with "func" now declared no SetInstance appears on it.
  ScriptRegistratorArgs plain{&parser, m.module(), 0};
  EXPECT_TRUE(API::CommonTypesRegistrator.Link(plain));
  EXPECT_LT(func_class->FindFunctionIndex("SetInstance"), 0);
  // Linking the same module a second time with the bind flag picks up the class that was missing
  // before and creates its SetInstance.
  EXPECT_TRUE(API::CommonTypesRegistrator.Link(args));
  const int32_t set_instance = func_class->FindFunctionIndex("SetInstance");
  ASSERT_GE(set_instance, 0);
  EXPECT_EQ(func_class->functions[static_cast<uint32_t>(set_instance)]->code,
            reinterpret_cast<void*>(&CommonTypeNatives::SetInstance));
}

TEST(CommonTypesTest, ToStringFormatsTheReceiverWithinItsBlock) {
  ScriptModule m;
  ScriptContext* root = m.root();
  Class* thing = m.AddClass("Thing");
  Instance* object = thing->NewInstance(false);
  char object_text[64];
  // The expected form is the class name and the address as 16 upper-case hexadecimal digits,
  // padded with zeros.
  std::snprintf(object_text, sizeof(object_text), "Thing<0x%016zX>",
                reinterpret_cast<size_t>(object));
  // Longer than either block. With the opening quote, 126 of the 300 characters fit into 127 and
  // 62 into 63, and the closing quote is lost in both.
  const std::string long_text(300, 'x');

  const struct {
    const char* what;
    ScriptNative native;
    VarType* type;
    uint64_t bits;           // the receiver's value, unless it is a text
    const char* text_value;  // the receiver's text, for text receivers
    std::string text;
  } cases[] = {
      {"object", CommonTypeNatives::ClassToString, thing, reinterpret_cast<uintptr_t>(object),
       nullptr, object_text},
      {"null object", CommonTypeNatives::ClassToString, thing, 0, nullptr, "NULL"},
      {"pointer", CommonTypeNatives::PointerToString, root->pointerType, 0x1234, nullptr,
       "0x0000000000001234"},
      {"text is quoted", CommonTypeNatives::ClassToString, root->stringType, 0, "ab", "'ab'"},
      // Texts too long for the block end with it: 127 characters for a class value, 63 for a
      // pointer.
      {"long text", CommonTypeNatives::ClassToString, root->stringType, 0, long_text.c_str(),
       ("'" + long_text).substr(0, 127)},
      {"long pointer text", CommonTypeNatives::PointerToString, root->stringType, 0,
       long_text.c_str(), ("'" + long_text).substr(0, 63)},
  };
  for (const auto& c : cases) {
    NativeCall call(m, c.native, root->stringType);
    // The value below is written raw and takes no reference, so the cell is declared untracked and
    // the object stays the test's to delete.
    call.Param(c.type, VAR_UNTRACKED);
    if (c.text_value != nullptr) {
      call.LastParam()->value.text = const_cast<char*>(m.module()->InternString(c.text_value));
    } else {
      // Writing all 64 bits lets one field serve for an object's address, a plain pointer and
      // null.
      call.LastParam()->value.bits = c.bits;
    }
    EXPECT_EQ(call.RunText(), c.text) << c.what;
  }
  // Deleted only after the loop, because the first case reads the class name through the object.
  object->DeleteObject();
}

// Differs from the null object above: here the argument cell itself is replaced by the root's null
// marker, instead of being a variable that holds null.
TEST(CommonTypesTest, ToStringOfTheNullMarker) {
  ScriptModule m;
  NativeCall call(m, CommonTypeNatives::ClassToString, m.root()->stringType);
  EXPECT_EQ(call.Null(m.root()->rootClass).RunText(), "NULL");
}

// Binds, unbinds and then lets the target go, checking the reference's bound object after each
// step.
TEST(CommonTypesTest, SetInstanceBindsTheObjectWeakly) {
  ScriptModule m;
  Class* func_class = m.AddClass("func");
  ManagedClass* target_class = m.AddManagedClass("Target");
  RefPtr<ManagedInstance> target = MakeInstanceRef(target_class->NewInstance(false));
  FunctionRef ref{m.module(), nullptr, 1, 0};

  NativeCall bind(m, CommonTypeNatives::SetInstance, nullptr);
  bind.Param(func_class, VAR_UNTRACKED);
  // The "func" value is a pointer to the FunctionRef, so the native changes this local directly.
  bind.LastParam()->value.pointer = &ref;
  bind.Object(target_class, target.Get()).Run();
  EXPECT_EQ(GetTrackedInstance(ref.boundObject), target.Get());
  // Weak: the binding does not keep the object.
  ManagedInstance* raw = target.Get();
  // What is stored is the instance's own weak reference record, not the address of the instance.
  EXPECT_EQ(raw->GetWeakRef(), ref.boundObject);

  NativeCall unbind(m, CommonTypeNatives::SetInstance, nullptr);
  unbind.Param(func_class, VAR_UNTRACKED);
  unbind.LastParam()->value.pointer = &ref;
  // A null target is a valid argument and clears the binding.
  unbind.Object(target_class, nullptr).Run();
  EXPECT_EQ(ref.boundObject, nullptr);

  // Bound again by hand, so that the object can go while the reference still names it; the lookup
  // must then give null, not a stale address.
  AssignWeakRef(&ref.boundObject, target.Get());
  target.Release();
  EXPECT_EQ(GetTrackedInstance(ref.boundObject), nullptr);
  AssignWeakRef(&ref.boundObject, nullptr);
  // The module is declared first and therefore destroyed last, after ref. Its parameter cells must
  // not still point at that local by then.
  bind.LastParam()->value.pointer = nullptr;
  unbind.LastParam()->value.pointer = nullptr;
}

// Needs the function with its three parameters and its result set up before Declare, which fills
// in the code without the bind flag or a parser.
TEST(CommonTypesTest, VectorIsBoundAtDeclareAndCalledDirectly) {
  ScriptModule m;
  ScriptContext* root = m.root();
  // The global as compiled scripts declare it.
  Funct* vector = m.AddFunction("Vector", FUNC_NATIVE_DIRECT);
  const float components[] = {1.5f, -2.0f, 1e-3f};
  for (const float component : components) {
    m.AddParam(vector, root->floatType, 0, "c")->value.f = component;
  }
  m.SetResult(vector, root->vectorType);
  ScriptRegistratorArgs args{nullptr, m.module(), 0};
  API::CommonTypesRegistrator.Declare(args);
  ASSERT_NE(vector->code, nullptr);

  // No argument cells are passed: the components come from the values stored in the function's own
  // parameters.
  vector->CallDirect(nullptr, nullptr);
  const auto* storage = static_cast<const float*>(vector->result->value.pointer);
  // Exact comparison holds even for 1e-3f, since the same float is expected to come through
  // unrounded.
  EXPECT_EQ(storage[0], 1.5f);
  EXPECT_EQ(storage[1], -2.0f);
  EXPECT_EQ(storage[2], 1e-3f);
}

TEST(ObsoleteClassTest, DeclaredAsAPlainNativeClassThatScriptsMustDeclare) {
  ScriptModule m;
  ScriptRegistratorArgs declare{nullptr, m.module(), 0};
  API::ObsoleteClassRegistrator.Declare(declare);
  // The cast checks the C++ type as well as the name: a plain Class called "Obsolete" would give
  // null.
  auto* obsolete = dynamic_cast<API::ObsoleteClass*>(m.module()->FindClass("Obsolete"));
  ASSERT_NE(obsolete, nullptr);
  EXPECT_EQ(obsolete->GetBaseClass(), m.root()->rootClass);
  EXPECT_EQ(obsolete->nativeSize, sizeof(Instance));
  // Equal counts mean the class adds no functions to those of its base.
  EXPECT_EQ(obsolete->functions.Count(), m.root()->rootClass->functions.Count());

  CParser parser;
  ScriptRegistratorArgs link = BindArgs(m.module(), &parser);
  // The class still carries TYPE_NATIVE from Declare, so scripts have not declared it and linking
  // fails with a parser error.
  EXPECT_FALSE(API::ObsoleteClassRegistrator.Link(link));
  EXPECT_TRUE(parser.has_error());
  obsolete->typeFlags &= ~TYPE_NATIVE;  // as when the scripts declare it
  // The parser still holds the earlier error; the result depends on the class's flag, not on that.
  EXPECT_TRUE(API::ObsoleteClassRegistrator.Link(link));

  // A templated class has to keep the C++ type of the class it is made from and take that class as
  // its base.
  Class* templated = obsolete->CreateTemplatedClass(m.module(), "Obsolete<int>", TYPE_TEMPLATED);
  EXPECT_NE(dynamic_cast<API::ObsoleteClass*>(templated), nullptr);
  EXPECT_EQ(templated->GetBaseClass(), obsolete);
  EXPECT_EQ(templated->nativeSize, sizeof(Instance));
  EXPECT_FALSE(templated->IsManaged());
  // The test never adds this class to the module, so it deletes it itself.
  delete templated;
}

TEST(ResourceNameApiTest, GetPathGivesThePathOfTheName) {
  ScriptModule m;
  Class* type = m.AddClass("ResourceName");
  CParser parser;
  ScriptRegistratorArgs args = BindArgs(m.module(), &parser);
  EXPECT_TRUE(API::ResourceNameAPIRegistrator.Link(args));
  const int32_t index = type->FindFunctionIndex("GetPath");
  ASSERT_GE(index, 0);
  EXPECT_EQ(type->functions[static_cast<uint32_t>(index)]->code,
            reinterpret_cast<void*>(&ResourceNameNatives::GetPath));

  // The result starts with an old text, so a native that returned early on null without writing
  // would show up as "stale".
  NativeCall null_name(m, ResourceNameNatives::GetPath, m.root()->stringType);
  null_name.funct()->result->value.text =
      const_cast<char*>(m.module()->InternString("stale"));  // must be replaced
  EXPECT_EQ(null_name.Null(m.root()->resourceNameType).RunText(), "");

  // The braced prefix is dropped, a name without one is returned whole, and an empty name gives an
  // empty path.
  const std::pair<const char*, const char*> cases[] = {
      {"{000000000000001F}a/b.et", "a/b.et"}, {"x/y.et", "x/y.et"}, {"", ""}};
  for (const auto& [text, path] : cases) {
    NativeCall call(m, ResourceNameNatives::GetPath, m.root()->stringType);
    EXPECT_EQ(call.Text(text).RunText(), path) << text;
  }
}

}  // namespace
}  // namespace tsr
