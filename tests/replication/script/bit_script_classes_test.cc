// The script classes over packet handles: how their natives read script arguments, write out
// arguments and results, and what an instance without a handle does.

#include "replication/script/bit_script_classes.h"

#include "replication/script/snapshot_script_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "script/values/value_rules.h"
#include "support/network/bit_packets.h"
#include "support/process/capture_log.h"
#include "support/script/script_class_harness.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"

namespace tsr::il {
namespace {

using test::OwnedBitStream;
using test::ReaderOver;
using test::ScriptClassHarness;
using test::ScriptModule;
using test::ScriptValues;

// Builds one script module with the three packet classes and hands out instances tied to a test's
// own packet handles. Declaration order matters: the harnesses and v_ are built from m_, and held_
// comes last so that the instances are released before the classes and the module they belong to.
class BitScriptClassesTest : public ::testing::Test {
 protected:
  // A new instance of the class, held until the test ends, pointing at `handle`.
  template <class Native, class Handle>
  Native* Make(ScriptClassHarness& harness, Handle* handle) {
    Instance* made = harness.type()->NewInstance(false);
    held_.push_back(MakeInstanceRef(made));
    // The downcast is unchecked, so Native must be the class that the given harness registered.
    auto* native = static_cast<Native*>(made);
    // The handle is borrowed. Tests pass the address of a local, which is gone by the time held_
    // lets go of the instance, so releasing an instance must not touch it.
    native->handle = handle;
    return native;
  }
  // Quaternions reach the natives as a static array of four floats. The variable's cell holds a
  // pointer to the elements, which is what Floats follows.
  Variable* Quat() { return v_.Var(m_.root()->floatType, VAR_STATIC_ARRAY, 4); }
  static float* Floats(Variable* v) { return static_cast<float*>(v->value.pointer); }

