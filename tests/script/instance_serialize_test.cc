// An instance's members through the serialize adapters: what is written (trailing defaults are
// not), a round trip of every value kind, and streams that must be refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/serializer/serialize_input_adapter.h"
#include "script/serializer/serialize_output_adapter.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"

namespace tsr {
namespace {

using test::ScriptModule;
using Bytes = std::vector<uint8_t>;

// The encodings the adapters use, to spell expected streams out.
void Put(Bytes* out, const void* bytes, size_t size) {
  // Appends the value's bytes as they lie in memory, so streams built with it have the host's byte
  // order.
  const auto* first = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), first, first + size);
}
// One tag byte and a 16-bit count. The same encoding serves for the number of members and for the
// number of values in one member.
Bytes Count(uint16_t count) {
  Bytes out{kSerializeTagCount};
  Put(&out, &count, sizeof(count));
  return out;
}
// Two tag bytes, a 32-bit length and the characters without their terminator: "axis" takes 2 + 4 +
// 4 = 10 bytes, and the empty text ends after its length.
Bytes Text(const char* text) {
  Bytes out{kSerializeTagText, kSerializeTagWord};
  const auto length = static_cast<uint32_t>(std::strlen(text));
  Put(&out, &length, sizeof(length));
  Put(&out, text, length);
  return out;
}
Bytes Int(int32_t value) {
  Bytes out{kSerializeTagInt};
  Put(&out, &value, sizeof(value));
  return out;
}
Bytes Float(float value) {
  Bytes out{kSerializeTagFloat};
  Put(&out, &value, sizeof(value));
  return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class InstanceSerializeTest : public ::testing::Test {
 protected:
  // The member has to belong to the instance's own class, since only its index is used to find the
  // storage.
  void* Cell(Instance* instance, const Variable* member) {
    return instance->GetVariablePtr(static_cast<uint32_t>(member->memberIndex));
  }
  // The stream an instance writes, names inline (no pool given).
  Bytes Write(const Instance& instance, ContextPool* pool = nullptr) {
    MemoryBuffer buffer;
    CMemoryOutputStream stream(buffer);
    SerializeOutputAdapter output(stream, pool);
    instance.Serialize(output);
    // The adapter is gone when this returns, so its tables are kept in the fixture for tests that
    // feed them to a reader. They are taken after Serialize has filled them, and the next Write
    // replaces them.
    objects_ = output.GetObjects();
    strings_ = output.GetStrings();
    return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
  }

  ScriptModule m_;
  GenericArray<ObjectTocEntry> objects_;
  // Holds pointers, not characters: the texts must live as long as this table is used.
  GenericArray<const char*> strings_;
};

TEST_F(InstanceSerializeTest, TrailingDefaultValuesAreNotWritten) {
  ScriptContext* vm = m_.root();
  Class* type = m_.AddClass("Sample");
  const Variable* axis = m_.AddMember(type, "axis", vm->floatType, 0, 3);
  m_.AddMember(type, "zeros", vm->floatType, 0, 3);
  m_.AddMember(type, "empty", vm->stringType);
  const Variable* blank = m_.AddMember(type, "blank", vm->stringType);
  // NaN is expected to be dropped like a default: the stream below goes straight from "blank" to
  // "number".
  const Variable* nan = m_.AddMember(type, "nan", vm->floatType);
  const Variable* number = m_.AddMember(type, "number", vm->intType);
  const Variable* position = m_.AddMember(type, "position", vm->vectorType, 0, 2);
  Instance* instance = type->NewInstance(false);

  // The other two elements stay zero, so "axis" is written with a count of 1 instead of 3.
  CellFloats(Cell(instance, axis))[0] = 1.0f;
  // An empty text of a block of its own is a value; only the shared empty text is a default.
  vm->AssignStringValue("", Cell(instance, blank), true);
  *static_cast<float*>(Cell(instance, nan)) = std::numeric_limits<float>::quiet_NaN();
  *static_cast<int32_t*>(Cell(instance, number)) = -2;
  CellFloats(Cell(instance, position))[1] = 4.0f;  // first vector: (0, 4, 0); second all zero

  Bytes vector{kSerializeTagVector};
  const float xyz[3] = {0.0f, 4.0f, 0.0f};
  Put(&vector, xyz, sizeof(xyz));
  // The leading 4 counts the members written out of seven declared. Each then gives its name, its
  // own value count and its values. Trimming works on whole elements: "position" loses its second
  // vector, but the first keeps its trailing zero component.
  const Bytes expected = Join({Count(4),                             //
                               Text("axis"), Count(1), Float(1.0f),  //
                               Text("blank"), Count(1), Text(""),    //
                               Text("number"), Count(1), Int(-2),    //
                               Text("position"), Count(1), vector});
  EXPECT_EQ(Write(*instance), expected);
  instance->DeleteObject();
}

// Writes with a pool, so member names and pooled texts go to the string table while other texts
// stay inline, then rebuilds the reader's tables by hand. All seven members must arrive in a
// second instance that shares no objects with the first.
TEST_F(InstanceSerializeTest, MembersComeBackThroughBothAdapters) {
  ScriptContext* vm = m_.root();
  ManagedClass* part = m_.AddManagedClass("Part");
  ManagedClass* type = m_.AddManagedClass("Whole");
  const Variable* number = m_.AddMember(type, "number", vm->intType);
  const Variable* ratio = m_.AddMember(type, "ratio", vm->floatType);
  const Variable* where = m_.AddMember(type, "where", vm->vectorType);
  const Variable* name = m_.AddMember(type, "name", vm->stringType);
  const Variable* tags = m_.AddMember(type, "tags", vm->stringType, 0, 2);
  const Variable* strong = m_.AddMember(type, "strong", part, VAR_STRONG);
  const Variable* weak = m_.AddMember(type, "weak", part);
  RefPtr<ManagedInstance> source(static_cast<ManagedInstance*>(type->NewInstance(false)));
  RefPtr<ManagedInstance> referenced(static_cast<ManagedInstance*>(part->NewInstance(false)));

  *static_cast<int32_t*>(Cell(source.Get(), number)) = 42;
  *static_cast<float*>(Cell(source.Get(), ratio)) = 0.5f;
  CellFloats(Cell(source.Get(), where))[2] = -1.0f;
  vm->AssignStringValue("not pooled", Cell(source.Get(), name), true);
  // The cell of a string array points to its elements. Only element 1 is set, and because just
  // trailing defaults are dropped, the empty element 0 must still be written to keep the tag in
  // its place. The pooled pointer is stored as it is, so the writer can recognise it as belonging
  // to the pool.
  static_cast<char**>(CellPointer(Cell(source.Get(), tags)))[1] =
      const_cast<char*>(m_.module()->InternString("pooled tag"));
  AssignStrongRef(Cell(source.Get(), strong), referenced.Get());
  AssignWeakRef(Cell(source.Get(), weak), referenced.Get());

  Bytes stream = Write(*source, &m_.module()->pool);
  // The strong and the weak member refer to the same instance, which gets a single table entry.
  ASSERT_EQ(objects_.Count(), 1u);
  EXPECT_EQ(objects_[0].key, reinterpret_cast<uintptr_t>(referenced.Get()));
  EXPECT_EQ(strings_.Count(), 8u);  // seven member names and the pooled tag

  // The reader's owner made the referenced object and handed over the tables.
  RefPtr<ManagedInstance> copy_part(static_cast<ManagedInstance*>(part->NewInstance(false)));
  CBufferInputStream input_stream(stream.data(), stream.size());
  SerializeInputAdapter input(input_stream);
  // The tables are refilled in the order they were written, before Deserialize needs them to
  // resolve texts and objects.
  for (const char* text : strings_) input.AddString(text);
  ObjectTocEntry entry = objects_[0];
  entry.stored = 1;
  input.AddObject(entry);
  input.SetCreatedObject(0, copy_part.Get());
  RefPtr<ManagedInstance> copy(static_cast<ManagedInstance*>(type->NewInstance(false)));
  ASSERT_TRUE(copy->Deserialize(input));
  EXPECT_FALSE(input.HasError());

  EXPECT_EQ(*static_cast<int32_t*>(Cell(copy.Get(), number)), 42);
  EXPECT_EQ(*static_cast<float*>(Cell(copy.Get(), ratio)), 0.5f);
  EXPECT_EQ(CellFloats(Cell(copy.Get(), where))[2], -1.0f);
  EXPECT_STREQ(CellText(Cell(copy.Get(), name)), "not pooled");
  char** copied_tags = static_cast<char**>(CellPointer(Cell(copy.Get(), tags)));
  EXPECT_STREQ(copied_tags[0], "");
  EXPECT_STREQ(copied_tags[1], "pooled tag");
  // A strong cell holds the instance itself, a weak one a tracker that has to be resolved first.
  EXPECT_EQ(CellPointer(Cell(copy.Get(), strong)), copy_part.Get());
  EXPECT_EQ(GetTrackedInstance(static_cast<WeakPtrTracker*>(CellPointer(Cell(copy.Get(), weak)))),
            copy_part.Get());
  EXPECT_EQ(copy_part->RefCount(), 2);  // ours and the strong member's
}

// Reading an object member releases the member's old object, which may hold the last reference
// to the instance being read: the rest of the stream still lands in a live instance.
TEST_F(InstanceSerializeTest, ReadSurvivesTheReleaseOfTheReadersLastHolder) {
  ScriptContext* vm = m_.root();
  ManagedClass* type = m_.AddManagedClass("Node");
  const Variable* object = m_.AddMember(type, "object", type, VAR_STRONG);
  m_.AddMember(type, "after", vm->intType);
  // Too large for the small-block allocator: a freed node goes back to the heap at once.
  m_.AddMember(type, "padding", vm->intType, 0, 1024);
  const int32_t live_before = vm->liveInstances;
  Instance* node = type->NewInstance(false);
  Instance* old_child = type->NewInstance(false);
  RefPtr<ManagedInstance> new_child = MakeInstanceRef(type->NewInstance(false));
  // The two nodes hold each other. Reading "object" replaces old_child, whose release drops the
  // last reference to the node while "after" is still unread.
  AssignStrongRef(Cell(node, object), old_child);
  AssignStrongRef(Cell(old_child, object), node);  // the node's only holder

  // The reference word 1 means the object at index 0, the one set below.
  const Bytes bytes = Join({Count(2), Text("object"), Count(1),
                            Bytes{kSerializeTagReference, kSerializeTagWord, 1, 0, 0, 0},
                            Text("after"), Count(1), Int(9)});
  CBufferInputStream stream(bytes.data(), bytes.size());
  SerializeInputAdapter input(stream);
  input.AddObject(ObjectTocEntry{0, kNoClassName, 0, 0, 0, 1});
  input.SetCreatedObject(0, new_child.Get());
  ASSERT_EQ(vm->liveInstances, live_before + 3);
  // The node goes once the read is over; its new child stays with the test's reference.
  EXPECT_TRUE(node->Deserialize(input));
  // The node's strong reference went with it, leaving the test's own. From here on the node
  // pointer is dangling and must not be used.
  EXPECT_EQ(new_child->RefCount(), 1);
  // Of the three live instances, the node and its old child are gone: 3 - 2 = 1.
  EXPECT_EQ(vm->liveInstances, live_before + 1);
}

TEST_F(InstanceSerializeTest, HostileStreamsFailCleanly) {
  ScriptContext* vm = m_.root();
  Class* type = m_.AddClass("Target");
  Class* unrelated = m_.AddClass("Unrelated");
  const Variable* floats = m_.AddMember(type, "floats", vm->floatType, 0, 2);
  const Variable* after = m_.AddMember(type, "after", vm->intType);
  m_.AddMember(type, "object", type);
  // Keeps the pointer type's index but puts another kind in the top four bits, giving a member
  // whose kind has no written form.
  m_.AddMember(type, "typename", vm->pointerType)->typeWord =
      (KIND_TYPENAME << 28) | vm->pointerType->GetIndex();
  // The "object" member expects a Target, so this instance of another class must be refused when
  // the stream refers to it.
  Instance* stranger = unrelated->NewInstance(false);

  Bytes reference{kSerializeTagReference, kSerializeTagWord, 1, 0, 0, 0};
  // Failure comes in two forms: an unknown member makes Deserialize return false without marking
  // the adapter, while the other cases also set its error.
  const struct {
    const char* name;
    Bytes stream;
    bool sets_error;
    // Values read before a failure are not rolled back: the cut-short stream leaves 1.0 in place.
    // A count of 3 for two elements is refused before the first value is stored, so that case
    // stays at 0.
    float first_float;  // what was read before the stream failed
  } cases[] = {
      {"more values than elements",
       Join({Count(1), Text("floats"), Count(3), Float(1), Float(2), Float(3)}), true, 0.0f},
      {"unknown member",
       Join({Count(2), Text("missing"), Count(1), Int(1), Text("after"), Count(1), Int(9)}), false,
       0.0f},
      {"cut short", Join({Count(2), Text("floats"), Count(2), Float(1)}), true, 1.0f},
      {"object of another class", Join({Count(1), Text("object"), Count(1), reference}), true,
       0.0f},
      {"values of a kind that is never written",
       Join({Count(1), Text("typename"), Count(1), Int(1)}), true, 0.0f},
  };
  for (const auto& c : cases) {
    // A new instance for each case, so that the zeros checked below cannot be disturbed by an
    // earlier stream.
    Instance* instance = type->NewInstance(false);
    CBufferInputStream stream(c.stream.data(), c.stream.size());
    SerializeInputAdapter input(stream);
    ObjectTocEntry entry{0, kNoClassName, 0, 0, 0, 1};
    input.AddObject(entry);
    input.SetCreatedObject(0, stranger);

    EXPECT_FALSE(instance->Deserialize(input)) << c.name;
    EXPECT_EQ(input.HasError(), c.sets_error) << c.name;
    EXPECT_EQ(CellFloats(Cell(instance, floats))[0], c.first_float) << c.name;
    // In the unknown-member case the stream does hold 9 for "after". Finding 0 shows that reading
    // stops at the unknown name instead of skipping it.
    EXPECT_EQ(*static_cast<int32_t*>(Cell(instance, after)), 0) << c.name;
    instance->DeleteObject();
  }

  // An adapter that has already failed reads nothing more.
  const Bytes valid = Join({Count(1), Text("after"), Count(1), Int(9)});
  CBufferInputStream stream(valid.data(), valid.size());
  SerializeInputAdapter input(stream);
  // The stream is well formed, so the refusal can only come from this call.
  input.SetError();
  Instance* instance = type->NewInstance(false);
  EXPECT_FALSE(instance->Deserialize(input));
  EXPECT_EQ(*static_cast<int32_t*>(Cell(instance, after)), 0);
  instance->DeleteObject();
  stranger->DeleteObject();
}

}  // namespace
}  // namespace tsr
