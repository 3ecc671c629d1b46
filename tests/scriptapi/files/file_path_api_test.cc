/*
 * Checks the script-facing file path natives by calling them through the VM's own argument and
 * result variables, so null arguments, out arguments and unwritten results are covered along with
 * the text handling. Table-driven tests feed rows to a fixture helper, which builds a call on the
 * fixture's script module, runs it and hands back the written result. The tests of the out
 * argument build their calls directly, because they must look at the argument variables after the
 * run. The last test links the registrator against a freshly added class and compares what was
 * bound, order included.
 */
#include "scriptapi/files/file_path_api.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

using test::NativeCall;
using test::ScriptModule;

// Members are destroyed in reverse order of declaration, so `calls_` goes before the `m_` its
// calls were built on. Keep `m_` declared first.
class FilePathApiTest : public ::testing::Test {
 protected:
  // Runs a native on one or two text arguments; a null `a` is passed as the null marker.
  NativeCall& Call(ScriptNative native, VarType* result, const char* a, const char* b) {
    // Each call sits behind its own pointer, so the reference returned below stays valid when a
    // later call makes the vector grow.
    calls_.emplace_back(std::make_unique<NativeCall>(m_, native, result));
    NativeCall& call = *calls_.back();
    if (a != nullptr) {
      call.Text(a);
    } else {
      call.Null(m_.root()->stringType);
    }
    // A null `b` adds no argument at all, unlike a null `a`, which still fills its place with the
    // null marker. One-argument natives therefore see exactly one argument.
    if (b != nullptr) call.Text(b);
    return call;
  }

  std::string RunText(ScriptNative native, const char* a, const char* b = nullptr) {
    return Call(native, m_.root()->stringType, a, b).RunText();
  }

  // 1 or 0 as written, or the marker when nothing was written.
  int32_t RunBool(ScriptNative native, const char* a, const char* b = nullptr) {
    // -99 is neither 0 nor 1, so a native that writes no result fails the check whichever answer
    // the row expects.
    return Call(native, m_.root()->boolType, a, b).RunInt(-99);
  }

  ScriptModule m_;
  std::vector<std::unique_ptr<NativeCall>> calls_;
};

TEST_F(FilePathApiTest, TextNatives) {
  using namespace FilePathNatives;
  struct Case {
    ScriptNative native;
    const char* a;
    const char* b;  // null: the native takes one argument
    const char* expected;
  };
  // The Concat rows fix when a '/' is put between the parts: "a" and "b" give "a/b", but nothing
  // is added after a '/', '\' or ':' or when either part is empty.
  const Case cases[] = {
      {Concat, "a", "b", "a/b"},
      {Concat, "a/", "b", "a/b"},
      {Concat, "a\\", "b", "a\\b"},
      {Concat, "$profile:", "b", "$profile:b"},
      {Concat, "", "b", "b"},
      {Concat, "a", "", "a"},
      {Concat, nullptr, "b", "b"},  // a null text is empty
      {ReplaceExtension, "a/b.txt", "dat", "a/b.dat"},
      {ReplaceExtension, "a.b/c", "x", "a.x"},  // the last dot, even in a folder name
      {ReplaceExtension, "a", "x", "a.x"},
      {ReplaceExtension, "a.txt", ".x", "a..x"},  // ext is taken as given
      {ReplaceExtension, "a.txt", "", "a."},
      {AppendExtension, "a.txt", "bak", "a.txt.bak"},
      {AppendExtension, "a", "", "a."},
      {StripFileName, "a/b/c.txt", nullptr, "a/b/"},
      {StripFileName, "a\\b\\c.txt", nullptr, "a\\b\\"},
      {StripFileName, "$profile:c.txt", nullptr, "$profile:"},
      {StripFileName, "c.txt", nullptr, ""},
      {StripPath, "a/b/c.txt", nullptr, "c.txt"},
      {StripPath, "$saves:x.bin", nullptr, "x.bin"},
      {StripPath, "a\\b", nullptr, "b"},
      {StripPath, "c.txt", nullptr, "c.txt"},
      {StripPath, "a/", nullptr, ""},
      {ToSystemFormat, "a/b\\c/", nullptr, "a\\b\\c\\"},
      {ToInternalFormat, "a\\b/c\\", nullptr, "a/b/c/"},
      {ToSystemDelimiter, "/", nullptr, "\\"},
      {ToSystemDelimiter, "\\", nullptr, "\\"},
      {ToSystemDelimiter, "//", nullptr, "//"},
      {ToSystemDelimiter, "a", nullptr, "a"},
      {ToSystemDelimiter, "", nullptr, ""},
      {FileSystemNameFromFileName, "$saves:x", nullptr, "saves"},
      {FileSystemNameFromFileName, "$profile:a:b", nullptr, "profile"},  // the first colon
      {FileSystemNameFromFileName, "$:", nullptr, ""},                   // too short
      {FileSystemNameFromFileName, "$:x", nullptr, ""},
      {FileSystemNameFromFileName, "$ab", nullptr, ""},    // no colon
      {FileSystemNameFromFileName, "a$b:c", nullptr, ""},  // no leading '$'
      {FileSystemNameFromFileName, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "<null>") + " | " + (c.b ? c.b : "-"));
    EXPECT_EQ(RunText(c.native, c.a, c.b), c.expected);
  }
}

