/*
 * Forwards each diagnostic draw to the widget manager looked up at that moment, keeping no
 * pointer.
 */
#include "widgets/manager/widget_manager_stats.h"

#include "widgets/manager/widget_manager.h"

namespace tsr {

void WidgetManagerStats::Draw(void* arg_1, void* arg_2, void* arg_3) {
  if (WidgetManager* manager = GetWidgetManager()) manager->DrawStats(arg_1, arg_2, arg_3);
}

}  // namespace tsr
