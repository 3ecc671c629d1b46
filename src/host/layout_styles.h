#pragma once
// The styles file of a layout: "WSWidget" entries, each naming a styled widget kind whose
// styles it gives. Programs that show a layout file read the one beside it.
//
//   LoadLayoutStyles(manager, "$layout:sample.styles");

#include <string>

namespace tsr {

class WidgetManager;

// Hands each entry of the file (when it is there) to the styled kind it names; a kind the
// manager does not know is reported on standard error.
void LoadLayoutStyles(WidgetManager& manager, const std::string& path);

}  // namespace tsr
