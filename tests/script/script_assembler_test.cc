// The test assembler writes the instruction set's own layouts: checked byte by byte, little-endian.

#include "support/script/script_assembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "script/interpreter/bytecode.h"
#include "script/interpreter/debug_info.h"
#include "support/script/script_module.h"

namespace tsr::test {
namespace {

std::vector<uint8_t> Bytes(const uint32_t* code, size_t words) {
  std::vector<uint8_t> bytes(words * 4);
  std::memcpy(bytes.data(), code, bytes.size());
  return bytes;
}

TEST(ScriptAssemblerTest, EncodesEachGroupsLayout) {
  ScriptModule m;
  ScriptAssembler a(m.module());
  const ScriptAssembler::Label back = a.NewLabel();
  a.Bind(back);
  a.Three(OP_ADD, 1, 2, 0x01020304);             // words 0-3
  a.Two(OP_GET_CONST_INDEX, 5, 6, -2);           // words 4-7
  a.One(OP_RELEASE, 7, 3);                       // words 8-9
  a.Jump(OP_JNE, back);                          // words 10-11: displacement -10 words
  a.CallScript(0x1ABCD, 0x00021003, {9}, true);  // words 12-15: w0, liveTemps, arg, padding
  a.CallNative(3, {}, /*static_form=*/true);     // words 16-17
  a.LoadImm(4, 0xDEADBEEF);                      // words 18-21
  const uint32_t* code = a.Finish(nullptr);

  const std::vector<uint8_t> expected = {
      // OP_ADD (67): opcode only, then the three operand indices.
      0x43,
      0x00,
      0x00,
      0x00,
      0x01,
      0x00,
      0x00,
      0x00,
      0x02,
      0x00,
      0x00,
      0x00,
      0x04,
      0x03,
      0x02,
      0x01,
      // OP_GET_CONST_INDEX (49), k = -2 in bits 13-31: 0x7FFFE << 13 = 0xFFFFC000.
      0x31,
      0xC0,
      0xFF,
      0xFF,
      0x05,
      0x00,
      0x00,
      0x00,
      0x06,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      // OP_RELEASE (22), n = 3: 3 << 13 = 0x6000.
      0x16,
      0x60,
      0x00,
      0x00,
      0x07,
      0x00,
      0x00,
      0x00,
      // OP_JNE (19), length 1 unit (0x80), displacement -10: 0x7FFF6 << 13 = 0xFFFEC000.
      0x93,
      0xC0,
      0xFE,
      0xFF,
      0x00,
      0x00,
      0x00,
      0x00,
      // OP_CALL_SCRIPT (6), 2 units (0x100), site 0x1ABCD << 13 = 0x3579A000, weak bit 30.
      0x06,
      0xA1,
      0x79,
      0x75,
      0x03,
      0x10,
      0x02,
      0x00,
      0x09,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      // OP_CALL_NATIVE (7), 1 unit, site 3 (0x6000), static bit 31.
      0x87,
      0x60,
      0x00,
      0x80,
      0x00,
      0x00,
      0x00,
      0x00,
      // OP_LOAD_IMM (11), 2 units: constant, destination, padding.
      0x0B,
      0x01,
      0x00,
      0x00,
      0xEF,
      0xBE,
      0xAD,
      0xDE,
      0x04,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
  };
  EXPECT_EQ(Bytes(code, expected.size() / 4), expected);
  EXPECT_EQ(InstructionImmediate(code[10]), -10);
  EXPECT_EQ(CallSiteIndex(code[12]), 0x1ABCDu);
}

TEST(ScriptAssemblerTest, NewCarriesTheContextPointerAndArguments) {
  ScriptModule m;
  ScriptAssembler a(m.module());
  a.New(m.module(), 5, 11, 0x21, {12, 13});
  const uint32_t* code = a.Finish(nullptr);
  // w0 (type 5, 5 units: 10 words), w1 unread, w2-w3 context, w4 destination, w5 unread,
  // w6 liveTemps, w7 unread, w8... arguments.
  EXPECT_EQ(code[0], OP_NEW | (5u << 7) | (5u << 13));
  ScriptContext* context;
  std::memcpy(&context, code + 2, sizeof(context));
  EXPECT_EQ(context, m.module());
  EXPECT_EQ(code[4], 11u);
  EXPECT_EQ(code[6], 0x21u);
  EXPECT_EQ(code[8], 12u);
  EXPECT_EQ(code[9], 13u);
  EXPECT_EQ(InstructionLength(code[0]), 40u);
}

TEST(ScriptAssemblerTest, TablesAndLineEntriesUsePoolOffsets) {
  ScriptModule m;
  ScriptContext* module = m.module();
  ScriptAssembler a(module);
  Variable* v = module->NewVariable(m.root()->intType, 0, 1, false, "v");
  const uint32_t local = a.Local(3, v);
  const uint32_t member = a.LocalMember(1, 7, v);
  const uint32_t site = a.CallSite(module, 2, nullptr, member);
  EXPECT_EQ(module->operandTable[local].slot, 3);
  EXPECT_EQ(module->operandTable[local].base, reinterpret_cast<void**>(&m.root()->currentLocals));
  EXPECT_EQ(module->operandTable[member].isMember, 1);
  EXPECT_EQ(module->operandTable[member].memberSlot, 7);
  EXPECT_EQ(module->callSiteTable[site].instanceOperand, member + 1);
  EXPECT_EQ(module->callSiteTable[site].functionIndex, 2);

  Funct* f = module->NewFunct(FUNC_SCRIPT, "f");
  a.Line(4, a.AddFile("f.c"));
  a.One(OP_INC, local);
  a.Line(5);
  a.Return();
  const uint32_t* code = a.Finish(f);
  EXPECT_EQ(f->code, code);
  ASSERT_NE(module->debugInfo, nullptr);
  ASSERT_EQ(module->debugInfo->lines.Count(), 2u);
  const uint32_t offset =
      static_cast<uint32_t>(reinterpret_cast<const char*>(code) - module->pool.GetStart());
  EXPECT_EQ(module->debugInfo->lines[0].codeOffset, offset);
  EXPECT_EQ(module->debugInfo->lines[1].codeOffset, offset + 8);
  EXPECT_EQ(module->debugInfo->lines[1].line, 5);
  EXPECT_STREQ(module->debugInfo->fileNames[0], "f.c");
}

}  // namespace
}  // namespace tsr::test
