// The terrain buffers' flush: a trim gives back spare room from four spare records on, a deeper
// flush all spare room, the full flush every record; moved records keep their handles.

#include "visual/world/terrain_buffers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tsr {
namespace {

// A renderer resource that notes its release in a shared log.
class Resource final : public RefCountObject {
 public:
  Resource(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~Resource() override { log_->push_back(name_); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// `count` records in storage of `capacity`, each with three handles named "<record>.<handle>".
void Fill(VTerrainBuffers& buffers, uint32_t capacity, uint32_t count,
          std::vector<std::string>* log) {
  buffers.Reserve(capacity);
  for (uint32_t i = 0; i < count; ++i) {
    TerrainBufferRecord record;
    record.key = i;
    for (uint32_t h = 0; h < 3; ++h) {
      record.handles[h] =
          RefPtr<RefCountObject>(new Resource(log, std::to_string(i) + "." + std::to_string(h)));
    }
    buffers.Add(std::move(record));
  }
}

TEST(TerrainBuffersTest, FlushesShrinkByLevelAndKeepTheRecords) {
  const struct {
    uint32_t level;
    uint32_t capacity;
    uint32_t count;
    uint32_t capacity_after;
  } cases[] = {
      {kFlushTrim, 10, 6, 6},  // four spare records are given back
      {kFlushTrim, 10, 7, 10}, {1, 8, 7, 7}, {1, 8, 8, 8},
      {kFlushTrim, 10, 0, 0},  // nothing held: the storage goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "level " << c.level << ", " << c.count << " of " << c.capacity);
    std::vector<std::string> released;
    VTerrainBuffers buffers;
    Fill(buffers, c.capacity, c.count, &released);
    ASSERT_EQ(buffers.Capacity(), c.capacity);
    FlushableObject::FlushAll(c.level);  // through the registered agent
    EXPECT_EQ(buffers.Capacity(), c.capacity_after);
    ASSERT_EQ(buffers.Count(), c.count);
    EXPECT_TRUE(released.empty());
    for (uint32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(buffers[i].key, i);
      EXPECT_NE(buffers[i].handles[2], nullptr);
    }
  }
}

TEST(TerrainBuffersTest, TheFullFlushReleasesEveryHandleLastFirst) {
  std::vector<std::string> released;
  {
    VTerrainBuffers buffers;
    Fill(buffers, 2, 2, &released);
    FlushableObject::FlushAll(kFlushAll);
    EXPECT_EQ(buffers.Count(), 0u);
    EXPECT_EQ(buffers.Capacity(), 0u);
    EXPECT_EQ(released, (std::vector<std::string>{"0.2", "0.1", "0.0", "1.2", "1.1", "1.0"}));
  }
  // Gone buffers have left the flush list.
  FlushableObject::FlushAll(kFlushAll);
  EXPECT_EQ(released.size(), 6u);
}

}  // namespace
}  // namespace tsr
