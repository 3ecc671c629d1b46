// FileIO: the access rule before every file operation, opening, copying, listing a folder into a
// script callback, and tokenized files read through ParseHandle.

#include "scriptapi/files/file_io_api.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_api_fixture.h"
#include "script/callbacks/script_callback.h"
#include "script/interpreter/bytecode.h"
#include "support/script/script_assembler.h"
#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

class FileIoApiTest : public test::FileApiFixture {
 protected:
  // A global script function with the given parameters that counts its calls.
  struct Listener {
    Funct* funct;
    Variable* calls;
    std::vector<Variable*> params;
    FunctionRef ref;
  };
  // `body` adds code after the count.
  Listener NewListener(const char* name, std::vector<VarType*> param_types,
                       const std::function<void(test::ScriptAssembler&)>& body = {}) {
    ScriptContext* module = m_.module();
    Funct* f = module->NewFunct(FUNC_SCRIPT, module->InternString(name));
    f->result = m_.root()->voidResult;
    Listener listener{f, nullptr, {}, {}};
    for (VarType* type : param_types) listener.params.push_back(m_.AddParam(f, type, 0, "p"));
    listener.calls = module->NewVariable(m_.root()->intType, 0, 1, true, "calls");
    assembler_.One(OP_INC, assembler_.Record(listener.calls));
    if (body) body(assembler_);
    assembler_.Return();
    assembler_.Finish(f);
    module->AddGlobalFunction(f);
    listener.ref = {module, nullptr, static_cast<uint16_t>(module->functions.Count()), 0};
    return listener;
  }
  bool FindFiles(Listener& listener, const char* path, const char* pattern) {
    Variable* callback = values_.Var(m_.root()->intType);
    callback->value.pointer = &listener.ref;
    const bool found = CallBool("FindFiles", {callback, values_.Text(path), values_.Text(pattern)});
    callback->value.pointer = nullptr;
    return found;
  }
  CParser* BeginParse(const char* path) {
    Variable* handle = values_.HandleResult();
    handle->value.bits = 0xDEAD;
    Call(io_type_, "BeginParse", {values_.Text(path)}, handle);
    return reinterpret_cast<CParser*>(static_cast<uintptr_t>(handle->value.bits));
  }
  int32_t ParseLine(CParser* parser, int32_t index, Variable* tokens) {
    Variable* result = values_.IntResult();
    result->value.i = -99;
    Call(parse_type_, "ParseLine", {values_.Handle(parser), values_.Int(index), tokens}, result);
    return result->value.i;
  }
  static std::vector<std::string> Texts(Variable* array) {
    std::vector<std::string> texts;
    for (const ScriptString& s : ArrayOf(array)->Elements<ScriptString>()) texts.push_back(s.text);
    return texts;
  }

  test::ScriptAssembler assembler_{m_.module()};
};

TEST_F(FileIoApiTest, RefusedPathsFailBeforeAnythingIsOpened) {
  dir_.Write("keep.conf", "data");
  struct Case {
    const char* native;
    std::vector<const char*> texts;
    int32_t mode;  // OpenFile only
  };
  const Case cases[] = {
      {"OpenFile", {"/etc/hostname"}, 1},
      {"OpenFile", {"data/x.conf"}, 4},    // data files are readable only
      {"OpenFile", {"data/x.conf"}, 257},  // a hint bit is not read mode
      {"OpenFile", {"$profile:../x"}, 1},
      {"FileExists", {"C:/keep.conf"}, 0},
      {"MakeDirectory", {"data/dir"}, 0},
      {"DeleteFile", {"$PROFILE:keep.conf"}, 0},
      {"CopyFile", {"$profile:keep.conf", "data/y.conf"}, 0},
      {"CopyFile", {"/etc/hostname", "$profile:y.conf"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.native) + " " + c.texts[0]);
    std::vector<Variable*> args;
    for (const char* text : c.texts) args.push_back(values_.Text(text));
    if (std::string(c.native) == "OpenFile") {
      Variable* result = values_.Var(handle_type_, VAR_STRONG);
      args.push_back(values_.Int(c.mode));
      Call(io_type_, "OpenFile", args, result);
      EXPECT_EQ(result->value.pointer, nullptr);
    } else {
      EXPECT_FALSE(CallBool(c.native, args));
    }
  }
  EXPECT_EQ(BeginParse("/etc/hostname"), nullptr);
  EXPECT_EQ(files_.opens, 0);
  EXPECT_EQ(test::ReadFile(dir_.path() + "/keep.conf"), "data");
}

