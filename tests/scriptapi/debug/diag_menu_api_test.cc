// The natives of "DiagMenu": queries answer zero whatever was registered.

#include "scriptapi/debug/diag_menu_api.h"

#include <gtest/gtest.h>

#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::NativeCall;
using test::ScriptModule;

TEST(DiagMenuApiTest, QueriesAnswerZeroOfTheirKind) {
  ScriptModule m;

  NativeCall range(m, DiagMenuNatives::ZeroFloat, m.root()->floatType);
  range.funct()->result->value.f = 5.0f;
  EXPECT_EQ(range.Int(1).Run().result()->value.f, 0.0f);
  NativeCall value(m, DiagMenuNatives::ZeroInt, m.root()->intType);
  EXPECT_EQ(value.Int(1).RunInt(), 0);
  NativeCall flag(m, DiagMenuNatives::ZeroInt, m.root()->boolType);
  EXPECT_EQ(flag.Int(1).RunInt(1), 0);
  // A result of another kind is left alone.
  NativeCall wrong(m, DiagMenuNatives::ZeroFloat, m.root()->intType);
  EXPECT_EQ(wrong.Int(1).RunInt(7), 7);
}

}  // namespace
}  // namespace tsr
