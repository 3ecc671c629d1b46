// Registering native classes and enumerations, and linking native entries to the functions the
// scripts declared.

#include <gtest/gtest.h>

#include <string>

#include "formats/lexer/c_parser.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/registration/registration_reports.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::ScriptModule;

// Linking stores an address without calling it, so empty bodies will do. Two entries are needed to
// tell a replaced address from one that was kept.
void EntryA(void*, void*) {}
void EntryB(void*, void*) {}
void* const kEntryA = reinterpret_cast<void*>(&EntryA);
void* const kEntryB = reinterpret_cast<void*>(&EntryB);

using test::LogTextSince;
using test::ReportRecorder;

TEST(NativeRegistrationTest, LinkingTwiceStoresTheSecondEntryInTheSameFunction) {
  ScriptModule m;
  Class* c = m.AddClass("A");
  // Declared without an entry, as a script leaves a native method before it is linked. Both ways
  // of linking must find this object by its name instead of adding another.
  Funct* declared = m.AddMethod(c, "F", FUNC_NATIVE, nullptr);
  struct Case {
    const char* what;
    // The lambdas below capture nothing and so convert to this plain pointer, which lets one loop
    // drive two functions with different parameter lists.
    Funct* (*link)(ScriptContext*, Class*, void*);
  };
  const Case cases[] = {
      {"checked", [](ScriptContext* s, Class* t,
                     void* e) { return s->RegisterNativeMethod(t, "F", e, 0, false); }},
      {"or create",
       [](ScriptContext* s, Class* t, void* e) { return s->RegisterManagedMethod(t, "F", e, 0); }},
  };
  for (const Case& link : cases) {
    SCOPED_TRACE(link.what);
    EXPECT_EQ(link.link(m.module(), c, kEntryA), declared);
    EXPECT_EQ(link.link(m.module(), c, kEntryB), declared);
    // The later entry wins. The second case starts with kEntryB already stored, so its first link
    // has to replace an entry as well.
    EXPECT_EQ(declared->code, kEntryB);
    EXPECT_EQ(declared->functFlags & (FUNC_NATIVE | FUNC_LINKED), FUNC_NATIVE | FUNC_LINKED);
  }
  // Four links in total and still one method: a lookup that missed would have appended a
  // duplicate.
  EXPECT_EQ(c->functions.Count(), 1u);
}

TEST(NativeRegistrationTest, GlobalFunctionsAreFoundUpTheParentsOrMade) {
  ScriptModule m;
  Funct* in_module = m.AddFunction("G", FUNC_NATIVE, nullptr);
  RefPtr<ScriptContext> child = ScriptContext::CreateChild(m.module());

  // The child has no "G" of its own, so the search goes up to the module and links the function
  // there; the child's own list stays empty.
  EXPECT_EQ(child->RegisterGlobalFunction("G", kEntryA, 0), in_module);
  EXPECT_EQ(in_module->code, kEntryA);
  EXPECT_NE(in_module->functFlags & FUNC_LINKED, 0u);
  EXPECT_EQ(child->functions.Count(), 0u);

  Funct* made = child->RegisterGlobalFunction("H", kEntryB, 0);
  ASSERT_NE(made, nullptr);
  // An exact comparison: a function made by linking carries no FUNC_NATIVE, which the declared one
  // above has from its declaration.
  EXPECT_EQ(made->functFlags, FUNC_CREATED_BY_LINK | FUNC_LINKED);
  EXPECT_EQ(made->code, kEntryB);
  EXPECT_EQ(made->context, child.Get());
  // Nothing has declared a result type yet, so the function borrows the root's shared void result.
  EXPECT_EQ(made->result, m.root()->voidResult);
  EXPECT_STREQ(made->name, "H");
  ASSERT_EQ(child->functions.Count(), 1u);
  EXPECT_EQ(child->functions[0], made);
  // The name now leads to the made function, so linking again finds it.
  EXPECT_EQ(child->RegisterGlobalFunction("H", kEntryA, 0), made);
  EXPECT_EQ(child->functions.Count(), 1u);
}

TEST(NativeRegistrationTest, ScriptFunctionsTakeNoNativeEntry) {
  ScriptModule m;
  Class* c = m.AddClass("A");
  // Stands in as code by its address alone; nothing here runs it.
  char bytecode[8] = {};
  Funct* method = m.AddMethod(c, "S", FUNC_SCRIPT, bytecode);
  Funct* global = m.AddFunction("T", FUNC_SCRIPT, bytecode);

  // Even the variant that creates missing methods gives null here, because the name exists and
  // belongs to a script function. It must neither overwrite the bytecode nor add a second method.
  EXPECT_EQ(m.module()->LinkMethodOrCreate(c, "S", kEntryA), nullptr);
  EXPECT_EQ(m.module()->LinkMethodChecked(c, "S", kEntryA, false), nullptr);
  EXPECT_EQ(m.module()->RegisterGlobalFunction("T", kEntryA, 16), nullptr);
  for (Funct* f : {method, global}) {
    EXPECT_EQ(f->code, bytecode);
    EXPECT_EQ(f->functFlags & FUNC_LINKED, 0u);
  }
  // The refusal is quiet: the callers learn of it from the null return, and no exception is
  // raised.
  EXPECT_EQ(m.root()->lastExceptionCode, 0u);
}

