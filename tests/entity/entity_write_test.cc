/*
 * Writes entity sources as text with EntityWriteToStream and checks what arrives: the exact text,
 * its return as equal values through LoadContainer, long text written whole, and false for a
 * stream that is null, closed, short or full. Text goes to a recording stream that can cut writes
 * short, to memory, or to a file on disk. Loading it back needs a registry that already knows both
 * the entity and the component class.
 */
#include "entity/sources/entity_write.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "entity/entity_test_classes.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/class_registry.h"
#include "support/files/resource_names.h"
#include "system/io/disk_file_system.h"
#include "system/io/file_stream.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

using test::MakeName;
using test::TestEntityClass;

// An open stream that takes at most `limit` bytes per write and counts writes.
class LimitedStream : public COutputStream {
 public:
  explicit LimitedStream(uint64_t limit) : limit_(limit) {}
  bool IsOpen() const override { return true; }
  // Seeking moves nothing, since writes append to `text` and Tell gives the number of bytes taken
  // so far.
  uint64_t Seek(uint64_t position) override { return position; }
  uint64_t Tell() const override { return text.size(); }
  void Close() override {}
  // A result below `count` is how the stream shows that it fell short: with a limit of 10, a write
  // of 50 bytes stores 10 and returns 10. With UINT64_MAX everything is taken.
  uint64_t Write(const void* source, uint64_t count) override {
    ++writes;
    const uint64_t taken = count < limit_ ? count : limit_;
    text.append(static_cast<const char*>(source), taken);
    return taken;
  }

  std::string text;
  // Calls that were cut short count too, so a test can tell a single write from a retry.
  int writes = 0;

 private:
  uint64_t limit_;
};

class EntityWriteTest : public test::EntityClassesTest {
 protected:
  // A prefab with a value, two components and a tag array.
  RefPtr<EntitySource> Door() {
    RefPtr<EntitySource> door = Source(MakeName(0, "prefabs/door.et"));
    *door->GetWritableValue<VariableType::kInteger>(TestEntityClass::kHealth) = 5;
    // With health, components and tags all set, each variable of the class has to appear in the
    // text, in the order of declaration.
    SetComponents(door.Get(), {1, 2});
    auto* tags = door->GetWritableArray<VariableType::kIntegerArray>(TestEntityClass::kTags);
    tags->Push(4);
    tags->Push(8);
    return door;
  }
};

TEST_F(EntityWriteTest, WritesThePrefabTextInOneWrite) {
  RefPtr<EntitySource> door = Door();
  LimitedStream stream(UINT64_MAX);
  ASSERT_TRUE(EntityWriteToStream(door.Get(), &stream));
  // One call means that the whole text is built before the stream sees any of it.
  EXPECT_EQ(stream.writes, 1);
  // Unnamed, since the file is its own; arrays one element per line.
  EXPECT_EQ(stream.text,
            "TestEntity {\n"
            " health 5\n"
            " components {\n"
            "  TestComponent {\n"
            "   size 1\n"
            "  }\n"
            "  TestComponent {\n"
            "   size 2\n"
            "  }\n"
            " }\n"
            " tags {\n"
            "  4\n"
            "  8\n"
            " }\n"
            "}");
}

TEST_F(EntityWriteTest, TheTextLoadsBackAsTheSameEntity) {
  RefPtr<EntitySource> door = Door();
  MemoryBuffer buffer;
  CMemoryOutputStream out(buffer);
  ASSERT_TRUE(EntityWriteToStream(door.Get(), &out));

  // The text names its classes, TestEntity outside and TestComponent inside, and the loader looks
  // both up here.
  ClassRegistry registry;
  registry.AddClass(&entity_class_);
  registry.AddClass(&component_class_);
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  CBufferInputStream in(buffer.Data(), buffer.Size());
  RefPtr<BaseContainer> loaded;
  LoadContainer(&adapter, loaded, MakeName(0, "prefabs/door.et"), &in, &registry, nullptr);
  ASSERT_TRUE(adapter.Succeeded());
  // The cast succeeds because the entity class overrides CreateContainer to make an EntitySource.
  auto* source = ItemCast<EntitySource>(loaded.Get());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetInt(TestEntityClass::kHealth), 5);
  ASSERT_EQ(source->GetComponentCount(), 2);
  EXPECT_EQ(source->GetComponent(0)->GetInt(0), 1);
  EXPECT_EQ(source->GetComponent(1)->GetInt(0), 2);
}