TEST_F(FilePathApiTest, BoolNatives) {
  using namespace FilePathNatives;
  struct Case {
    ScriptNative native;
    const char* a;
    const char* b;
    bool expected;
  };
  // `a` must not be null in these rows, since the trace below builds a string straight from it.
  // The IsAbsolutePath rows accept a leading '.' plus delimiter, a leading delimiter, or one
  // letter, a colon and a delimiter; "$profile:/x" fails because more than one character precedes
  // the colon.
  const Case cases[] = {
      {IsDelimiter, "/", nullptr, true},
      {IsDelimiter, "\\", nullptr, true},
      {IsDelimiter, "//", nullptr, false},
      {IsDelimiter, ":", nullptr, false},
      {IsDelimiter, "", nullptr, false},
      {IsSystemDelimiter, "\\", nullptr, true},
      {IsSystemDelimiter, "/", nullptr, false},
      {IsSystemDelimiter, "\\\\", nullptr, false},
      {IsAbsolutePath, "./a.conf", nullptr, true},
      {IsAbsolutePath, "/a.conf", nullptr, true},
      {IsAbsolutePath, "\\a.conf", nullptr, true},
      {IsAbsolutePath, "C:/a.conf", nullptr, true},
      {IsAbsolutePath, "c:\\a.conf", nullptr, true},
      {IsAbsolutePath, "ab:c.conf", nullptr, false},
      {IsAbsolutePath, "a:b:/c", nullptr, false},  // only the first colon counts
      {IsAbsolutePath, "a:", nullptr, false},
      {IsAbsolutePath, "$profile:/x", nullptr, false},
      {IsAbsolutePath, "", nullptr, false},
      {MatchesPattern, "File.TXT", "*.txt", true},  // case-insensitive
      {MatchesPattern, "ab.txt", "a?.txt", true},
      {MatchesPattern, "a.txt", "a?txt", false},  // '?' is never a '.'
      {MatchesPattern, "abc", "a*", true},
      {MatchesPattern, "abc", "a*d", false},
      {MatchesPattern, "abc", "ab", false},
      {MatchesPattern, "ab", "abc", false},
      {MatchesPattern, "", "*", true},
      {MatchesPattern, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + (c.b ? c.b : "-"));
    EXPECT_EQ(RunBool(c.native, c.a, c.b), c.expected ? 1 : 0);
  }
}

// A name and a pattern are matched in time that grows with both lengths: either past the cap
// is refused with the VM's error and no match; at the cap a near miss still answers.
TEST_F(FilePathApiTest, MatchesPatternKeepsWithinItsLengthCap) {
  using FilePathNatives::kMaxMatchedLength;
  using FilePathNatives::MatchesPattern;
  const std::string at_cap(kMaxMatchedLength, 'a');
  // The loop stops at 4094 characters, 2047 pairs of "*a", and the "b" added below makes 4095,
  // still within the limit of 4096. The name holds only 'a', so that last "b" can never match,
  // however the stars are stretched.
  std::string stars;
  while (stars.size() + 2 < kMaxMatchedLength) stars += "*a";
  test::RaisedErrors raised(m_.root());
  // RunBool gives 0, 1 or -99, so a -1 left here would show that the call never ran.
  int32_t match = -1;
  EXPECT_EQ(
      raised.By([&] { match = RunBool(MatchesPattern, at_cap.c_str(), (stars + "b").c_str()); }),
      "");
  EXPECT_EQ(match, 0);
  // One character past the cap, 4097 in all. The table below keeps pointers into this string, so
  // it must stay alive and unchanged until the loop ends.
  const std::string over = at_cap + "a";
  // The pattern "*" would match a name of any length within the cap, so a 0 in the first row comes
  // from the refusal and not from a failed match.
  const struct {
    const char* name;
    const char* pattern;
    const char* raised;
  } kCases[] = {
      {over.c_str(), "*", "FilePath.MatchesPattern: name length 4097 is above the limit 4096"},
      {"a", over.c_str(), "FilePath.MatchesPattern: pattern length 4097 is above the limit 4096"},
  };
  for (const auto& c : kCases) {
    match = -1;
    EXPECT_EQ(raised.By([&] { match = RunBool(MatchesPattern, c.name, c.pattern); }), c.raised);
    // A refused call still writes its result: 0 is expected here, not the -99 of an unwritten one.
    EXPECT_EQ(match, 0);
  }
}

