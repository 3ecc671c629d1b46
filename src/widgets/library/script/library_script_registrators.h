#pragma once
// The script registrators of the widget library's kinds, one per script class. The objects are
// defined in widgets/library/library_registrators.cc, in the library's start-up sequence.

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern LibraryKindRegistrator LayoutWidgetBaseRegistrator;
extern LibraryKindRegistrator HorizontalLayoutWidgetRegistrator;
extern LibraryKindRegistrator VerticalLayoutWidgetRegistrator;
extern LibraryKindRegistrator GridLayoutWidgetRegistrator;
extern LibraryKindRegistrator UniformGridLayoutWidgetRegistrator;
extern LibraryKindRegistrator OverlayWidgetRegistrator;
extern LibraryKindRegistrator PanelWidgetRegistrator;
extern LibraryKindRegistrator ScaleWidgetRegistrator;
extern LibraryKindRegistrator SizeLayoutWidgetRegistrator;
extern LibraryKindRegistrator SocketWidgetRegistrator;
extern LibraryKindRegistrator UserWidgetRegistrator;
extern LibraryKindRegistrator ContentWidgetRegistrator;
extern LibraryKindRegistrator ScrollLayoutWidgetRegistrator;
extern LibraryKindRegistrator BaseListboxWidgetRegistrator;
extern LibraryKindRegistrator SimpleListboxWidgetRegistrator;
extern LibraryKindRegistrator TextListboxWidgetRegistrator;
extern LibraryKindRegistrator GenericListboxWidgetRegistrator;
extern LibraryKindRegistrator UniversalListboxWidgetRegistrator;

}  // namespace tsr
