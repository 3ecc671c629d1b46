#pragma once
// The styles file of a layout: "WSWidget" entries, each naming a styled widget kind whose
// styles it gives. Programs that show a layout file read the one beside it.
//
//   LoadLayoutStyles(manager, "$layout:sample.styles");

#include <string>
#include <vector>

namespace tsr {

class ResourceName;
class WidgetManager;

// Hands each entry of the file to the styled kind it names; answers the kinds the manager does
// not know.
std::vector<std::string> ApplyLayoutStyles(WidgetManager& manager, const ResourceName& file);

// The same for the file at `path`, when it is there; a kind the manager does not know is
// reported on standard error.
void LoadLayoutStyles(WidgetManager& manager, const std::string& path);

}  // namespace tsr
