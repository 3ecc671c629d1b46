#pragma once
// WidgetManagerStats: the diagnostic draw tool of the user interface. It is a static object of
// the widget start-up sequence, so it is listed from start-up until exit, long before and after
// any widget manager exists.

#include "visual/diag/diag_draw_tool.h"

namespace tsr {

class WidgetManagerStats final : public DiagDrawTool {
 public:
  // Hands the arguments to the widget manager's statistics; nothing while there is none.
  void Draw(void* arg_1, void* arg_2, void* arg_3) override;
};

// Named here so that a program naming it keeps the start-up object.
extern WidgetManagerStats WidgetManagerStatsTool;

}  // namespace tsr
