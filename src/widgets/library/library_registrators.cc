// The static start-up objects of the widget library, all in this one file so that they are
// constructed in one fixed sequence whatever order the translation units' initializers run in.
// The class registrators stand in the order of the library's kind table, kinds first, then the
// slot kinds; the list sorts them by order number (a descriptor's depth), so every base
// descriptor is made before the kinds on it. The script registrators follow.
#include "reflection/classes/class_registrator.h"
#include "widgets/classes/widget_class_registrator.h"
#include "widgets/library/button_widget.h"
#include "widgets/library/canvas/canvas_widget.h"
#include "widgets/library/canvas/canvas_widget_old.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/library/controls/progress_bar_widget.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/library/controls/xcombobox_widget.h"
#include "widgets/library/graphs/basic_graph_widget.h"
#include "widgets/library/graphs/ring_buffer_graph_widget.h"
#include "widgets/library/graphs/time_based_graph_widgets.h"
#include "widgets/library/layout/box_layout_widgets.h"
#include "widgets/library/layout/grid_layout_widget.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/library/layout/layout_widget_base.h"
#include "widgets/library/layout/overlay_widget.h"
#include "widgets/library/layout/panel_widget.h"
#include "widgets/library/layout/scale_widget.h"
#include "widgets/library/layout/single_child_holders.h"
#include "widgets/library/layout/size_layout_widget.h"
#include "widgets/library/layout/uniform_grid_layout_widget.h"
#include "widgets/library/layout/wrap_layout_widget.h"
#include "widgets/library/lists/base_listbox_widget_class.h"
#include "widgets/library/lists/generic_listbox_widget.h"
#include "widgets/library/lists/text_listbox_widget.h"
#include "widgets/library/lists/universal_listbox_widget.h"
#include "widgets/library/render/blur_widget.h"
#include "widgets/library/render/render_target_widget.h"
#include "widgets/library/render/render_widget_natives.h"
#include "widgets/library/script/canvas_natives.h"
#include "widgets/library/script/control_natives.h"
#include "widgets/library/script/layout_natives.h"
#include "widgets/library/script/library_script_registrators.h"
#include "widgets/library/script/listbox_natives.h"
#include "widgets/library/script/scroll_layout_natives.h"
#include "widgets/library/scroll/scroll_layout_widget.h"
#include "widgets/library/video/video_widget.h"
#include "widgets/library/video/video_widget_natives.h"
#include "widgets/library/window/window_widget.h"

