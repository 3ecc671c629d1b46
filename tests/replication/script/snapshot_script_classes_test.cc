// The snapshot script classes: cursors made by MakeWriter and MakeReader, the byte natives on
// script values, and what a cursor keeps of its snapshot.

#include "replication/script/snapshot_script_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/instances/instance.h"
#include "script/values/value_rules.h"
#include "support/script/script_class_harness.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"

namespace tsr::il {
namespace {

using test::ScriptClassHarness;
using test::ScriptModule;
using test::ScriptValues;

class SnapshotScriptClassesTest : public ::testing::Test {
 protected:
  // A script variable holding a new snapshot of `capacity` bytes.
  Variable* NewSnapshot(int32_t capacity) {
    Instance* made = CreateInstance(m_.module(), snapshots_.type(), false, &capacity);
    Variable* holder = v_.Object(snapshots_.type(), made);
    return holder;
  }
  static SSnapshot* SnapshotIn(Variable* holder) {
    return static_cast<SSnapshot*>(static_cast<Instance*>(holder->value.pointer));
  }
  Variable* Make(const char* maker, Variable* snapshot) {
    Variable* cursor = v_.Object(cursors_.type());
    cursors_.Call(nullptr, maker, {snapshot}, cursor);
    return cursor;
  }
  static Instance* In(Variable* holder) { return static_cast<Instance*>(holder->value.pointer); }
  bool CallBool(Variable* cursor, const char* name, std::vector<Variable*> args) {
    Variable* ok = v_.BoolResult();
    bases_.Call(In(cursor), name, std::move(args), ok);
    EXPECT_NE(ok->value.bits, ScriptValues::kUnwritten) << name;
    return ok->value.i != 0;
  }
  int32_t CallInt(ScriptClassHarness& harness, Variable* cursor, const char* name,
                  std::vector<Variable*> args) {
    Variable* result = v_.IntResult();
    harness.Call(In(cursor), name, std::move(args), result);
    return result->value.i;
  }