  ScriptModule m_;
  ScriptValues v_{m_.module()};
  ScriptClassHarness serializer_{m_, ScriptBitSerializerClassRegistrator, "ScriptBitSerializer"};
  ScriptClassHarness writer_{m_, ScriptBitWriterClassRegistrator, "ScriptBitWriter"};
  ScriptClassHarness reader_{m_, ScriptBitReaderClassRegistrator, "ScriptBitReader"};
  std::vector<RefPtr<ManagedInstance>> held_;
};

TEST_F(BitScriptClassesTest, GenericValuesMoveTheBitsTheirKindHolds) {
  OwnedBitStream packet;
  BitWriter handle{&packet.stream, 4096};
  ScriptBitWriter* w = Make<ScriptBitWriter>(writer_, &handle);
  Variable* vector = v_.Var(m_.root()->vectorType, 0, 0);
  const float xyz[3] = {1.0f, -2.0f, 0.5f};
  std::memcpy(vector->value.pointer, xyz, sizeof(xyz));

  // The requested width is capped by the kind of value: the int asks for 40 bits and moves 32, the
  // bool asks for 20 and moves 1, the vector asks for 200 and moves 96. The position goes 32, 33,
  // 129.
  writer_.Call(w, "Write", {v_.Int(-1), v_.Int(40)});
  EXPECT_EQ(handle.TellBits(), 32u);
  writer_.Call(w, "Write", {v_.Bool(true), v_.Int(20)});
  EXPECT_EQ(handle.TellBits(), 33u);
  writer_.Call(w, "Write", {vector, v_.Int(200)});
  EXPECT_EQ(handle.TellBits(), 129u);
  // A string is not a generic value: the call logs an error and leaves the position at 129.
  const std::string log = test::CaptureLog([&] {
    writer_.Call(w, "Write", {v_.Text("x"), v_.Int(8)});
  });
  EXPECT_NE(log.find("ScriptBitWriter::Write: type 'string' not supported"), std::string::npos);
  EXPECT_EQ(handle.TellBits(), 129u);

  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream in = ReaderOver(bytes);
  BitReader reader_handle{&in};
  ScriptBitReader* r = Make<ScriptBitReader>(reader_, &reader_handle);
  // 7 bits replace the low byte only.
  Variable* partial = v_.Int(static_cast<int32_t>(0xAABBCCDD));
  Variable* ok = v_.BoolResult();
  // The first seven bits of the written -1 are all ones, so the low byte 0xDD becomes 0x7F: its
  // top bit is cleared, not kept, and the three higher bytes 0xAABBCC stay as they were.
  reader_.Call(r, "Read", {partial, v_.Int(7)}, ok);
  EXPECT_EQ(static_cast<uint32_t>(partial->value.i), 0xAABBCC7Fu);
  EXPECT_EQ(ok->value.i, 1);
  Variable* skipped = v_.Int(0);
  // Skips the other 25 bits of the int and the one bit of the bool. With the 7 already read that
  // is 33, where the vector starts.
  reader_.Call(r, "Read", {skipped, v_.Int(26)}, ok);
  Variable* back = v_.Var(m_.root()->vectorType, 0, 0);
  reader_.Call(r, "Read", {back, v_.Int(96)}, ok);
  EXPECT_EQ(std::memcmp(back->value.pointer, xyz, sizeof(xyz)), 0);
  // Unlike the writer, the reader has a result to give, and an unsupported type sets it to false.
  reader_.Call(r, "Read", {v_.Text("x"), v_.Int(8)}, ok);
  EXPECT_EQ(ok->value.i, 0);
}

// A static array's cell holds the pointer to its elements: a peer's bits must never replace it,
// nor may a write send it.
TEST_F(BitScriptClassesTest, StaticArraysOfScalarsAreNeitherReadIntoNorSent) {
  std::vector<uint8_t> bytes(16, 0x41);
  BitStream in = ReaderOver(bytes);
  BitReader reader_handle{&in};
  ScriptBitReader* r = Make<ScriptBitReader>(reader_, &reader_handle);
  // Shares the stream with the reader above, so the single position check after the loop covers
  // refused calls of both classes.
  BitSerializer serializer_handle{&in, false};
  ScriptBitSerializer* s = Make<ScriptBitSerializer>(serializer_, &serializer_handle);
  OwnedBitStream packet;
  BitWriter writer_handle{&packet.stream, 4096};
  ScriptBitWriter* w = Make<ScriptBitWriter>(writer_, &writer_handle);
  // Entity ids are read from a stream of their own, because the check after the loop expects the
  // first stream not to have moved at all.
  std::vector<uint8_t> id_bytes(64, 0x42);
  BitStream id_stream = ReaderOver(id_bytes);
  BitReader id_handle{&id_stream};
  ScriptBitReader* ids = Make<ScriptBitReader>(reader_, &id_handle);
  for (VarType* type : {m_.root()->intType, m_.root()->floatType, m_.root()->boolType}) {
    Variable* array = v_.Var(type, VAR_STATIC_ARRAY, 4);
    void* const elements = array->value.pointer;
    Variable* ok = v_.BoolResult();
    reader_.Call(r, "Read", {array, v_.Int(32)}, ok);
    EXPECT_EQ(ok->value.i, 0);
    // The two classes refuse differently: Read stores false in its result, while Serialize leaves
    // the result unwritten. A fresh variable is needed to tell the two apart.
    Variable* unset = v_.BoolResult();
    serializer_.Call(s, "Serialize", {array, v_.Int(32)}, unset);
    EXPECT_EQ(unset->value.bits, ScriptValues::kUnwritten);
    EXPECT_EQ(array->value.pointer, elements);
    reader_.Call(ids, "ReadEntityId", {array}, ok);
    EXPECT_EQ(array->value.pointer, elements);
    array->value.pointer = elements;  // the holder frees what the cell names
    // The log is captured just to keep it out of the test output; what counts is that the writer's
    // position is still 0 after the loop.
    test::CaptureLog([&] { writer_.Call(w, "Write", {array, v_.Int(64)}); });
  }
  EXPECT_EQ(in.TellBits(), 0u);
  EXPECT_EQ(writer_handle.TellBits(), 0u);
  // A native handle (no elements) is a 64-bit value in its cell, as before.
  Variable* handle = v_.Handle();
  Variable* ok = v_.BoolResult();
  reader_.Call(r, "Read", {handle, v_.Int(64)}, ok);
  EXPECT_EQ(ok->value.i, 1);
  EXPECT_EQ(handle->value.bits, 0x4141414141414141u);
  // The cell now holds bits from the packet and not an address. It is cleared so that the holder
  // does not take them for something to free.
  handle->value.pointer = nullptr;
}

// A range or an angle that is not a number raises the script error and sends nothing; half
// floats carry NaN and the infinities; a read is not refused for what its variable held.
TEST_F(BitScriptClassesTest, FloatsThatMustBeNumbersAreNotSentWhenNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  OwnedBitStream packet;
  BitWriter handle{&packet.stream, 4096};
  ScriptBitWriter* w = Make<ScriptBitWriter>(writer_, &handle);
  // Writes to the same stream as the writer, so one position check after the loop shows that
  // neither class sent anything.
  BitSerializer sending{&packet.stream, true};
  ScriptBitSerializer* s = Make<ScriptBitSerializer>(serializer_, &sending);
  for (float bad : {nan, inf, -inf}) {
    for (const char* native : {"WriteFloat01", "WriteRadian"}) {
      writer_.Call(w, native, {v_.Float(bad)});
    }
    for (const char* native : {"SerializeFloat01", "SerializeRadian"}) {
      Variable* unset = v_.BoolResult();
      serializer_.Call(s, native, {v_.Float(bad)}, unset);
      EXPECT_EQ(unset->value.bits, ScriptValues::kUnwritten) << native;
    }
  }
  EXPECT_EQ(handle.TellBits(), 0u);
  // Infinity is a valid half float and takes 16 bits. The ratio adds 8, which gives the 24 checked
  // below.
  writer_.Call(w, "WriteHalf", {v_.Float(inf)});
  writer_.Call(w, "WriteFloat01", {v_.Float(0.5f)});
  EXPECT_EQ(handle.TellBits(), 24u);

  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream in = ReaderOver(bytes);
  BitSerializer receiving{&in, false};
  ScriptBitSerializer* r = Make<ScriptBitSerializer>(serializer_, &receiving);
  // The variable starts as NaN to show that the finite check applies to sending: when receiving,
  // the old content is about to be overwritten and must not block the read.
  Variable* half = v_.Float(nan);
  Variable* ok = v_.BoolResult();
  serializer_.Call(r, "SerializeHalf", {half}, ok);
  EXPECT_EQ(half->value.f, inf);
  Variable* ratio = v_.Float(nan);
  serializer_.Call(r, "SerializeFloat01", {ratio}, ok);
  EXPECT_EQ(ok->value.i, 1);
  // The ratio travels in 8 bits, yet 0.5 has to come back exactly, not merely close.
  EXPECT_EQ(ratio->value.f, 0.5f);
}

TEST_F(BitScriptClassesTest, FailedReadsLeaveWhatEachMethodPromises) {
  std::vector<uint8_t> empty;
  BitStream in = ReaderOver(empty);
  BitReader handle{&in};
  ScriptBitReader* r = Make<ScriptBitReader>(reader_, &handle);
  Variable* ok = v_.BoolResult();

  // The stream is empty, so every read below fails. The variables start with values of their own
  // so that a cleared one can be told from one left alone.
  Variable* id = v_.Int(7);
  reader_.Call(r, "ReadRplId", {id}, ok);
  EXPECT_EQ(id->value.i, 0);
  EXPECT_EQ(ok->value.i, 0);
  Variable* half = v_.Float(2.5f);
  reader_.Call(r, "ReadHalf", {half}, ok);
  EXPECT_EQ(half->value.f, 2.5f);
  // A failed range read leaves 0, which lies outside the requested 10 to 20. A script has to look
  // at the result before it trusts the number.
  Variable* range = v_.Int(9);
  reader_.Call(r, "ReadIntRange", {range, v_.Int(10), v_.Int(20)}, ok);
  EXPECT_EQ(range->value.i, 0);
  Variable* q = Quat();
  Floats(q)[0] = 9.0f;
  reader_.Call(r, "ReadQuaternion", {q}, ok);
  // A failed quaternion read stores what the packed value 0 unpacks to, so the 9 set above must be
  // gone and all four floats must match.
  const Quaternion cleared = BitStream::UnpackQuaternion(0);
  EXPECT_EQ(std::memcmp(Floats(q), &cleared, sizeof(cleared)), 0);

  // An instance a script made points at no packet: it reads nothing and writes no result.
  ScriptBitReader* loose = Make<ScriptBitReader>(reader_, static_cast<BitReader*>(nullptr));
  Variable* untouched = v_.BoolResult();
  reader_.Call(loose, "ReadInt", {v_.Int(3)}, untouched);
  // The marker shows that nothing was stored; a stored false would look different.
  EXPECT_EQ(untouched->value.bits, ScriptValues::kUnwritten);
}

TEST_F(BitScriptClassesTest, OneSerializerRoutineWritesAndReadsBack) {
  OwnedBitStream packet;
  BitSerializer out{&packet.stream, true};
  ScriptBitSerializer* s = Make<ScriptBitSerializer>(serializer_, &out);
  Variable* q = Quat();
  const float identity[4] = {0, 0, 0, 1};
  std::memcpy(Floats(q), identity, sizeof(identity));
  const std::string log = test::CaptureLog([&] {
    // 5 does not fit the range 0 to 3. The mistake is logged, but the value is still sent, so the
    // fields after it stay where the reader expects them.
    serializer_.Call(s, "SerializeIntRange", {v_.Int(5), v_.Int(0), v_.Int(3)});
  });
  EXPECT_NE(log.find("ScriptBitSerializer::SerializeIntRange: Wrong input. Value: 5, min: 0, "
                     "max: 3"),
            std::string::npos);
  serializer_.Call(s, "SerializeEntityId", {v_.Handle(reinterpret_cast<void*>(0x1234567890))});
  serializer_.Call(s, "SerializeString", {v_.Text("hello")});
  serializer_.Call(s, "SerializeQuaternion", {q});

  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream in_stream = ReaderOver(bytes);
  BitSerializer in{&in_stream, false};
  ScriptBitSerializer* r = Make<ScriptBitSerializer>(serializer_, &in);
  Variable* range = v_.Int(0);
  Variable* entity = v_.Handle();
  Variable* text = v_.Text("");
  Variable* rotation = Quat();
  Variable* ok = v_.BoolResult();
  // The packet carries no field names: the reading side must make the same calls in the same order
  // and with the same range, since the range decides how many bits are taken.
  serializer_.Call(r, "SerializeIntRange", {range, v_.Int(0), v_.Int(3)});
  serializer_.Call(r, "SerializeEntityId", {entity});
  serializer_.Call(r, "SerializeString", {text});
  serializer_.Call(r, "SerializeQuaternion", {rotation}, ok);
  // The range 0 to 3 takes two bits, and the low two bits of 5 (binary 101) are 01, so the value
  // comes back as 1.
  EXPECT_EQ(range->value.i, 1);
  EXPECT_EQ(entity->value.bits, 0x1234567890u);
  EXPECT_STREQ(text->value.text, "hello");
  // Packing a quaternion loses some precision, so the component is compared with a tolerance.
  EXPECT_NEAR(Floats(rotation)[3], 1.0f, 1e-5f);
  EXPECT_EQ(ok->value.i, 1);
  Variable* tell = v_.IntResult();
  serializer_.Call(r, "Tell", {}, tell);
  EXPECT_EQ(static_cast<uint64_t>(tell->value.i), in.TellBits());
}

TEST(ScriptClassLinkTest, ClassesTheScriptsNeverDeclaredStillLink) {
  ScriptModule m;
  ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
  ClassRegistrator* registrators[] = {
      &ScriptBitSerializerClassRegistrator, &ScriptBitWriterClassRegistrator,
      &ScriptBitReaderClassRegistrator,     &SSnapshotClassRegistrator,
      &SSnapSerializerBaseClassRegistrator, &SSnapSerializerClassRegistrator};
  // All classes are declared before the first one is linked. With nothing in the module's scripts
  // to match, Declare itself has to supply the class that Link then finds.
  for (ClassRegistrator* r : registrators) r->Declare(args);
  for (ClassRegistrator* r : registrators) {
    EXPECT_NE(r->declared_class(), nullptr);
    EXPECT_TRUE(r->Link(args));
    EXPECT_EQ(r->linked_class(), r->declared_class());
  }
  // The registrators are globals and outlive this module, so they must drop their pointers to its
  // classes before it is destroyed.
  for (ClassRegistrator* r : registrators) r->ForgetClass(r->declared_class());
}

}  // namespace
}  // namespace tsr::il