namespace tsr {
namespace {

// Passed to the slot registrators below; the widget registrators take no module argument. Being
// constexpr, it is initialised before the registrators' constructors run.
constexpr const char* kWidgetManagerModule = "WidgetManager";

// The registrators from here to the slot classes sit in the unnamed namespace, so their names
// cannot clash with those of another translation unit. A new widget kind needs a line here for its
// descriptor and, if scripts are to know it by name, a second one in the LibraryKindRegistrator
// list.
TSR_WIDGET_CLASS_REGISTRATOR(LayoutWidgetBaseClass);
TSR_WIDGET_CLASS_REGISTRATOR(HorizontalLayoutWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(VerticalLayoutWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(GridLayoutWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(UniformGridLayoutWidgetClass);
// Has a descriptor but no entry in the script list below; the same holds for DiagMenuWidgetClass.
TSR_WIDGET_CLASS_REGISTRATOR(WrapLayoutWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(OverlayWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(PanelWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(ScaleWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(SizeLayoutWidgetClass);
// The socket and user widget descriptors share the SingleChildHolderClass template, which has no
// line of its own: both declare WidgetClass as their typed parent, so the template is no separate
// step in the chain of descriptors.
TSR_WIDGET_CLASS_REGISTRATOR(SocketWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(UserWidgetClass);
// This descriptor and the next report the category "Hidden", unlike the two holders before them,
// which report "Special".
TSR_WIDGET_CLASS_REGISTRATOR(ContentWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(DiagMenuWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(ScrollLayoutWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(ButtonWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(CheckBoxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(ThreeStateCheckboxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(WindowWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(XComboBoxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(SliderWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(ProgressBarWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(BaseListboxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(SimpleListboxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(TextListboxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(GenericListboxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(UniversalListboxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(BasicGraphWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(RingBufferGraphWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(TimeBasedGraphWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(TimeBasedGraphWithAxesWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(CanvasWidgetBaseClass);
TSR_WIDGET_CLASS_REGISTRATOR(CanvasWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(CanvasWidgetOldClass);
// Render widgets.
TSR_WIDGET_CLASS_REGISTRATOR(BlurWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(RenderTargetWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(VideoWidgetClass);

// Slot classes use the general registrator, which wants the module spelled out.
// AlignableSlotClass, from which the size layout makes its slot sources, has no line in this
// group.
TSR_CLASS_REGISTRATOR(LayoutSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(GridWidgetSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(OverlayWidgetSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(ButtonWidgetSlotClass, kWidgetManagerModule);
// The slot class that UniformGridLayoutWidgetClass::CreateSlotSource asks for; the next one plays
// the same part for the wrap layout. A container that gets a slot class of its own needs an entry
// here besides the one for its widget.
TSR_CLASS_REGISTRATOR(UniformGridWidgetSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(WrapLayoutWidgetSlotClass, kWidgetManagerModule);

}  // namespace

// These objects stand outside the unnamed namespace and have external linkage, so another
// definition of the same name in tsr would collide at link time. Being defined below the class
// registrators in the same translation unit, they are constructed after them. The kind's name is a
// plain string that the compiler does not check against the class, so a renamed kind has to be
// changed here by hand.
LibraryKindRegistrator LayoutWidgetBaseRegistrator("LayoutWidgetBase");
// The second argument is the kind's table of script natives. Horizontal and vertical layouts are
// given the same table, so a native added to it reaches both and has to work for both.
LibraryKindRegistrator HorizontalLayoutWidgetRegistrator("HorizontalLayoutWidget",
                                                         kBoxLayoutNatives);
LibraryKindRegistrator VerticalLayoutWidgetRegistrator("VerticalLayoutWidget", kBoxLayoutNatives);
LibraryKindRegistrator GridLayoutWidgetRegistrator("GridLayoutWidget", kGridLayoutNatives);
// Registered by name alone, without a native table. The setter for the cell padding is therefore
// not offered through a table at this point.
LibraryKindRegistrator UniformGridLayoutWidgetRegistrator("UniformGridLayoutWidget");
LibraryKindRegistrator OverlayWidgetRegistrator("OverlayWidget");
LibraryKindRegistrator PanelWidgetRegistrator("PanelWidget");
LibraryKindRegistrator ScaleWidgetRegistrator("ScaleWidget", kScaleWidgetNatives);
// Of the layouts implemented next to it, the size layout is the one that brings natives; the
// uniform grid passes none.
LibraryKindRegistrator SizeLayoutWidgetRegistrator("SizeLayoutWidget", kSizeLayoutNatives);
// The three holder kinds from here on pass only their names.
LibraryKindRegistrator SocketWidgetRegistrator("SocketWidget");
LibraryKindRegistrator UserWidgetRegistrator("UserWidget");
LibraryKindRegistrator ContentWidgetRegistrator("ContentWidget");
LibraryKindRegistrator ScrollLayoutWidgetRegistrator("ScrollLayoutWidget", kScrollLayoutNatives);
LibraryKindRegistrator ButtonWidgetRegistrator("ButtonWidget", kButtonNatives);
LibraryKindRegistrator CheckBoxWidgetRegistrator("CheckBoxWidget", kCheckBoxNatives);
// Takes no table, although the plain check box above it does.
LibraryKindRegistrator ThreeStateCheckboxWidgetRegistrator("ThreeStateCheckboxWidget");
LibraryKindRegistrator WindowWidgetRegistrator("WindowWidget");
LibraryKindRegistrator XComboBoxWidgetRegistrator("XComboBoxWidget", kXComboBoxNatives);
LibraryKindRegistrator SliderWidgetRegistrator("SliderWidget", kSliderNatives);
LibraryKindRegistrator ProgressBarWidgetRegistrator("ProgressBarWidget", kProgressBarNatives);
// The base, simple, generic and universal list boxes share this one table. A change to it affects
// four kinds at once, so its natives must not assume a particular one of them.
LibraryKindRegistrator BaseListboxWidgetRegistrator("BaseListboxWidget", kBaseListboxNatives);
LibraryKindRegistrator SimpleListboxWidgetRegistrator("SimpleListboxWidget", kBaseListboxNatives);
// The one list box here with a table of its own instead of the shared one.
LibraryKindRegistrator TextListboxWidgetRegistrator("TextListboxWidget", kTextListboxNatives);
LibraryKindRegistrator GenericListboxWidgetRegistrator("GenericListboxWidget", kBaseListboxNatives);
LibraryKindRegistrator UniversalListboxWidgetRegistrator("UniversalListboxWidget",
                                                         kBaseListboxNatives);
// The four graph kinds are registered by name only.
LibraryKindRegistrator BasicGraphWidgetRegistrator("BasicGraphWidget");
LibraryKindRegistrator RingBufferGraphWidgetRegistrator("RingBufferGraphWidget");
LibraryKindRegistrator TimeBasedGraphWidgetRegistrator("TimeBasedGraphWidget");
LibraryKindRegistrator TimeBasedGraphWithAxesWidgetRegistrator("TimeBasedGraphWithAxesWidget");
// The canvas base and the canvas have separate tables, while the old canvas after them passes
// none.
LibraryKindRegistrator CanvasWidgetBaseRegistrator("CanvasWidgetBase", kCanvasWidgetBaseNatives);
LibraryKindRegistrator CanvasWidgetRegistrator("CanvasWidget", kCanvasWidgetNatives);
LibraryKindRegistrator CanvasWidgetOldRegistrator("CanvasWidgetOld");
// Render widgets.
LibraryKindRegistrator BlurWidgetRegistrator("BlurWidget", kBlurNatives);
// The render kinds, blur included, each bring a table of their own; none is shared as with the box
// layouts.
LibraryKindRegistrator RenderTargetWidgetRegistrator("RenderTargetWidget", kRenderTargetNatives);
LibraryKindRegistrator VideoWidgetRegistrator("VideoWidget", kVideoNatives);

}  // namespace tsr
