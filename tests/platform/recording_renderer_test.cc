/*
 * Checks the recording renderer's answers. Adapters and outputs are data that a test fills in, and
 * the queries look them up by index, giving false or 0 for what is not there. Created buffers
 * expose their bytes for comparison, and the creation requests are logged, refused ones included.
 */
#include "platform/recording/recording_renderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsr {
namespace {

TEST(RecordingRendererTest, AnswersFromItsAdaptersAndRefusesWhatDoesNotExist) {
  RecordingRenderer renderer;
  RecordingRenderer::Adapter& adapter = renderer.AddAdapter("Adapter 0");
  adapter.outputs.push_back(
      {{{1920, 1080, 60, false}, {640, 480, 60, true}}, RenderNativeMode{2560, 1440}});
  // The second output exists but has no modes and no native size, so lookups on it fail for a
  // different reason than a bad index.
  adapter.outputs.push_back({});

  std::string name;
  EXPECT_TRUE(renderer.GetAdapterName(0, name));
  EXPECT_EQ(name, "Adapter 0");
  EXPECT_FALSE(renderer.GetAdapterName(1, name));
  EXPECT_EQ(renderer.GetAdapterCount(), 1u);
  EXPECT_EQ(renderer.GetOutputCount(0), 2u);
  EXPECT_EQ(renderer.GetOutputCount(7), 0u);

  RenderDisplayMode mode;
  ASSERT_TRUE(renderer.GetDisplayMode(0, 0, 1, &mode));
  EXPECT_EQ(mode.width, 640u);
  EXPECT_TRUE(mode.hidden);
  // A null mode pointer is allowed and turns the call into a question of whether the mode exists.
  EXPECT_TRUE(renderer.GetDisplayMode(0, 0, 0, nullptr));
  EXPECT_FALSE(renderer.GetDisplayMode(0, 0, 2, &mode));
  EXPECT_FALSE(renderer.GetDisplayMode(0, 1, 0, &mode));

  RenderNativeMode native;
  ASSERT_TRUE(renderer.GetNativeResolution(0, 0, native));
  EXPECT_EQ(native.width, 2560);
  EXPECT_FALSE(renderer.GetNativeResolution(0, 1, native));
}

TEST(RecordingRendererTest, InstalledRendererIsReturnedUntilReplaced) {
  RecordingRenderer renderer;
  // The renderer lives on the stack, so the one installed before is kept and put back before this
  // one is destroyed.
  Renderer* previous = SetRenderer(&renderer);
  EXPECT_EQ(GetRenderer(), &renderer);
  EXPECT_EQ(SetRenderer(previous), &renderer);
  EXPECT_EQ(GetRenderer(), previous);
}

TEST(RecordingRendererTest, StaticBuffersHoldTheirBytesAndName) {
  RecordingRenderer renderer;
  const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  // Element size comes first here, then the count: 2 bytes * 6 indices = 12 bytes.
  GpuBufferRef index = renderer.CreateIndexBuffer(kIndexBufferKind, 2, 6, indices, "models/a.xob");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetSize(), 12u);
  EXPECT_EQ(std::memcmp(index->GetData(), indices, 12), 0);
  EXPECT_EQ(index->GetDebugName(), "models/a.xob");
  // Made for drawing, not for the CPU to write.
  EXPECT_EQ(index->MapAt(0, 1), nullptr);

  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // The count comes before the element size, the reverse of the index buffer call: 5 elements of 1
  // byte, hence the recorded count of 5 below.
  GpuBufferRef vertex = renderer.CreateVertexBuffer(kVertexBufferKind, 5, 1, bytes, nullptr);
  ASSERT_NE(vertex, nullptr);
  EXPECT_EQ(vertex->GetKind(), kVertexBufferKind);
  EXPECT_EQ(std::memcmp(vertex->GetData(), bytes, 5), 0);

  // Bytes promised without data, and zero-sized elements, are refused.
  EXPECT_EQ(renderer.CreateVertexBuffer(kVertexBufferKind, 5, 1, nullptr, "x"), nullptr);
  EXPECT_EQ(renderer.CreateIndexBuffer(kIndexBufferKind, 0, 6, indices, "x"), nullptr);

  // Two of the four creation calls were refused; a refused one still takes its place in the log,
  // with a null buffer.
  ASSERT_EQ(renderer.static_buffer_requests.size(), 4u);
  EXPECT_TRUE(renderer.static_buffer_requests[0].index);
  EXPECT_EQ(renderer.static_buffer_requests[0].count, 6u);
  EXPECT_EQ(renderer.static_buffer_requests[1].count, 5u);
  EXPECT_EQ(renderer.static_buffer_requests[1].buffer, vertex);
  EXPECT_EQ(renderer.static_buffer_requests[2].buffer, nullptr);
  EXPECT_FALSE(renderer.KeepsCpuData());
}

}  // namespace
}  // namespace tsr
