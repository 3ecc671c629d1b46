/*
 * Keeps one process-wide maker pointer, null until SetMaker stores one; GetMaker hands it back.
 */
#include "widgets/core/widget_tooltip.h"

namespace tsr {
namespace {

WidgetTooltip::Maker g_tooltip_maker = nullptr;

}  // namespace

WidgetTooltip::Maker WidgetTooltip::GetMaker() {
  return g_tooltip_maker;
}

void WidgetTooltip::SetMaker(Maker maker) {
  g_tooltip_maker = maker;
}

}  // namespace tsr