TEST_F(EntityWriteTest, TextLargerThanTheFirstBufferIsWrittenWhole) {
  RefPtr<EntitySource> source = Source();
  auto* tags = source->GetWritableArray<VariableType::kIntegerArray>(TestEntityClass::kTags);
  for (int32_t i = 0; i < 300000; ++i) tags->Push(1000000 + i);  // about 2.7 MB of text
  LimitedStream stream(UINT64_MAX);
  ASSERT_TRUE(EntityWriteToStream(source.Get(), &stream));
  EXPECT_EQ(stream.writes, 1);
  // Guards the premise of the test: if the buffer constant outgrows this text, more tags are
  // needed for the text to exceed the first buffer again.
  ASSERT_GT(stream.text.size(), kEntityWriteBufferBytes);
  // The last tag is 1000000 + 299999 = 1299999, so this tail shows that both the end of the array
  // and the closing braces arrived.
  EXPECT_TRUE(stream.text.ends_with("  1299998\n  1299999\n }\n}"))
      << stream.text.substr(stream.text.size() - 30);
}

TEST_F(EntityWriteTest, RefusedWithoutAnOpenStreamOrWhenTheStreamFallsShort) {
  RefPtr<EntitySource> door = Door();
  MemoryBuffer buffer;
  CMemoryOutputStream closed(buffer);
  closed.Close();
  EXPECT_FALSE(EntityWriteToStream(door.Get(), &closed));
  EXPECT_FALSE(EntityWriteToStream(door.Get(), nullptr));
  // Holds for both refusals: nothing reached the buffer behind the closed stream.
  EXPECT_EQ(buffer.Size(), 0u);

  // The door's text is longer than 10 bytes, so the stream returns less than it was given. The
  // single write shows that the rest is not tried again.
  LimitedStream short_stream(10);
  EXPECT_FALSE(EntityWriteToStream(door.Get(), &short_stream));
  EXPECT_EQ(short_stream.writes, 1);
}

// Through the disk: a prefab with a child reads back into the same text; a full device takes
// nothing and the write is refused.
TEST_F(EntityWriteTest, FileWritesReadBackAndAFullDeviceIsRefused) {
  DiskFileSystem disk;
  // The file streams below need a file system in place. `disk` is a local, so the previous one is
  // kept and put back at the end.
  FileSystem* previous = SetFileSystem(&disk);
  RefPtr<EntitySource> door = Door();
  RefPtr<EntitySource> handle = Source(MakeName(0, "handle"));
  *handle->GetWritableValue<VariableType::kInteger>(TestEntityClass::kHealth) = 9;
  // The child has its own health of 9, which keeps it apart from the door's 5 when both are read
  // back.
  ASSERT_TRUE(door->AttachChild(handle.Get()));

  const std::string path = ::testing::TempDir() + "/door_prefab.et";
  std::string first;
  {
    // The block ends the stream's life, so the file is closed before it is read below.
    CFileOutputStream file;
    ASSERT_TRUE(file.OpenPath(path.c_str()));
    ASSERT_TRUE(EntityWriteToStream(door.Get(), &file));
  }
  {
    // The same entity goes to memory as well, which gives the text the file has to match byte for
    // byte.
    LimitedStream text(UINT64_MAX);
    ASSERT_TRUE(EntityWriteToStream(door.Get(), &text));
    first = text.text;
  }
  ClassRegistry registry;
  registry.AddClass(&entity_class_);
  registry.AddClass(&component_class_);
  std::string stored;
  {
    // Binary mode keeps line ends as stored, so the comparison sees the real bytes.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char chunk[4096];
    // fread returns 0 at the end of the file, which ends the loop; a last partial chunk is
    // appended with its true length `n`.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) stored.append(chunk, n);
    std::fclose(in);
  }
  EXPECT_EQ(stored, first);
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  CBufferInputStream in(stored.data(), stored.size());
  RefPtr<BaseContainer> loaded;
  LoadContainer(&adapter, loaded, MakeName(0, "prefabs/door.et"), &in, &registry, nullptr);
  ASSERT_TRUE(adapter.Succeeded());
  ASSERT_TRUE(loaded);
  ASSERT_NE(loaded->GetChildren(), nullptr);
  ASSERT_EQ(loaded->GetChildren()->Count(), 1u);
  // The child came back below its parent, with its own value.
  EXPECT_EQ((*loaded->GetChildren())[0]->GetInt(TestEntityClass::kHealth), 9);
  auto* source = ItemCast<EntitySource>(loaded.Get());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetInt(TestEntityClass::kHealth), 5);
  ASSERT_EQ(source->GetComponentCount(), 2);
  EXPECT_EQ(source->GetComponent(1)->GetInt(0), 2);
  const auto* tags = source->GetArray<VariableType::kIntegerArray>(TestEntityClass::kTags);
  ASSERT_NE(tags, nullptr);
  ASSERT_EQ(tags->Count(), 2u);
  EXPECT_EQ((*tags)[1], 8);

  CFileOutputStream full;
  // On Linux this device opens like a file but fails writes as if the disk had no space left, so
  // the refusal has to come from the write and not from opening.
  ASSERT_TRUE(full.OpenPath("/dev/full"));
  EXPECT_FALSE(EntityWriteToStream(door.Get(), &full));
  SetFileSystem(previous);
}

}  // namespace
}  // namespace tsr
