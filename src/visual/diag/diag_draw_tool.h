#pragma once
// DiagDrawTool: the base of the diagnostic draw tools (statistics overlays and the like). Every
// tool joins one process-wide list when it is constructed, at its end, and leaves it when it is
// destroyed, so the tools a program defines as static objects are listed in start-up order.
//
//   class FrameStats : public DiagDrawTool {
//     void Draw(void* a, void* b, void* c) override { ... }
//   };
//   FrameStats frame_stats;  // listed from start-up until exit

#include <vector>

namespace tsr {

class DiagDrawTool {
 public:
  DiagDrawTool();
  virtual ~DiagDrawTool();
  // A tool is one entry of the list: a copy would be a second entry nobody made.
  DiagDrawTool(const DiagDrawTool&) = delete;
  DiagDrawTool& operator=(const DiagDrawTool&) = delete;

  // Draws the tool; the three arguments are the caller's drawing context, handed through as
  // they come.
  virtual void Draw(void* arg_1, void* arg_2, void* arg_3) = 0;

 private:
  friend std::vector<DiagDrawTool*> ListDiagDrawTools();

  DiagDrawTool* previous_ = nullptr;
  DiagDrawTool* next_ = nullptr;
};

// The tools in list order (oldest first), taken under the list's lock.
std::vector<DiagDrawTool*> ListDiagDrawTools();

}  // namespace tsr