TEST(NativeRegistrationTest, MissingMethodsRaiseUnlessCreated) {
  ScriptModule m;
  ReportRecorder hook(m.root());
  Class* c = m.AddClass("A");
  // Longer than the 1024 characters that the message keeps, so the cut has to happen in the text
  // while the lookup still uses the whole name.
  const std::string long_name(1500, 'n');

  EXPECT_EQ(m.module()->LinkMethodChecked(c, long_name.c_str(), kEntryA, false), nullptr);
  EXPECT_EQ(m.root()->lastExceptionCode, 1u);
  // The failed link left no half-made method behind under this name.
  EXPECT_EQ(c->FindFunctionIndex(long_name.c_str()), -1);
  // The name is cut to 1024 characters.
  const std::string reason = "Linking non-existing fuction '" + std::string(1024, 'n') + "'";
  EXPECT_NE(hook.AllText().find("Reason: " + reason + "\n"), std::string::npos) << hook.AllText();
  // The recorder is declared after the module and so destroyed before it; clearing the pointer
  // keeps the root from holding it beyond its life.
  m.root()->debugHook = nullptr;

  struct Case {
    const char* name;
    Funct* (*link)(ScriptContext*, Class*, const char*);
    uint32_t flags;
  };
  // The two ways of creating differ in one flag: LinkMethodChecked makes a static method,
  // LinkMethodOrCreate one without FUNC_STATIC.
  const Case cases[] = {
      {"Created",
       [](ScriptContext* s, Class* t, const char* n) {
         return s->LinkMethodChecked(t, n, kEntryA, true);
       },
       FUNC_CREATED_BY_LINK | FUNC_STATIC | FUNC_METHOD | FUNC_LINKED},
      {"Managed",
       [](ScriptContext* s, Class* t, const char* n) {
         return s->LinkMethodOrCreate(t, n, kEntryA);
       },
       FUNC_CREATED_BY_LINK | FUNC_METHOD | FUNC_LINKED},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Funct* made = test_case.link(m.module(), c, test_case.name);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->functFlags, test_case.flags);
    EXPECT_EQ(made->result, m.root()->voidResult);
    EXPECT_EQ(made->context, m.module());
    EXPECT_EQ(made->code, kEntryA);
    const int32_t index = c->FindFunctionIndex(test_case.name);
    // The index is signed, with -1 for a missing name, so it has to be checked before the cast
    // turns it into a huge subscript.
    ASSERT_GE(index, 0);
    EXPECT_EQ(c->functions[static_cast<uint32_t>(index)], made);
  }
}

TEST(NativeRegistrationTest, ResultBlocksGoToDeclaredResultsOnly) {
  ScriptModule m;
  ScriptContext* root = m.root();
  Class* c = m.AddClass("A");
  Funct* declared = m.AddMethod(c, "Dir", FUNC_NATIVE, nullptr);
  m.SetResult(declared, root->vectorType);

  EXPECT_EQ(m.module()->RegisterNativeMethod(c, "Dir", kEntryA, 48, false), declared);
  char* first = declared->result_block;
  ASSERT_NE(first, nullptr);
  // The block is the storage of the vector result, so the result's cell and result_block hold the
  // same address.
  EXPECT_EQ(declared->result->value.pointer, first);
  // Linked again: a block of its own again, the first given back.
  EXPECT_EQ(m.module()->AttachMethodData(c, "Dir", 300), declared);
  EXPECT_NE(declared->result_block, nullptr);
  EXPECT_NE(declared->result_block, first);
  EXPECT_EQ(declared->result->value.pointer, declared->result_block);
  // Asking for the old size again shows that the first block was really freed: the allocator hands
  // out the same address. A leaked block would give another one.
  char* reused = root->AllocBlock(48, nullptr);
  EXPECT_EQ(reused, first);
  root->FreeBlock(reused);
  // Attaching data does not create a method, unlike the registering calls below.
  EXPECT_EQ(m.module()->AttachMethodData(c, "None", 16), nullptr);

  // Functions made by linking share the void result until the scripts declare them.
  const uint64_t void_value = root->voidResult->value.bits;
  Funct* made[] = {
      m.module()->RegisterNativeMethod(c, "Made", kEntryA, 64, true),
      m.module()->RegisterManagedMethod(c, "Managed", kEntryA, 64),
      m.module()->RegisterGlobalFunction("Global", kEntryA, 64),
  };
  for (Funct* f : made) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->result, root->voidResult);
    EXPECT_EQ(f->result_block, nullptr);
  }
  EXPECT_EQ(root->voidResult->value.bits, void_value);
}

