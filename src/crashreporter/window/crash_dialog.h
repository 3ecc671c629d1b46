#pragma once
// The summary window shown before a crash report is sent: an apology, a box for
// the user's description, the read-only summary of what will be sent, and the
// buttons Send and Close. The window's behaviour lives here; the platform layer
// only shows it (platform/crash_window.h).

#include "platform/crash_window.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

inline constexpr char kCrashDialogTitle[] = "Crash Reporter";
inline constexpr char kCrashDialogApology[] =
    "We are very sorry this crash has occurred, and we apologize for any issues it may have "
    "caused. Please, help us track down the cause by providing information about what you "
    "were doing when the game crashed, so that we may reproduce the issue and fix it as soon "
    "as possible.";
inline constexpr char kCrashDialogSendText[] = "Send";
inline constexpr char kCrashDialogCloseText[] = "Close";

// Control ids, in creation order.
enum CrashDialogControlId : int {
  kCrashDialogApologyId = 101,
  kCrashDialogDescriptionId = 102,
  kCrashDialogSummaryId = 103,
  kCrashDialogSendId = 104,
  kCrashDialogCloseId = 105,
};

// The window's first size, which is also the smallest it can be made.
inline constexpr int kCrashDialogWidth = 800;
inline constexpr int kCrashDialogHeight = 480;

struct CrashDialogLayout {
  platform::WindowRect apology;
  platform::WindowRect description;
  platform::WindowRect summary;
  platform::WindowRect send;
  platform::WindowRect close;
};

// Places the controls in a client area of width × height: the description box
// gets a third (rounded down) of the height less 93, the summary box the rest.
CrashDialogLayout LayoutCrashDialog(int client_width, int client_height);

// The summary as the window shows it: every character, each invalid byte
// sequence and each NUL as U+FFFD, with its line ends as given; the player
// sees all that Send sends.
DynStringBase CrashDialogSummaryText(StringView summary);

// What the window's event handler works on.
struct CrashDialogState {
  DynStringBase* message = nullptr;  // receives the description on Send; may be null
  bool sent = false;                 // Send was pressed
};

// The window's event handler: lays out on every size, and on Send keeps the
// description (CR removed, so line ends are LF) and closes; Close and the
// close box close the window without sending.
void CrashDialogProc(CrashDialogState& state, platform::Window& window,
                     const platform::WindowEvent& event);

// Shows the window with `summary` (UTF-8) and waits until the user closes it.
// True when Send was pressed; `message` then holds the description (UTF-8, LF
// line ends) when the user typed one and is left untouched otherwise. False
// when the window was closed otherwise or could not be created (no display).
bool ShowCrashDialog(DynStringBase* message, StringView summary);

struct CrashDialogResult {
  bool sent = false;      // Send was pressed
  DynStringBase message;  // the user's description; empty when none
};
CrashDialogResult ShowCrashDialog(StringView summary);

}  // namespace tsr