TEST_F(FileIoApiTest, OpenTestCreateDeleteAndCopyUnderTheProfile) {
  EXPECT_FALSE(CallBool("FileExists", {values_.Text("$profile:a.txt")}));
  Instance* out = Open("$profile:a.txt", 4);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetClass(), handle_type_);
  CallInt(out, "WriteLine", {values_.Text("copied")});
  CallInt(out, "Close");
  EXPECT_TRUE(CallBool("FileExists", {values_.Text("$profile:a.txt")}));
  EXPECT_EQ(Open("$profile:missing.txt", 1), nullptr);
  // A weak result cannot own the handle: it reads null and nothing stays open (or leaks).
  Variable* weak = values_.Var(handle_type_, 0);
  Call(io_type_, "OpenFile", {values_.Text("$profile:a.txt"), values_.Int(1)}, weak);
  EXPECT_EQ(GetObjectArg(weak, weak), nullptr);

  EXPECT_TRUE(
      CallBool("CopyFile", {values_.Text("$profile:a.txt"), values_.Text("$profile:b.txt")}));
  EXPECT_EQ(test::ReadFile(dir_.path() + "/b.txt"), "copied\r\n");
  // A missing source leaves an existing destination as it was.
  EXPECT_FALSE(
      CallBool("CopyFile", {values_.Text("$profile:none.txt"), values_.Text("$profile:b.txt")}));
  EXPECT_EQ(test::ReadFile(dir_.path() + "/b.txt"), "copied\r\n");

  EXPECT_TRUE(CallBool("MakeDirectory", {values_.Text("$profile:sub")}));
  EXPECT_TRUE(CallBool("DeleteFile", {values_.Text("$profile:a.txt")}));
  EXPECT_FALSE(CallBool("FileExists", {values_.Text("$profile:a.txt")}));

  // Without a file system every native fails quietly.
  SetFileSystem(nullptr);
  EXPECT_FALSE(CallBool("FileExists", {values_.Text("$profile:b.txt")}));
  EXPECT_EQ(Open("$profile:b.txt", 1), nullptr);
  SetFileSystem(&files_);
}

// A copy whose destination is its own source would empty the file before reading it: it is
// refused, and the file keeps its content, whatever path names it a second time.
TEST_F(FileIoApiTest, CopyOntoItsOwnSourceIsRefusedWithoutTouchingIt) {
  const std::string source = dir_.Write("a.txt", "keep me");
  ASSERT_EQ(symlink(source.c_str(), (dir_.path() + "/link.txt").c_str()), 0);
  ASSERT_EQ(link(source.c_str(), (dir_.path() + "/hard.txt").c_str()), 0);
  for (const char* destination :
       {"$profile:a.txt", "$profile:./a.txt", "$profile:link.txt", "$profile:hard.txt"}) {
    SCOPED_TRACE(destination);
    EXPECT_FALSE(CallBool("CopyFile", {values_.Text("$profile:a.txt"), values_.Text(destination)}));
    EXPECT_EQ(test::ReadFile(source), "keep me");
  }
  EXPECT_TRUE(
      CallBool("CopyFile", {values_.Text("$profile:link.txt"), values_.Text("$profile:b.txt")}));
  EXPECT_EQ(test::ReadFile(dir_.path() + "/b.txt"), "keep me");
}

