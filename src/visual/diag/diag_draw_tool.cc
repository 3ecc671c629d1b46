#include "visual/diag/diag_draw_tool.h"

#include <mutex>
#include <type_traits>

namespace tsr {
namespace {

// Tools are static objects of other files, made and destroyed in any order around this one:
// the list and its lock are constant-initialised and have nothing to tear down, so they are
// usable from the first constructor to the last destructor.
static_assert(std::is_trivially_destructible_v<std::mutex>);
constinit std::mutex list_lock;
constinit DiagDrawTool* list_head = nullptr;
constinit DiagDrawTool* list_tail = nullptr;

}  // namespace

DiagDrawTool::DiagDrawTool() {
  std::lock_guard<std::mutex> hold(list_lock);
  previous_ = list_tail;
  if (list_tail != nullptr) {
    list_tail->next_ = this;
  } else {
    list_head = this;
  }
  list_tail = this;
}

DiagDrawTool::~DiagDrawTool() {
  std::lock_guard<std::mutex> hold(list_lock);
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    list_head = next_;
  }
  if (next_ != nullptr) {
    next_->previous_ = previous_;
  } else {
    list_tail = previous_;
  }
}

std::vector<DiagDrawTool*> ListDiagDrawTools() {
  std::lock_guard<std::mutex> hold(list_lock);
  std::vector<DiagDrawTool*> tools;
  for (DiagDrawTool* tool = list_head; tool != nullptr; tool = tool->next_) tools.push_back(tool);
  return tools;
}

}  // namespace tsr
