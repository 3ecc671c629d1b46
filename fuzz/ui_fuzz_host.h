#pragma once
// The program host the console and widget tree fuzz targets drive: one for the whole run, made
// before the first input (its font and widget classes take longer to make than most inputs
// take to run) and emptied after each input, so that no input sees what an earlier one left.

#include <cstddef>
#include <cstdint>

#include "fuzz/ui_fuzz_support.h"
#include "host/ui_host.h"
#include "platform/input_manager.h"
#include "system/log/log.h"
#include "widgets/dbgui/dbgui.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr::fuzz {

// The host's window size.
inline constexpr int kHostWidth = 240;
inline constexpr int kHostHeight = 160;

// Destroyed at exit, before the leak check looks at what its widget classes hold.
inline UiHost& SharedUiHost() {
  static UiHost host(kHostWidth, kHostHeight);
  return host;
}

// Takes out every widget, handler and piece of state an input gave the host: the workspace is
// left with the debug UI's empty default window and nothing else.
inline void EmptyUiHost(UiHost& host) {
  WorkspaceWidget& workspace = host.GetWorkspace();
  WidgetManager& manager = host.GetManager();
  workspace.SetFocusedWidget(nullptr, true);
  manager.SetMouseCapture(nullptr);
  workspace.RemoveAllHandlers();
  while (Widget* child = workspace.GetFirstChild()) {
    child->RemoveAllHandlers();
    child->RemoveFromHierarchy();
  }
  const GenericArray<RefPtr<Widget>> roots(manager.GetRootWidgets());
  for (const RefPtr<Widget>& root : roots) {
    if (root.Get() == &workspace) continue;
    root->RemoveAllHandlers();
    root->RemoveFromHierarchy();
  }
  workspace.PruneModalStack();
  workspace.SetVisible(true);
  workspace.SetEnabled(true);
  if (InputManager* input = GetInputManager()) input->SetKeyboardListener(nullptr);
  DbgUI::Shutdown();
  DbgUI::CreateDefaultWindow(&workspace);
}

// The run's start: no log output (every input logs, and printing it would slow the run to a
// crawl), and the shared host made before the first input.
inline void StartUiFuzzing() {
  SetLogMinimumLevel(FATAL + 1);
  SharedUiHost();
}

// One input through a target's run: `Run` is made from the switches and reads the input.
template <class Run>
int RunUiFuzzInput(const uint8_t* data, size_t size) {
  const FuzzSwitches switches;
  FuzzBytes in(data, size);
  Run run(switches);
  run.Run(in);
  return 0;
}

}  // namespace tsr::fuzz