TEST_F(FileIoApiTest, FindFilesFillsTheParametersTheCallbackTakes) {
  dir_.MakeDir("list");
  dir_.Write("list/one.txt", "1");
  dir_.Write("list/two.txt", "2");
  dir_.Write("list/skip.dat", "3");
  dir_.MakeDir("single");
  dir_.Write("single/only.txt", "x");

  Listener names = NewListener("Names", {m_.root()->stringType});
  EXPECT_TRUE(FindFiles(names, "$profile:list", "*.txt"));
  EXPECT_EQ(names.calls->value.i, 2);
  const std::string last = names.params[0]->value.text;
  EXPECT_TRUE(last == "one.txt" || last == "two.txt") << last;

  Listener two = NewListener("Two", {m_.root()->stringType, m_.root()->intType});
  EXPECT_TRUE(FindFiles(two, "$profile:", "single"));
  EXPECT_EQ(two.calls->value.i, 1);
  EXPECT_STREQ(two.params[0]->value.text, "single");
  EXPECT_EQ(two.params[1]->value.i, static_cast<int32_t>(kFileAttributeDirectory));

  Listener three =
      NewListener("Three", {m_.root()->stringType, m_.root()->intType, m_.root()->stringType});
  EXPECT_TRUE(FindFiles(three, "$profile:single", "*"));
  EXPECT_EQ(three.calls->value.i, 1);
  EXPECT_STREQ(three.params[0]->value.text, "only.txt");
  EXPECT_EQ(three.params[1]->value.i, 0);
  EXPECT_STREQ(three.params[2]->value.text, "profile");

  // A float second parameter is not written; nothing found still answers true.
  Listener floats = NewListener("Floats", {m_.root()->stringType, m_.root()->floatType});
  floats.params[1]->value.f = 0.25f;
  EXPECT_TRUE(FindFiles(floats, "$profile:single", "*"));
  EXPECT_EQ(floats.params[1]->value.f, 0.25f);
  EXPECT_TRUE(FindFiles(floats, "$profile:single", "*.none"));
  EXPECT_EQ(floats.calls->value.i, 1);

  // A pattern past the cap is refused with the VM's error: false, no call.
  test::RaisedErrors raised(m_.root());
  const std::string long_pattern(FileIO::kMaxFindFilesPatternLength + 1, '*');
  bool found = true;
  EXPECT_EQ(raised.By([&] { found = FindFiles(names, "$profile:list", long_pattern.c_str()); }),
            "FileIO.FindFiles: pattern length 1025 is above the limit 1024");
  EXPECT_FALSE(found);
  EXPECT_EQ(names.calls->value.i, 2);

  // Refused folder, or no function: false, no call.
  EXPECT_FALSE(FindFiles(names, "/tmp", "*"));
  Listener none = names;
  none.ref.functionIndex = 0;
  EXPECT_FALSE(FindFiles(none, "$profile:list", "*"));
  EXPECT_EQ(names.calls->value.i, 2);
}

// The pattern reaches the native as the script's own text: a callback that assigns the variable
// a new text frees the old one while the search still matches names against it.
TEST_F(FileIoApiTest, FindFilesKeepsItsPatternWhenTheCallbackReassignsIt) {
  dir_.MakeDir("list");
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.dat"})
    dir_.Write(std::string("list/") + name, "x");
  Variable* pattern = values_.Text("*.txt");
  Variable* other = values_.Text("something else entirely, longer than the pattern");
  Listener reassign = NewListener(
      "Reassign", {m_.root()->stringType},
      [&](test::ScriptAssembler& a) { a.Two(OP_MOV_STRING, a.Record(other), a.Record(pattern)); });
  Variable* callback = values_.Var(m_.root()->intType);
  callback->value.pointer = &reassign.ref;
  EXPECT_TRUE(CallBool("FindFiles", {callback, values_.Text("$profile:list"), pattern}));
  callback->value.pointer = nullptr;
  EXPECT_EQ(reassign.calls->value.i, 3);
  EXPECT_STREQ(pattern->value.text, other->value.text);
}

TEST_F(FileIoApiTest, ParseHandleReadsLinesAndAcceptsOnlyLiveParsers) {
  dir_.Write("tokens.txt", "alpha 12 \"quoted text\"\nbeta;\n");
  const uint32_t live = API::LiveParserCount();
  CParser* parser = BeginParse("$profile:tokens.txt");
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(API::LiveParserCount(), live + 1);
  EXPECT_EQ(BeginParse("$profile:missing.txt"), nullptr);

  Variable* tokens = StringArray();
  EXPECT_EQ(ParseLine(parser, 0, tokens), 3);
  EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"alpha", "12", "quoted text"}));
  EXPECT_EQ(ParseLine(parser, 1, tokens), 2);  // shrinks, releasing the rest
  EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"beta", ";"}));
  EXPECT_EQ(ParseLine(parser, 2, tokens), 0);  // the line count: untouched
  EXPECT_EQ(ParseLine(parser, -1, tokens), 0);
  EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"beta", ";"}));

  // After EndParse the handle is stale: a second EndParse and a ParseLine do nothing.
  Call(parse_type_, "EndParse", {values_.Handle(parser)}, nullptr);
  EXPECT_EQ(API::LiveParserCount(), live);
  Call(parse_type_, "EndParse", {values_.Handle(parser)}, nullptr);
  EXPECT_EQ(ParseLine(parser, 0, tokens), 0);
  EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"beta", ";"}));
}

}  // namespace
}  // namespace tsr