TEST_F(FilePathApiTest, StripExtensionWritesTheOutArgument) {
  struct Case {
    const char* path;
    const char* stripped;
    const char* ext;
  };
  const Case cases[] = {
      {"a/b.txt", "a/b", "txt"},   {"a.b/c", "a", "b/c"},  // the last dot, even in a folder name
      {"a.tar.gz", "a.tar", "gz"}, {".hidden", "", "hidden"}, {"a.", "a", ""},
      {"abc", "abc", ""},  // no dot: ext is emptied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    NativeCall call(m_, FilePathNatives::StripExtension, m_.root()->stringType);
    call.Text(c.path);
    // LastParam follows the newest argument, so the path's variable has to be fetched before the
    // next Text call adds the out argument.
    Variable* path = call.LastParam();
    // The out argument starts with a text of its own, so the rows that expect "" prove it was
    // really emptied and not just left untouched.
    call.Text("old");
    Variable* ext = call.LastParam();
    EXPECT_EQ(call.RunText(), c.stripped);
    // The values are C strings, and EXPECT_STREQ compares their characters where EXPECT_EQ would
    // compare addresses.
    EXPECT_STREQ(ext->value.text, c.ext);
    EXPECT_STREQ(path->value.text, c.path);  // the argument itself stays
  }
}

// Three out arguments that cannot take a text: one flagged as having no storage, one of type int
// and the null marker. In each case the stripped path must still come back as the result.
TEST_F(FilePathApiTest, StripExtensionLeavesAnOutArgumentWithoutTextStorage) {
  NativeCall no_storage(m_, FilePathNatives::StripExtension, m_.root()->stringType);
  no_storage.Text("a.txt").Text("old");
  // The flag is set after the argument is made, so the variable already holds "old" and any write
  // to it would show.
  no_storage.LastParam()->flags |= VAR_NO_STORAGE;
  EXPECT_EQ(no_storage.RunText(), "a");
  EXPECT_STREQ(no_storage.LastParam()->value.text, "old");

  NativeCall int_out(m_, FilePathNatives::StripExtension, m_.root()->stringType);
  int_out.Text("a.txt").Int(77);
  EXPECT_EQ(int_out.RunText(), "a");
  EXPECT_EQ(int_out.LastParam()->value.i, 77);

  NativeCall null_out(m_, FilePathNatives::StripExtension, m_.root()->stringType);
  null_out.Text("a.txt").Null(m_.root()->stringType);
  EXPECT_EQ(null_out.RunText(), "a");
  // The marker belongs to the root context, so a text stored in it would leak into other calls
  // that pass null.
  EXPECT_EQ(m_.root()->nullArg->value.text, nullptr);  // the shared marker got no text
}

TEST_F(FilePathApiTest, RegistratorBindsTheFourteenNativesInOrder) {
  using namespace FilePathNatives;
  // The class has to exist before Link runs, because the registrator is expected to find it and
  // keep it in `scriptClass`.
  Class* type = m_.AddClass("FilePath");
  CParser parser;
  ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
  EXPECT_TRUE(API::FilePathAPIRegistrator.Link(args));
  EXPECT_EQ(API::FilePathAPIRegistrator.scriptClass, type);
  // The sequence of this list is part of the check, so a native added or moved in the registrator
  // needs the same change here.
  const std::vector<test::ExpectedNative> natives = {
      {"IsDelimiter", IsDelimiter},
      {"IsSystemDelimiter", IsSystemDelimiter},
      {"ToSystemDelimiter", ToSystemDelimiter},
      {"StripExtension", StripExtension},
      {"Concat", Concat},
      {"StripFileName", StripFileName},
      {"StripPath", StripPath},
      {"ToSystemFormat", ToSystemFormat},
      {"ToInternalFormat", ToInternalFormat},
      {"ReplaceExtension", ReplaceExtension},
      {"AppendExtension", AppendExtension},
      {"IsAbsolutePath", IsAbsolutePath},
      {"MatchesPattern", MatchesPattern},
      {"FileSystemNameFromFileName", FileSystemNameFromFileName},
  };
  test::ExpectNativesInOrder(type, natives);
}

}  // namespace
}  // namespace tsr
