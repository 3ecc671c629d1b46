#pragma once
// A modal error message with no owner window.

namespace tsr::platform {

// Shows `text` under the title `caption` with the error icon and returns once
// the user has closed it. Without a display the caption and the text go to
// standard error instead, and the call returns at once. Both texts are UTF-8.
void ShowErrorMessageBox(const char* text, const char* caption);

}  // namespace tsr::platform
