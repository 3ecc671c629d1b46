/*
 * Shows the crash dialog and returns whether the user chose to send, along with the description
 * they typed. ShowCrashDialog prepares the controls and hands the window to the platform loop,
 * which passes its events to CrashDialogProc. That handler places the controls on size events and,
 * on Send or Close, records the choice in the shared state before destroying the window. The state
 * lives on the caller's stack and is read after the loop returns.
 */
#include "crashreporter/window/crash_dialog.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "crashreporter/window/summary_text.h"

namespace tsr {
namespace {

using platform::ControlKind;
using platform::ControlSetup;
using platform::WindowEventKind;

// Created in this order; the provisional places last only until the first layout.
// clang-format off
constexpr ControlSetup kControls[] = {
    {kCrashDialogApologyId, ControlKind::kLabel, kCrashDialogApology, {0, 0, 100, 25}, false},
    {kCrashDialogDescriptionId, ControlKind::kTextInput, "", {0, 25, 100, 75}, true},
    {kCrashDialogSummaryId, ControlKind::kReadOnlyText, "", {0, 100, 100, 75}, false},
    {kCrashDialogSendId, ControlKind::kDefaultButton, kCrashDialogSendText, {30, 100, 25, 25},
     true},
    {kCrashDialogCloseId, ControlKind::kButton, kCrashDialogCloseText, {60, 100, 25, 25}, true},
};
// clang-format on

// The description as the reports carry it: line ends are LF alone.
void RemoveCarriageReturns(std::string& text) {
  std::erase(text, '\r');
}

}  // namespace

CrashDialogLayout LayoutCrashDialog(int client_width, int client_height) {
  const int w = client_width;
  const int h = client_height;
  // The 93 is 46 above the boxes, a gap of 7 between them and 40 below for the button row and its
  // margins. For a height of 393 the boxes share 300: the description covers 46 to 146, the
  // summary 153 to 353, and the buttons start at 360.
  const int boxes = h - 93;  // both text boxes share what the fixed rows leave
  const int d = boxes / 3;
  CrashDialogLayout layout;
  layout.apology = {7, 7, w - 14, 32};
  layout.description = {7, 46, w - 14, d};
  // Takes what the division by three leaves over, so the space above the buttons stays exactly 7.
  layout.summary = {7, d + 53, w - 14, boxes - d};
  layout.send = {w - 190, h - 33, 88, 26};
  layout.close = {w - 95, h - 33, 88, 26};
  return layout;
}

DynStringBase CrashDialogSummaryText(StringView summary) {
  return SummaryForWindow(summary);
}

void CrashDialogProc(CrashDialogState& state, platform::Window& window,
                     const platform::WindowEvent& event) {
  switch (event.kind) {
    case WindowEventKind::kSize: {
      const CrashDialogLayout layout = LayoutCrashDialog(event.width, event.height);
      window.PlaceControl(kCrashDialogApologyId, layout.apology);
      window.PlaceControl(kCrashDialogDescriptionId, layout.description);
      window.PlaceControl(kCrashDialogSummaryId, layout.summary);
      window.PlaceControl(kCrashDialogSendId, layout.send);
      window.PlaceControl(kCrashDialogCloseId, layout.close);
      return;
    }
    case WindowEventKind::kCommand:
      if (event.controlId == kCrashDialogSendId) {
        state.sent = true;
        // The text is read before Destroy, while the control still exists.
        std::string description = window.ControlText(kCrashDialogDescriptionId);
        // An empty description leaves the caller's message untouched, but the report still counts
        // as sent. The message pointer may be null when the caller does not want the text.
        if (!description.empty() && state.message) {
          RemoveCarriageReturns(description);
          state.message->Assign(StringView(description));
        }
        window.Destroy();
      } else if (event.controlId == kCrashDialogCloseId) {
        state.sent = false;
        window.Destroy();
      }
      return;
    case WindowEventKind::kClose:
      // The close box cancels unless Send was pressed first, which already
      // closed the window.
      window.Destroy();
      return;
  }
}

bool ShowCrashDialog(DynStringBase* message, StringView summary) {
  const DynStringBase summary_text = CrashDialogSummaryText(summary);
  ControlSetup controls[std::size(kControls)];
  std::copy(std::begin(kControls), std::end(kControls), controls);
  // Finds the summary's entry by id distance, so the ids must be consecutive and in table order.
  // The entry points into summary_text, which has to live until the window is gone.
  controls[kCrashDialogSummaryId - kCrashDialogApologyId].text = summary_text.c_str();

  platform::WindowSetup setup;
  setup.title = kCrashDialogTitle;
  setup.width = kCrashDialogWidth;
  setup.height = kCrashDialogHeight;
  setup.minWidth = kCrashDialogWidth;
  setup.minHeight = kCrashDialogHeight;
  setup.controls = controls;
  setup.controlCount = static_cast<int>(std::size(controls));

  CrashDialogState state;
  state.message = message;
  const bool shown = platform::RunWindow(
      setup, [&state](platform::Window& window, const platform::WindowEvent& event) {
        CrashDialogProc(state, window, event);
      });
  // If the window could not be run, the answer is no, whatever the state holds.
  return shown && state.sent;
}

// Bundles the choice and the text; the message keeps its initial value unless Send was pressed
// with something typed.
CrashDialogResult ShowCrashDialog(StringView summary) {
  CrashDialogResult result;
  result.sent = ShowCrashDialog(&result.message, summary);
  return result;
}

}  // namespace tsr
