/*
 * Checks the byte encoding of serialized values by writing them through an output adapter into
 * memory and comparing the bytes, then feeding bytes to an input adapter and comparing what comes
 * back. Values carry no names, so reads must follow the order of the writes. Pooled texts and
 * object references are stored as numbers into two tables kept by the output adapter, and a test
 * must copy those tables into the input adapter before it reads. Damaged streams are judged by a
 * neutral return value plus the error flag, unresolved references by the lines they log.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/context/context_pool.h"
#include "script/serializer/object_toc.h"
#include "script/serializer/serialize_input_adapter.h"
#include "script/serializer/serialize_output_adapter.h"
#include "system/core/base_item.h"
#include "system/io/stream.h"
#include "system/log/log.h"
#include "system/log/log_history.h"
#include "system/log/on_log_added.h"
#include "system/memory/memory_buffer.h"

namespace tsr {
namespace {

using Bytes = std::vector<uint8_t>;

// Packs the four characters with the first in the lowest byte, so "ABCD" gives 0x44434241. The
// array reference of length 5 makes the compiler reject literals that are not exactly four
// characters long. The casts to uint8_t keep a character above 0x7F from being sign-extended into
// the higher bytes.
constexpr uint32_t Tag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
         uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// An output adapter over a memory buffer.
struct Writer {
  // The members are built in declaration order: the stream is handed the buffer and the adapter is
  // handed the stream, so the three declarations must keep their order. Without a pool, texts are
  // written inline.
  explicit Writer(ContextPool* pool = nullptr) : stream(buffer), adapter(stream, pool) {}
  Bytes Written() const { return Bytes(buffer.Data(), buffer.Data() + buffer.Size()); }

  MemoryBuffer buffer;
  CMemoryOutputStream stream;
  SerializeOutputAdapter adapter;
};

// A memory stream that remembers the largest read asked of it.
class RecordingInputStream final : public CInputStream {
 public:
  RecordingInputStream(const void* data, uint64_t size) : inner_(data, size) {}

  bool IsOpen() const override { return inner_.IsOpen(); }
  uint64_t Seek(uint64_t position) override { return inner_.Seek(position); }
  uint64_t Tell() const override { return inner_.Tell(); }
  void Close() override { inner_.Close(); }
  uint64_t Read(void* destination, uint64_t count) override {
    // Notes the size asked for, not the size delivered, so an oversized request is visible even
    // when the stream holds only a few bytes.
    if (count > largest_read) largest_read = count;
    return inner_.Read(destination, count);
  }
  uint64_t GetRemaining() const override { return inner_.GetRemaining(); }
  uint64_t Skip(uint64_t count) override { return inner_.Skip(count); }

  uint64_t largest_read = 0;

 private:
  CBufferInputStream inner_;
};

// An input adapter over a copy of `bytes`.
struct Reader {
  // The stream is given a pointer into this object's own bytes, so they must be declared, and
  // therefore initialized, before it.
  explicit Reader(Bytes data)
      : bytes(std::move(data)), stream(bytes.data(), bytes.size()), adapter(stream) {}

  Bytes bytes;
  RecordingInputStream stream;
  SerializeInputAdapter adapter;
};

// The lines that reach the log history while it lives.
class LogRecorder : public EventHandler {
 public:
  struct Line {
    uint32_t level;
    int32_t category;
    std::string text;
  };

  // Listening starts here and ends in the destructor, so the history does not go on calling a
  // recorder that is gone. Create one only after the setup whose log lines should not count.
  LogRecorder() { GetLogHistory().AddListener(this); }
  ~LogRecorder() override { GetLogHistory().RemoveListener(this); }

  int32_t OnEvent(Event& event) override {
    // The cast gives null for other kinds of event, which are ignored. The text is copied into a
    // std::string, so a recorded line does not depend on the log entry staying alive.
    if (const OnLogAdded* added = ItemCast<OnLogAdded>(&event)) {
      lines.push_back({added->entry()->level, added->entry()->category,
                       std::string(added->entry()->text.c_str())});
    }
    return 0;
  }

  std::vector<Line> lines;
};

// Lets a test compare a logged message without fixing what precedes it in the line. The size check
// comes first because the unsigned subtraction would wrap for a text shorter than the ending.
bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Fixes the exact bytes of each kind of value: a prefix of one byte, or two for texts and
// references, then the value with its lowest byte first. For example, -2 is 0xFFFFFFFE and is
// stored as FE FF FF FF, and 1.0f is 0x3F800000, stored as 00 00 80 3F. A null text has the length
// 0xFFFFFFFF and an empty one the length 0, so the two stay distinct. Inline text has no
// terminating zero.
TEST(SerializeAdapterTest, ValueEncodings) {
  struct Case {
    const char* name;
    std::function<void(SerializeOutputAdapter&)> write;
    Bytes bytes;
  };
  // Static, because the lambdas below capture nothing and still take the addresses of these
  // values.
  static const int32_t kOne = 1;
  static const int32_t kMinusTwo = -2;
  static const float kFloatOne = 1.0f;
  static const float kVector[3] = {1.0f, 2.0f, -3.0f};
  static const uint16_t kThree = 3;
  // Only the address of this matters. The first object referenced gets id 1, since id 0 means a
  // null reference.
  static int object = 0;
  const Case cases[] = {
      {"int 1", [](auto& a) { a.WriteInt(&kOne); }, {0x08, 0x01, 0x00, 0x00, 0x00}},
      {"int -2", [](auto& a) { a.WriteInt(&kMinusTwo); }, {0x08, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"float 1", [](auto& a) { a.WriteFloat(&kFloatOne); }, {0x0A, 0x00, 0x00, 0x80, 0x3F}},
      {"vector",
       [](auto& a) { a.WriteVector(kVector); },
       {0x0D, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0xC0}},
      {"count 3", [](auto& a) { a.WriteCount(&kThree); }, {0x07, 0x03, 0x00}},
      {"null text", [](auto& a) { a.WriteString(nullptr); }, {0x00, 0x09, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"empty text", [](auto& a) { a.WriteString(""); }, {0x00, 0x09, 0x00, 0x00, 0x00, 0x00}},
      {"inline text",
       [](auto& a) { a.WriteString("ab"); },
       {0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 'a', 'b'}},
      {"null reference",
       [](auto& a) { a.WriteReference(Tag("ABCD"), nullptr); },
       {0x13, 0x09, 0x00, 0x00, 0x00, 0x00}},
      {"first reference",
       [](auto& a) { a.WriteReference(Tag("ABCD"), &object); },
       {0x13, 0x09, 0x01, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new writer for each case keeps the expected bytes independent of earlier cases; a shared
    // one would also carry over its object ids.
    Writer writer;
    c.write(writer.adapter);
    EXPECT_EQ(writer.Written(), c.bytes);
  }
}

// A text is recognized by its address in the pool, not by its characters. Such a text is stored as
// its table index with the top bit set, so index 1 becomes 0x80000001, written 01 00 00 80.
// Repeating a pooled text reuses its index and adds no entry.
TEST(SerializeAdapterTest, PooledTextGoesToTheStringTableOnce) {
  ContextPool pool(1024);
  const char* hello = pool.AddText("hello");
  const char* world = pool.AddText("world");
  Writer writer(&pool);
  writer.adapter.WriteString(hello);
  writer.adapter.WriteString(world);
  writer.adapter.WriteString(hello);
  writer.adapter.WriteString("hello");  // equal bytes, but not the pool's copy
  // The pool's empty text is an address inside the pool like the others, so it takes table index 2
  // instead of being written inline with length 0.
  writer.adapter.WriteString(pool.GetEmptyText());

  const Bytes expected = {0x00, 0x09, 0x00, 0x00, 0x00, 0x80,  // hello
                          0x00, 0x09, 0x01, 0x00, 0x00, 0x80,  // world
                          0x00, 0x09, 0x00, 0x00, 0x00, 0x80,  // hello again
                          0x00, 0x09, 0x05, 0x00, 0x00, 0x00, 'h',  'e', 'l',
                          'l',  'o',  0x00, 0x09, 0x02, 0x00, 0x00, 0x80};  // the pool's empty text
  EXPECT_EQ(writer.Written(), expected);
  const auto& strings = writer.adapter.GetStrings();
  ASSERT_EQ(strings.Count(), 3u);
  EXPECT_EQ(strings[0], hello);
  EXPECT_EQ(strings[1], world);
  EXPECT_EQ(strings[2], pool.GetEmptyText());
  // Interning a text that is already in the table returns its existing index.
  EXPECT_EQ(writer.adapter.InternString(world), 1u);
}

// The text is added only after the pool has stopped being contiguous, so deciding whether an
// address belongs to the pool cannot rest on a single address range.
TEST(SerializeAdapterTest, PoolWithChunksSendsItsCopiesToTheStringTable) {
  ContextPool pool(64);
  while (pool.IsContiguous()) pool.Allocate(16);
  const char* late = pool.AddText("late");
  // The std::string owns separate storage with the same characters, which shows again that
  // membership goes by address.
  std::string same_bytes = "late";
  Writer writer(&pool);
  writer.adapter.WriteString(late);
  writer.adapter.WriteString(same_bytes.c_str());  // outside the pool: inline
  const Bytes expected = {0x00, 0x09, 0x00, 0x00, 0x00, 0x80, 0x00, 0x09,
                          0x04, 0x00, 0x00, 0x00, 'l',  'a',  't',  'e'};
  EXPECT_EQ(writer.Written(), expected);
  ASSERT_EQ(writer.adapter.GetStrings().Count(), 1u);
  EXPECT_EQ(writer.adapter.GetStrings()[0], late);
}

// An object is identified by its address, so the three references to a share id 1 and b gets id 2.
// A tag of 0 leaves the type open: the first call creates the entry, the second fills in ABCD, and
// the later WXYZ does not replace it.
TEST(SerializeAdapterTest, ObjectsGetOneEntryAndTheFirstNonZeroTag) {
  Writer writer;
  int a = 0;
  int b = 0;
  writer.adapter.WriteReference(0, &a);
  writer.adapter.WriteReference(Tag("ABCD"), &a);
  writer.adapter.WriteReference(Tag("WXYZ"), &a);
  writer.adapter.WriteReference(Tag("BBBB"), &b);
  const Bytes expected = {0x13, 0x09, 0x01, 0x00, 0x00, 0x00, 0x13, 0x09, 0x01, 0x00, 0x00, 0x00,
                          0x13, 0x09, 0x01, 0x00, 0x00, 0x00, 0x13, 0x09, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(writer.Written(), expected);

  const auto& objects = writer.adapter.GetObjects();
  ASSERT_EQ(objects.Count(), 2u);
  EXPECT_EQ(objects[0].type_tag, Tag("ABCD"));
  EXPECT_EQ(objects[0].key, reinterpret_cast<uintptr_t>(&a));
  // Registering sets just the tag and the key. The class name, the block and the stored mark keep
  // their empty values, and a reader needs the stored mark set before it will resolve the entry.
  EXPECT_EQ(objects[0].class_name, kNoClassName);
  EXPECT_EQ(objects[0].block_offset, 0u);
  EXPECT_EQ(objects[0].block_size, 0u);
  EXPECT_EQ(objects[0].stored, 0u);
  EXPECT_EQ(objects[1].type_tag, Tag("BBBB"));
  // A null object gets id 0 and must not add an entry.
  EXPECT_EQ(writer.adapter.RegisterObject(0, nullptr), 0u);
  EXPECT_EQ(objects.Count(), 2u);
}

TEST(SerializeAdapterTest, AddressesAlikeInTheirLowBitsGetDistinctIds) {
  Writer writer;
  // Never dereferenced: only the addresses matter.
  const auto* first = reinterpret_cast<const void*>(uintptr_t{0x100001000});
  // Both addresses have 0x00001000 as their low 32 bits. A lookup that compared only that half
  // would merge two objects into one id.
  const auto* second = reinterpret_cast<const void*>(uintptr_t{0x200001000});
  const uint32_t first_id = writer.adapter.RegisterObject(Tag("AAAA"), first);
  const uint32_t second_id = writer.adapter.RegisterObject(Tag("AAAA"), second);
  EXPECT_NE(first_id, second_id);
  EXPECT_NE(first_id, 0u);
  EXPECT_NE(second_id, 0u);
  // Registering a known address again returns the id it already has, so this also works as a
  // lookup.
  EXPECT_EQ(writer.adapter.RegisterObject(0, first), first_id);
  EXPECT_EQ(writer.adapter.RegisterObject(0, second), second_id);
  EXPECT_EQ(writer.adapter.GetObjects().Count(), 2u);
}

// Pins down the capacities of the table as it fills: 4 at first, 9 when the fifth entry arrives (2
// * 4 + 1) and 19 when the tenth does (2 * 9 + 1).
TEST(SerializeAdapterTest, TableOfContentsGrowthAndReserve) {
  Writer writer;
  // Sized once and not resized afterwards, because the addresses of its elements serve as the keys
  // of the entries.
  std::vector<int> objects(12);
  std::vector<uint32_t> capacities;
  for (int& object : objects) {
    writer.adapter.RegisterObject(0, &object);
    capacities.push_back(writer.adapter.GetObjects().Capacity());
  }
  EXPECT_EQ(capacities[0], 4u);
  EXPECT_EQ(capacities[4], 9u);
  EXPECT_EQ(capacities[9], 19u);

  // A larger request sets the capacity to exactly that number. The smaller one that follows
  // shrinks it, but only to the 12 entries held.
  writer.adapter.ReserveObjects(40);
  EXPECT_EQ(writer.adapter.GetObjects().Capacity(), 40u);
  // Asking for less than the entries held keeps them all: ids already written need them.
  writer.adapter.ReserveObjects(3);
  ASSERT_EQ(writer.adapter.GetObjects().Count(), 12u);
  EXPECT_EQ(writer.adapter.GetObjects().Capacity(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(writer.adapter.GetObjects()[i].key, reinterpret_cast<uintptr_t>(&objects[i]));
    // Looking each object up again must give the id of its old position, which shows that neither
    // change of capacity disturbed the lookup.
    EXPECT_EQ(writer.adapter.RegisterObject(0, &objects[i]), ObjectIdOfEntry(i));
  }
}

// Writes one of each kind of value, including edge cases, and reads them back in the same order.
// The short text after the 20000-character one shows that the reader stops exactly at the end of
// the long text.
TEST(SerializeAdapterTest, ValuesRoundTrip) {
  ContextPool pool(1024);
  const char* pooled = pool.AddText("pooled");
  const std::string long_text(20000, 'x');
  int a = 0;
  int b = 0;

  Writer writer(&pool);
  const int32_t number = -123456;
  const float real = 2.5f;
  const float vector[3] = {0.5f, -1.0f, 1e30f};
  const uint16_t count = 65535;
  writer.adapter.WriteInt(&number);
  writer.adapter.WriteFloat(&real);
  writer.adapter.WriteVector(vector);
  writer.adapter.WriteCount(&count);
  writer.adapter.WriteString(nullptr);
  writer.adapter.WriteString("");
  writer.adapter.WriteString("inline");
  writer.adapter.WriteString(pooled);
  writer.adapter.WriteString(long_text.c_str());
  writer.adapter.WriteString("after");
  // b is referenced before a, so b becomes entry 0 and a entry 1. That is why copies[0] stands for
  // b when the references are read.
  writer.adapter.WriteReference(Tag("AAAA"), &b);
  writer.adapter.WriteReference(Tag("AAAA"), &a);
  writer.adapter.WriteReference(Tag("AAAA"), nullptr);
  writer.adapter.WriteReference(Tag("AAAA"), &b);

  // The owner's part: hand the tables over and create the objects.
  Reader reader(writer.Written());
  for (const char* text : writer.adapter.GetStrings()) reader.adapter.AddString(text);
  int copies[2] = {};
  for (ObjectTocEntry entry : writer.adapter.GetObjects()) {
    // The output adapter leaves the stored mark at 0, and a reference to an entry that is not
    // stored reads as null, so the mark is set on the copy handed over.
    entry.stored = 1;
    reader.adapter.AddObject(entry);
  }
  // Takes the entry's index, counted from 0, while the ids in the stream count from 1.
  reader.adapter.SetCreatedObject(0, &copies[0]);
  reader.adapter.SetCreatedObject(1, &copies[1]);

  SerializeInputAdapter& in = reader.adapter;
  EXPECT_EQ(in.ReadInt(), number);
  EXPECT_EQ(in.ReadFloat(), real);
  float read_vector[3] = {};
  in.ReadVector(read_vector);
  // Compares the bits, since a float must come back unchanged and not merely close.
  EXPECT_EQ(std::memcmp(read_vector, vector, sizeof(vector)), 0);
  EXPECT_EQ(in.ReadCount(), count);
  EXPECT_EQ(in.ReadString(), nullptr);
  EXPECT_STREQ(in.ReadString(), "");
  EXPECT_STREQ(in.ReadString(), "inline");
  // Compares pointers, not characters: a text from the string table comes back as the very address
  // that was put in the table.
  EXPECT_EQ(in.ReadString(), pooled);
  const char* long_read = in.ReadString();
  ASSERT_NE(long_read, nullptr);
  EXPECT_EQ(std::string(long_read), long_text);
  EXPECT_STREQ(in.ReadString(), "after");
  EXPECT_EQ(in.ReadReference(Tag("AAAA")), &copies[0]);
  EXPECT_EQ(in.ReadReference(Tag("AAAA")), &copies[1]);
  EXPECT_EQ(in.ReadReference(Tag("AAAA")), nullptr);
  // A tag of 0 accepts an object of whatever type, here the one stored as AAAA.
  EXPECT_EQ(in.ReadReference(0), &copies[0]);
  EXPECT_FALSE(in.HasError());

  // Past the end: a short read.
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_TRUE(in.HasError());
}

// Walks through the ways a reference can fail to resolve. They are logged and do not raise the
// error flag, because the stream itself was read correctly; reading can go on after them.
TEST(SerializeAdapterTest, ReferenceProblemsAreLogged) {
  // Entry 0 stored and created, 1 stored but not created, 2 not stored; id 9 has no entry.
  Bytes bytes;
  // Ids count from 1, so 1, 2 and 3 name entries 0, 1 and 2.
  for (uint8_t id : {1, 2, 3, 9, 1}) {
    const Bytes reference = {0x13, 0x09, id, 0x00, 0x00, 0x00};
    bytes.insert(bytes.end(), reference.begin(), reference.end());
  }
  Reader reader(bytes);
  reader.adapter.AddString("MyClass");
  // The second value is the class name as a string table index: 0 names "MyClass", and
  // kNoClassName appears as 'NULL' in the log.
  const ObjectTocEntry entries[] = {
      {Tag("ABCD"), 0, 0, 0, 0, 1},
      {Tag("ABCD"), kNoClassName, 0, 0, 0, 1},
      {Tag("ABCD"), 0, 0, 0, 0, 0},
  };
  for (const ObjectTocEntry& entry : entries) reader.adapter.AddObject(entry);
  int created = 0;
  reader.adapter.SetCreatedObject(0, &created);

  LogRecorder log;
  SerializeInputAdapter& in = reader.adapter;
  // A type mismatch is only reported; the object is still returned.
  EXPECT_EQ(in.ReadReference(Tag("WXYZ")), &created);
  EXPECT_EQ(in.ReadReference(Tag("ABCD")), nullptr);
  EXPECT_EQ(in.ReadReference(Tag("ABCD")), nullptr);
  EXPECT_EQ(in.ReadReference(Tag("ABCD")), nullptr);
  EXPECT_EQ(in.ReadReference(0), &created);
  EXPECT_FALSE(in.HasError());

  const LogRecorder::Line expected[] = {
      {NORMAL, DEFAULT,
       "Referencing object as different type. Stored type 'ABCD', referenced as 'WXYZ'"},
      {ERROR, DEFAULT,
       "SerializeInputAdapter::ReadReference - Not created object. Type 'ABCD', Class 'NULL'"},
      {NORMAL, DEFAULT,
       "SerializeInputAdapter::ReadReference - Not stored object. Type 'ABCD', Class 'MyClass'"},
      {ERROR, DEFAULT,
       "SerializeInputAdapter::ReadReference - Object not presented in TOC. Type 'ABCD'"},
  };
  // Five references are read but four lines are expected: the last read passes tag 0, which skips
  // the type comparison and logs nothing.
  ASSERT_EQ(log.lines.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log.lines[i].level, expected[i].level);
    EXPECT_EQ(log.lines[i].category, expected[i].category);
    EXPECT_TRUE(EndsWith(log.lines[i].text, expected[i].text)) << log.lines[i].text;
  }
}

// While one entry is being read, the blocks of entries after it in the table are jumped over,
// because their bytes belong to other objects. An integer takes 5 bytes: the prefix and four bytes
// of value.
TEST(SerializeAdapterTest, ReadStepsOverTheBlocksOfFollowingEntries) {
  // Five integers 1 to 5 at offsets 0, 5, 10, 15 and 20.
  Writer writer;
  for (int32_t value = 1; value <= 5; ++value) writer.adapter.WriteInt(&value);

  struct Block {
    uint32_t offset;
    uint32_t size;
  };
  struct Case {
    const char* name;
    uint32_t current;
    std::vector<Block> blocks;
    std::vector<int32_t> values;
  };
  // With entry 0 current and blocks at 5 and 15, the reader takes 1 at offset 0, jumps from 5 to
  // 10 for 3, then from 15 to 20 for 5. In the nested case it jumps from 5 to 15 and must not go
  // back to the inner block at 10. Adjacent blocks need two jumps before a single read, 5 to 10 to
  // 15. With the last entry current, no entry follows and nothing is skipped.
  const Case cases[] = {
      {"no current entry", kNoTocEntry, {{0, 25}, {5, 5}, {15, 5}}, {1, 2, 3, 4, 5}},
      {"two separate blocks", 0, {{0, 25}, {5, 5}, {15, 5}}, {1, 3, 5}},
      {"a block nested in the next", 0, {{0, 25}, {5, 10}, {10, 5}}, {1, 4, 5}},
      {"adjacent blocks", 0, {{0, 25}, {5, 5}, {10, 5}}, {1, 4, 5}},
      {"reading the last block", 2, {{0, 25}, {5, 5}, {10, 5}}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(writer.Written());
    for (const Block& block : c.blocks) {
      reader.adapter.AddObject(ObjectTocEntry{0, kNoClassName, 0, block.offset, block.size, 1});
    }
    reader.adapter.SetCurrentEntry(c.current);
    std::vector<int32_t> values;
    for (size_t i = 0; i < c.values.size(); ++i) values.push_back(reader.adapter.ReadInt());
    EXPECT_EQ(values, c.values);
    EXPECT_FALSE(reader.adapter.HasError());
    // One more read must fail, which proves that the expected values used up the whole stream.
    reader.adapter.ReadInt();
    EXPECT_TRUE(reader.adapter.HasError());
  }
}

// Each case ends early or names something that does not exist. The read must then return its
// neutral value, which is null or zero, and raise the error flag.
TEST(SerializeAdapterTest, DamagedInputFailsWithTheErrorFlag) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::function<bool(SerializeInputAdapter&)> read_is_neutral;
  };
  const auto null_text = [](SerializeInputAdapter& in) { return in.ReadString() == nullptr; };
  // The table holds one text, so 0x80000001, index 1, is the first index out of range. The far
  // case stops at 0xFFFFFFFE because 0xFFFFFFFF means a null text. 0x7FFFFFFF is the largest value
  // without the top bit, and so the longest inline length that can be expressed.
  const Case cases[] = {
      {"string index past the table", {0x00, 0x09, 0x01, 0x00, 0x00, 0x80}, null_text},
      {"string index far past the table", {0x00, 0x09, 0xFE, 0xFF, 0xFF, 0xFF}, null_text},
      {"huge inline length", {0x00, 0x09, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}, null_text},
      {"inline length one past the stream",
       {0x00, 0x09, 0x03, 0x00, 0x00, 0x00, 'a', 'b'},
       null_text},
      {"text without its length", {0x00, 0x09, 0x03, 0x00}, null_text},
      {"empty stream", {}, null_text},
      {"int cut short",
       {0x08, 0x01, 0x02, 0x03},
       [](SerializeInputAdapter& in) { return in.ReadInt() == 0; }},
      {"float without its value",
       {0x0A},
       [](SerializeInputAdapter& in) { return in.ReadFloat() == 0.0f; }},
      {"count cut short",
       {0x07, 0x05},
       [](SerializeInputAdapter& in) { return in.ReadCount() == 0; }},
      {"vector cut short",
       {0x0D, 0x00, 0x00, 0x80, 0x3F, 0x00},
       [](SerializeInputAdapter& in) {
         // Filled with nines to show that all three are overwritten. The stream holds the whole
         // first component, 1.0f, yet it too must come back as 0.
         float xyz[3] = {9.0f, 9.0f, 9.0f};
         in.ReadVector(xyz);
         return xyz[0] == 0.0f && xyz[1] == 0.0f && xyz[2] == 0.0f;
       }},
      {"reference cut short",
       {0x13, 0x09, 0x01, 0x00},
       [](SerializeInputAdapter& in) { return in.ReadReference(0) == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(c.bytes);
    // One valid text and one created object are supplied so that a wrong success would show. The
    // shortened reference, for instance, would give id 1 and return this object if its missing
    // bytes were taken as zeros.
    reader.adapter.AddString("only");
    reader.adapter.AddObject(ObjectTocEntry{0, kNoClassName, 0, 0, 0, 1});
    int created = 0;
    reader.adapter.SetCreatedObject(0, &created);
    EXPECT_TRUE(c.read_is_neutral(reader.adapter));
    EXPECT_TRUE(reader.adapter.HasError());
    // A length taken from the stream is checked before anything is read for it: no read asks
    // for more than the largest fixed-size value, a vector.
    EXPECT_LE(reader.stream.largest_read, 12u);
  }
}

// The returned text lives in storage that later calls reuse, so a caller may hold at most five
// results at once. Tag 0 is a special case that gives four spaces instead of an empty text.
TEST(SerializeAdapterTest, FormatTypeTagKeepsTheLatestFiveResults) {
  EXPECT_STREQ(FormatTypeTag(0), "    ");
  EXPECT_STREQ(FormatTypeTag(Tag("ABCD")), "ABCD");
  EXPECT_STREQ(FormatTypeTag(0x41), "A");  // lowest byte first; a zero byte ends the text

  const char* names[] = {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG"};
  std::vector<const char*> results;
  for (const char* name : names) {
    uint32_t tag = 0;
    std::memcpy(&tag, name, 4);
    results.push_back(FormatTypeTag(tag));
  }
  // Seven calls were made, so only results 2 to 6 are checked; the storage of the first two may
  // have been reused.
  for (size_t i = results.size() - 5; i < results.size(); ++i) EXPECT_STREQ(results[i], names[i]);
}

}  // namespace
}  // namespace tsr
