#pragma once
// Rows for the list boxes of a layout shown by the sample programs. A layout names a list box's
// columns but never its rows (scripts and code fill them), so the programs put rows into every
// empty list box to show how it draws and behaves.

namespace tsr {

class Widget;
class WidgetFont;
class WidgetManager;

// Fills every empty list box under `root`: a text list box gets a table of names and numbers
// over its columns; a widget-cell list box gets text cells in its first column, of one size in
// the generic kind and of varying sizes in the universal one, which may be dragged to other
// rows. The second row of each is selected. The cells draw in `font`.
void FillSampleLists(WidgetManager& manager, Widget* root, WidgetFont* font);

}  // namespace tsr