  ScriptModule m_;
  ScriptClassHarness snapshots_{m_, SSnapshotClassRegistrator, "SSnapshot"};
  ScriptClassHarness bases_{m_, SSnapSerializerBaseClassRegistrator, "SSnapSerializerBase"};
  ScriptClassHarness cursors_{m_, SSnapSerializerClassRegistrator, "SSnapSerializer"};
  ScriptValues v_{m_.module()};
};

TEST_F(SnapshotScriptClassesTest, WriterAndReaderOverOneSnapshot) {
  Variable* snapshot = NewSnapshot(16);
  Variable* writer = Make("MakeWriter", snapshot);
  ASSERT_NE(In(writer), nullptr);
  Variable* vector = v_.Var(m_.root()->vectorType, 0, 0);
  const float xyz[3] = {1, 2, 3};
  std::memcpy(vector->value.pointer, xyz, sizeof(xyz));
  // n is capped by the value's storage: 4 bytes of an int, 12 of a vector.
  EXPECT_TRUE(CallBool(writer, "SerializeBytes", {v_.Int(0x01020304), v_.Int(40)}));
  EXPECT_TRUE(CallBool(writer, "SerializeBytes", {vector, v_.Int(12)}));
  bases_.Call(In(writer), "SerializeString", {v_.Text("abc")});
  EXPECT_EQ(CallInt(bases_, writer, "Tell", {}), 23);
  EXPECT_EQ(SnapshotIn(snapshot)->snapshot.capacity(), 32u);
  EXPECT_EQ(CallInt(cursors_, writer, "Seek", {v_.Int(100)}), 32);

  Variable* reader = Make("MakeReader", snapshot);
  EXPECT_EQ(CallInt(cursors_, reader, "Seek", {v_.Int(100)}), 23);
  EXPECT_EQ(CallInt(cursors_, reader, "Seek", {v_.Int(0)}), 0);
  EXPECT_TRUE(CallBool(reader, "Compare", {v_.Int(0x01020304), v_.Int(4)}));
  Variable* back = v_.Var(m_.root()->vectorType, 0, 0);
  EXPECT_TRUE(CallBool(reader, "SerializeBytes", {back, v_.Int(12)}));
  EXPECT_EQ(std::memcmp(back->value.pointer, xyz, sizeof(xyz)), 0);
  EXPECT_FALSE(CallBool(reader, "CompareString", {v_.Text("abd")}));
  EXPECT_EQ(CallInt(cursors_, reader, "Seek", {v_.Int(16)}), 16);
  Variable* text = v_.Text("");
  bases_.Call(In(reader), "SerializeString", {text});
  EXPECT_STREQ(text->value.text, "abc");
  // Nothing is left to read: 4 bytes at 23 of 23 fail without moving.
  EXPECT_FALSE(CallBool(reader, "SerializeBytes", {v_.Int(0), v_.Int(4)}));
  EXPECT_EQ(CallInt(bases_, reader, "Tell", {}), 23);

  // Another reader compares stored strings with this one.
  Variable* other = Make("MakeReader", snapshot);
  EXPECT_EQ(CallInt(cursors_, other, "Seek", {v_.Int(16)}), 16);
  EXPECT_EQ(CallInt(cursors_, reader, "Seek", {v_.Int(16)}), 16);
  EXPECT_TRUE(CallBool(reader, "CompareStringSnapshots", {other}));
}

// A static array's cell holds the pointer to its elements: snapshot bytes (a peer's, once
// decoded) must never replace it, nor be compared with it.
TEST_F(SnapshotScriptClassesTest, StaticArraysOfScalarsAreNeitherReadIntoNorCompared) {
  Variable* snapshot = NewSnapshot(16);
  Variable* writer = Make("MakeWriter", snapshot);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(CallBool(writer, "SerializeBytes", {v_.Int(0x41414141), v_.Int(4)}));
  }
  Variable* reader = Make("MakeReader", snapshot);
  for (VarType* type : {m_.root()->intType, m_.root()->floatType}) {
    Variable* array = v_.Var(type, VAR_STATIC_ARRAY, 4);
    void* const elements = array->value.pointer;
    for (const char* native : {"SerializeBytes", "Compare"}) {
      SCOPED_TRACE(native);
      Variable* unset = v_.BoolResult();
      bases_.Call(In(reader), native, {array, v_.Int(4)}, unset);
      EXPECT_EQ(unset->value.bits, ScriptValues::kUnwritten);
      EXPECT_EQ(array->value.pointer, elements);
      array->value.pointer = elements;  // the holder frees what the cell names
    }
  }
  EXPECT_EQ(CallInt(bases_, reader, "Tell", {}), 0);
}

TEST_F(SnapshotScriptClassesTest, CursorKeepsItsSnapshotAfterTheScriptDropsIt) {
  Variable* snapshot = NewSnapshot(4);
  Variable* writer = Make("MakeWriter", snapshot);
  AssignObjectValue(snapshot, snapshot, nullptr);
  // Grows the dropped snapshot's block: the cursor's reference keeps it live.
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(CallBool(writer, "SerializeBytes", {v_.Int(i), v_.Int(4)}));
  }
  EXPECT_EQ(CallInt(bases_, writer, "Tell", {}), 64);
}

TEST_F(SnapshotScriptClassesTest, BytesReadIntoATextReplaceOnlyTheVariablesOwnCopy) {
  Variable* snapshot = NewSnapshot(8);
  Variable* writer = Make("MakeWriter", snapshot);
  EXPECT_TRUE(CallBool(writer, "SerializeBytes", {v_.Text("WXYZ!"), v_.Int(8)}));
  EXPECT_EQ(CallInt(bases_, writer, "Tell", {}), 6);

  // A text variable holding a pooled constant, as a script literal leaves it.
  const char* pooled = m_.module()->InternString("abcd");
  Variable* text = v_.Var(m_.root()->stringType);
  text->value.text = const_cast<char*>(pooled);
  Variable* reader = Make("MakeReader", snapshot);
  EXPECT_TRUE(CallBool(reader, "SerializeBytes", {text, v_.Int(5)}));
  EXPECT_STREQ(pooled, "abcd");
  EXPECT_STREQ(text->value.text, "WXYZ");
  // The length, not the terminator, bounds the read.
  EXPECT_EQ(CallInt(bases_, reader, "Tell", {}), 4);
}

}  // namespace
}  // namespace tsr::il
