// The diagnostic draw tools of start-up: listed in order, and the VM statistics drawn through
// whatever main VM there is.

#include "scriptapi/startup_diag_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "script/context/script_context.h"

namespace tsr {
namespace {

class DrawRecordingVm : public ScriptContext {
 public:
  void DrawStatistics(void* arg_1, void* arg_2, void* arg_3) override {
    drawn.push_back({arg_1, arg_2, arg_3});
  }
  std::vector<std::vector<void*>> drawn;
};

TEST(StartupDiagToolsTest, BothToolsAreListedInStartUpOrder) {
  const std::vector<DiagDrawTool*> tools = ListDiagDrawTools();
  auto profiler = std::find(tools.begin(), tools.end(), &API::ProfilerStatsTool);
  ASSERT_NE(profiler, tools.end());
  ASSERT_NE(profiler + 1, tools.end());
  EXPECT_EQ(profiler[1], &API::ResourceRenderStatsTool);
}

TEST(StartupDiagToolsTest, ProfilerStatsDrawsTheMainVmStatistics) {
  int a = 0;
  int b = 0;
  // No main VM: nothing to draw, nothing dereferenced.
  ASSERT_EQ(MainScriptVM.Get(), nullptr);
  API::ProfilerStatsTool.Draw(&a, nullptr, &b);

  auto* vm = new DrawRecordingVm;
  MainScriptVM = ScriptContext::InitRoot(vm);
  API::ProfilerStatsTool.Draw(&a, nullptr, &b);
  API::ResourceRenderStatsTool.Draw(&a, &a, &a);
  EXPECT_EQ(vm->drawn, (std::vector<std::vector<void*>>{{&a, nullptr, &b}}));
  MainScriptVM.Release();
}

}  // namespace
}  // namespace tsr