TEST(NativeRegistrationTest, ATextResultThatOutgrewItsBlockIsGivenBackOnce) {
  ScriptModule m;
  Class* c = m.AddClass("A");
  Funct* name = m.AddMethod(c, "Name", FUNC_NATIVE, nullptr);
  Variable* result = m.SetResult(name, m.root()->stringType);
  ASSERT_EQ(m.module()->RegisterNativeMethod(c, "Name", kEntryA, 16, false), name);
  EXPECT_STREQ(result->value.text, "");  // readable before any native wrote

  // A native's text too long for the block: the string rules free the block for a bigger one.
  const std::string long_text(100, 'x');
  // After this the text lies in another block than the one registration attached. Linking again
  // must therefore not free the old address a second time.
  SetStringValue(long_text.c_str(), result, result, false);
  EXPECT_EQ(result->value.text, long_text);
  // Linked again, and then the module goes: each block is given back once (ASan checks).
  EXPECT_EQ(m.module()->AttachMethodData(c, "Name", 32), name);
  EXPECT_STREQ(result->value.text, "");
}

TEST(NativeRegistrationTest, ClassesAndEnumerationsAreRegisteredOncePerContext) {
  ScriptModule m;
  ScriptContext* module = m.module();
  auto* type = new Class(module, "Native", sizeof(Instance), GetRootClass());
  EXPECT_TRUE(module->RegisterClass(type));
  // The constructor call names no such flag, so the check shows that a registered class ends up
  // marked as native.
  EXPECT_EQ(type->typeFlags & TYPE_NATIVE, TYPE_NATIVE);
  EXPECT_EQ(module->FindClass("Native"), type);
  // Only classes are found as classes.
  EXPECT_EQ(module->FindClass("int"), nullptr);
  EXPECT_EQ(module->FindClass("Unknown"), nullptr);

  Class* kind = module->RegisterEnum("EKind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->GetKind(), static_cast<uint32_t>(KIND_CLASS));
  EXPECT_EQ(kind->typeFlags, TYPE_NATIVE | TYPE_ENUM);
  EXPECT_EQ(kind->baseType, nullptr);
  EXPECT_EQ(kind->nativeSize, sizeof(Instance));
  EXPECT_EQ(kind->valueSize, 8u);
  EXPECT_EQ(module->RegisterEnum("EKind"), nullptr);
  // Enumerations and classes share one set of names within a context, so an enumeration cannot
  // take the name of a class either.
  EXPECT_EQ(module->RegisterEnum("Native"), nullptr);
  // A child context may declare the name again.
  RefPtr<ScriptContext> child = ScriptContext::CreateChild(module);
  EXPECT_NE(child->RegisterEnum("EKind"), nullptr);

  // A writable array instead of a literal, so that the name can be changed after the constant is
  // made.
  char name[] = "FIRST";
  Variable* first = module->AddEnumValue(kind, name, 0);
  Variable* second = module->AddEnumValue(kind, "SECOND", VAR_READONLY);
  name[0] = 'X';  // the constant keeps a pooled copy of its name
  first->value.i = 7;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->flags, VAR_ENUM_CONSTANT);
  // The enum flag is added to the flags passed in, not put in their place: `first` passes 0 and
  // gets just that flag, `second` keeps VAR_READONLY too.
  EXPECT_EQ(second->flags, VAR_ENUM_CONSTANT | VAR_READONLY);
  EXPECT_EQ(first->GetType(), m.root()->intType);
  EXPECT_STREQ(first->name, "FIRST");
  EXPECT_EQ(kind->FindVariable("FIRST"), first);
  EXPECT_EQ(kind->FindVariable("SECOND"), second);
  // Constants are found like member variables but take no room in an instance, so two of them
  // leave the size at 0.
  EXPECT_EQ(kind->scriptSize, 0);
}

TEST(NativeRegistrationTest, MissingDeclarationsAreReported) {
  // The log history is shared by the whole process, so the test notes where it stands and reads
  // only what was added since.
  const uint32_t first = GetLogHistory().GetEntryCount();
  ReportMissingScriptDeclaration("EKind");
  // Without a parser the message goes to the log; with one, as at the end of this test, it goes to
  // the parser's listener and counts as a parse error.
  ReportMissingScriptClass(nullptr, "Lonely");
  EXPECT_NE(LogTextSince(first).find("Error in script binding: class 'EKind' declaration is "
                                     "missing in script!"),
            std::string::npos);
  EXPECT_NE(LogTextSince(first).find("Missing script declaration of class 'Lonely'"),
            std::string::npos);

  struct Listener : CParserErrorListener {
    // Appends instead of assigning, so a message reported twice would break the exact comparison
    // below.
    void Report(int32_t, const char*, int32_t, const char* message) override { text += message; }
    std::string text;
  } listener;
  CParser parser;
  parser.set_error_listener(&listener);
  ReportMissingScriptClass(&parser, "Native");
  EXPECT_EQ(listener.text, "Missing script declaration of class 'Native'");
  EXPECT_EQ(parser.error_count(), 1u);
}

}  // namespace
}  // namespace tsr
