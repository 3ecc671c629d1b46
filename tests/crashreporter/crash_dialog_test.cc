#include "crashreporter/window/crash_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crashreporter/crash_reporter.h"
#include "platform/message_box.h"
#include "platform/process/arguments.h"
#include "support/files/temp_dir.h"
#include "support/process/child_process.h"
#include "support/process/virtual_display.h"

namespace tsr {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;
using platform::WindowRect;

// ---------------------------------------------------------------------------
// The window's own logic, without a window system.

struct LayoutCase {
  int width;
  int height;
  CrashDialogLayout expected;
};

TEST(CrashDialogLayoutTest, PlacesControlsByTheTable) {
  // clang-format off
  const LayoutCase cases[] = {
      // The smallest window: 387 pixels for the boxes, 129 to the description.
      {800, 480, {{7, 7, 786, 32}, {7, 46, 786, 129}, {7, 182, 786, 258}, {610, 447, 88, 26},
                  {705, 447, 88, 26}}},
      // 388 and 389 pixels: the description's third rounds down, the summary takes the rest.
      {800, 481, {{7, 7, 786, 32}, {7, 46, 786, 129}, {7, 182, 786, 259}, {610, 448, 88, 26},
                  {705, 448, 88, 26}}},
      {800, 482, {{7, 7, 786, 32}, {7, 46, 786, 129}, {7, 182, 786, 260}, {610, 449, 88, 26},
                  {705, 449, 88, 26}}},
      {1920, 1080, {{7, 7, 1906, 32}, {7, 46, 1906, 329}, {7, 382, 1906, 658},
                    {1730, 1047, 88, 26}, {1825, 1047, 88, 26}}},
  };
  // clang-format on
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const CrashDialogLayout layout = LayoutCrashDialog(c.width, c.height);
    EXPECT_EQ(layout.apology, c.expected.apology);
    EXPECT_EQ(layout.description, c.expected.description);
    EXPECT_EQ(layout.summary, c.expected.summary);
    EXPECT_EQ(layout.send, c.expected.send);
    EXPECT_EQ(layout.close, c.expected.close);
    // The summary box ends where the button row's margin begins.
    EXPECT_EQ(layout.summary.y + layout.summary.height, c.height - 40);
  }
}

TEST(CrashDialogSummaryTextTest, ShowsEveryCharacterAndReplacesInvalidBytes) {
  const struct {
    const char* summary;
    const char* shown;
  } cases[] = {
      {"User: HOST\\jos\xC3\xA9\nComputer: HOST\n", "User: HOST\\jos\xC3\xA9\nComputer: HOST\n"},
      {"\xE2\x82\xAC 5\r\nnext", "\xE2\x82\xAC 5\r\nnext"},
      {"smile \xF0\x9F\x98\x80 after", "smile \xF0\x9F\x98\x80 after"},  // a 4-byte sequence
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD"},  // truncated sequence at the end
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(CrashDialogSummaryText(c.summary).sv(), c.shown);
  }
}

// Records what the handler does to the window.
class FakeWindow final : public platform::Window {
 public:
  std::string description;
  std::map<int, WindowRect> places;
  int destroy_count = 0;

  void PlaceControl(int id, const WindowRect& rect) override { places[id] = rect; }
  std::string ControlText(int id) const override {
    return id == kCrashDialogDescriptionId ? description : std::string("unexpected");
  }
  void Destroy() override { ++destroy_count; }
};

WindowEvent Command(int id) {
  WindowEvent event;
  event.kind = WindowEventKind::kCommand;
  event.controlId = id;
  return event;
}

WindowEvent CloseBox() {
  WindowEvent event;
  event.kind = WindowEventKind::kClose;
  return event;
}

TEST(CrashDialogProcTest, SizeEventPlacesEveryControl) {
  FakeWindow window;
  CrashDialogState state;
  WindowEvent event;
  event.kind = WindowEventKind::kSize;
  event.width = 1000;
  event.height = 600;
  CrashDialogProc(state, window, event);
  const CrashDialogLayout layout = LayoutCrashDialog(1000, 600);
  const std::map<int, WindowRect> expected = {{kCrashDialogApologyId, layout.apology},
                                              {kCrashDialogDescriptionId, layout.description},
                                              {kCrashDialogSummaryId, layout.summary},
                                              {kCrashDialogSendId, layout.send},
                                              {kCrashDialogCloseId, layout.close}};
  EXPECT_EQ(window.places, expected);
  EXPECT_EQ(window.destroy_count, 0);
  EXPECT_FALSE(state.sent);
}

TEST(CrashDialogProcTest, ButtonsAndCloseBox) {
  const struct {
    const char* name;
    WindowEvent event;
    const char* typed;
    bool sent;
    const char* message;  // starts as "before"
  } cases[] = {
      {"send keeps LF line ends", Command(kCrashDialogSendId), "one\r\ntwo\r\n", true,
       "one\ntwo\n"},
      {"send drops lone CRs", Command(kCrashDialogSendId), "a\rb\nc", true, "ab\nc"},
      {"send with UTF-8", Command(kCrashDialogSendId), "caf\xC3\xA9\n\xF0\x9F\x98\x80", true,
       "caf\xC3\xA9\n\xF0\x9F\x98\x80"},
      {"send with nothing typed", Command(kCrashDialogSendId), "", true, "before"},
      {"send with only CRs", Command(kCrashDialogSendId), "\r\r", true, ""},
      {"close", Command(kCrashDialogCloseId), "typed", false, "before"},
      {"close box", CloseBox(), "typed", false, "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    window.description = c.typed;
    DynStringBase message("before");
    CrashDialogState state;
    state.message = &message;
    CrashDialogProc(state, window, c.event);
    EXPECT_EQ(state.sent, c.sent);
    EXPECT_EQ(message.sv(), c.message);
    EXPECT_EQ(window.destroy_count, 1);
  }
}

TEST(CrashDialogProcTest, OtherCommandsAndNoMessageString) {
  FakeWindow window;
  window.description = "text";
  CrashDialogState state;  // no message string: Send still counts
  CrashDialogProc(state, window, Command(kCrashDialogSummaryId));
  EXPECT_EQ(window.destroy_count, 0);
  CrashDialogProc(state, window, Command(kCrashDialogSendId));
  EXPECT_TRUE(state.sent);
  EXPECT_EQ(window.destroy_count, 1);
}

// ---------------------------------------------------------------------------
// The real window, in a child process: this test program started again with
// TSR_WINDOW_TEST_MODE set shows the window instead of running tests, and
// writes what it returned to the file TSR_WINDOW_TEST_RESULT names.

constexpr char kModeVariable[] = "TSR_WINDOW_TEST_MODE";
constexpr char kSummaryVariable[] = "TSR_WINDOW_TEST_SUMMARY";
constexpr char kResultVariable[] = "TSR_WINDOW_TEST_RESULT";
constexpr char kMessageBoxCaption[] = "Tessaryn Crash Reporter Error";
constexpr char kMessageBoxText[] = "Failed to initialize Http Client!";

constexpr char kSampleSummary[] =
    "This report includes files that may contain personal information. For more information "
    "about how we process your personal data, please visit\n"
    " https://www.example.com/privacy-policy.\n\n"
    "Following files will be included in the report (if they exist):\n"
    "\t/home/jos\xC3\xA9/.local/share/Tessaryn/logs/dxDiag.txt\n"
    "\t/home/jos\xC3\xA9/.local/share/Tessaryn/logs/console.log\n"
    "\t/home/jos\xC3\xA9/.local/share/Tessaryn/profile/.save/engine.cfg\n"
    "\t/home/jos\xC3\xA9/.local/share/Tessaryn/dumps/2024-03-05_14-02-09.mdmp\n"
    "\nIn addition, following summary information will also be included in the report.\n\n"
    "User: workstation\\jos\xC3\xA9\n"
    "Computer: workstation\n"
    "Mode: Game\n"
    "Version: 1.4.2.10582\n"
    "Command line: -profile default -windowed\n\n"
    "OS: Linux\n"
    "CPU: 16-core processor, 3.4 GHz\n"
    "RAM: 32768 MB\n"
    "GPU: Example Graphics 7800\n"
    "VRAM: 16384MB \n"
    "GPU Driver: 23.40.2 [ 2024-02-14 ]\n"
    "\n\nException: Access violation reading address 0000000000000010\n";

using Clock = std::chrono::steady_clock;

// The game folder of the "held-packing" mode; the parent prepares it.
constexpr char kGameVariable[] = "TSR_WINDOW_TEST_GAME";

bool FileExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// A whole run of the summary window over the input in the game folder, with
// packing held until the file "gate" appears there. What Send hands to the
// upload is written to "sent_dump.zip" and "sent_logs.zip".
std::string RunWithHeldPacking(const std::string& game) {
  platform::SetArguments({"crashreporter", "--input", game + "/input.txt"});
  ReporterRunHooks hooks = ReporterRunHooks::Default();
  const auto build_zip = hooks.packing.build_zip;
  hooks.packing.build_zip = [game, build_zip](FileGroup group, const std::atomic<bool>* cancel) {
    const Clock::time_point deadline = Clock::now() + test::kHangLimit;
    while (!FileExists(game + "/gate") && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return build_zip(std::move(group), cancel);
  };
  hooks.send_report = [game](StringView, const ReportInputRecord&, ReportBytes dump,
                             ReportBytes logs, StringView) {
    std::ofstream(game + "/sent_dump.zip", std::ios::binary)
        .write(static_cast<const char*>(dump.data), static_cast<std::streamsize>(dump.size));
    std::ofstream(game + "/sent_logs.zip", std::ios::binary)
        .write(static_cast<const char*>(logs.data), static_cast<std::streamsize>(logs.size));
  };
  ReporterRun run(hooks);
  if (run.Prepare() != RunEnd::kReadyForHttpClient) return "not ready\n";
  const RunEnd end = run.PackAndSend();
  return end == RunEnd::kFinished ? "finished\n" : "canceled\n";
}

class WindowTestMode : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* mode = std::getenv(kModeVariable);
    if (!mode) return;
    const char* result_path = std::getenv(kResultVariable);
    std::string result;
    if (std::string(mode) == "crash-dialog") {
      const char* summary = std::getenv(kSummaryVariable);
      const CrashDialogResult shown = ShowCrashDialog(summary ? summary : kSampleSummary);
      result = std::string(shown.sent ? "sent\n" : "canceled\n") + shown.message.c_str();
    } else if (std::string(mode) == "held-packing") {
      const char* game = std::getenv(kGameVariable);
      result = RunWithHeldPacking(game ? game : "");
    } else if (std::string(mode) == "message-box") {
      platform::ShowErrorMessageBox(kMessageBoxText, kMessageBoxCaption);
      result = "closed\n";
    } else {
      result = "unknown mode\n";
    }
    if (result_path) {
      std::ofstream(result_path, std::ios::binary) << result;
    }
    std::fflush(nullptr);
    // GTK's process-wide state is never released; skip the exit-time leak report.
    _exit(0);
  }
};

[[maybe_unused]] ::testing::Environment* const kWindowTestMode =
    ::testing::AddGlobalTestEnvironment(new WindowTestMode);

using std::chrono::milliseconds;

using test::ChildProcess;
using test::EnvironmentWith;
using test::kHangLimit;
using test::ReadFile;
using test::VirtualDisplay;

std::string SelfPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return std::string(path, length > 0 ? length : 0);
}

// Starts this program in one of its window modes.
std::unique_ptr<ChildProcess> StartWindowChild(const test::TempDir& dir, const char* mode,
                                               std::optional<std::string> display) {
  const std::vector<std::string> env = EnvironmentWith({
      {kModeVariable, mode},
      {kResultVariable, dir.path() + "/result"},
      {kGameVariable, dir.path()},
      {"DISPLAY", display},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"NO_AT_BRIDGE", "1"},  // no accessibility bus on a test server
  });
  // The filter picks one quick test, so that the mode (set up before any test) runs.
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{SelfPath(), "--gtest_filter=CrashDialogLayoutTest.*"}, env,
      dir.path() + "/child");
}

// Each test has an X server of its own: a window left over from another test cannot be taken
// for its own, and a test's keys reach only its own window.
class CrashDialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TSR_WITH_GTK) GTEST_SKIP() << "built without a window system";
    ASSERT_TRUE(screen_.Start());
  }

  // Runs an X tool against the test server.
  void Tool(const std::vector<std::string>& argv, std::string* out = nullptr) {
    EXPECT_TRUE(screen_.Run(argv, out));
  }

  // The id of the window titled `title` that `owner` shows, once it is on screen.
  std::string FindWindow(const std::string& title, ChildProcess& owner) {
    const std::string window = screen_.WaitForWindow(title, owner);
    // Say why: a child that ended early answered without a window (its exit code and result).
    if (window.empty()) {
      ADD_FAILURE() << "no window \"" << title << "\" appeared; child "
                    << (owner.running() ? "still running" : "ended") << ", exit "
                    << owner.exit_code() << ", result \"" << ReadFile(dir_.path() + "/result")
                    << "\", stderr: " << owner.err();
    }
    return window;
  }

  // Gives the window the keyboard focus: no window manager does it on this server.
  void Focus(const std::string& window) { EXPECT_TRUE(screen_.Focus(window)); }

  // Waits for the child to end and returns its result file.
  std::string ChildResult(ChildProcess& child) {
    EXPECT_TRUE(child.Wait()) << "the window did not close: " << child.err();
    EXPECT_EQ(child.exit_code(), 0) << child.err();
    EXPECT_EQ(child.err().find("-CRITICAL"), std::string::npos) << child.err();
    return ReadFile(dir_.path() + "/result");
  }

  test::TempDir dir_;
  VirtualDisplay screen_;

  const std::string& display() const { return screen_.display(); }
};

// What a window manager sends when the close box is pressed.
constexpr char kPressCloseBox[] = R"(
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(2)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
)";

TEST_F(CrashDialogWindowTest, TypedLinesArriveWithLfEndsWhenSendIsPressed) {
  std::unique_ptr<ChildProcess> child = StartWindowChild(dir_, "crash-dialog", display());
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kCrashDialogTitle, *child);
  ASSERT_FALSE(window.empty());

  std::string geometry;
  Tool({"xdotool", "getwindowgeometry", "--shell", window}, &geometry);
  EXPECT_NE(geometry.find("WIDTH=800\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=480\n"), std::string::npos) << geometry;

  // The description box has the focus from the start; Tab and Enter go into
  // the text there rather than moving the focus or pressing the default button.
  Focus(window);
  Tool({"xdotool", "type", "--delay", "5", "first line"});
  Tool({"xdotool", "key", "Tab", "Return"});
  Tool({"xdotool", "type", "--delay", "5", "second line"});
  EXPECT_TRUE(child->running()) << "Enter closed the window";

  const WindowRect send = LayoutCrashDialog(800, 480).send;
  Tool({"xdotool", "mousemove", "--window", window, std::to_string(send.x + send.width / 2),
        std::to_string(send.y + send.height / 2), "click", "1"});
  const std::string result = ChildResult(*child);
  EXPECT_EQ(result, "sent\nfirst line\t\nsecond line");
  EXPECT_EQ(result.find('\r'), std::string::npos);
}

TEST_F(CrashDialogWindowTest, CloseBoxCancels) {
  std::unique_ptr<ChildProcess> child = StartWindowChild(dir_, "crash-dialog", display());
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kCrashDialogTitle, *child);
  ASSERT_FALSE(window.empty());
  Focus(window);
  Tool({"xdotool", "type", "--delay", "5", "typed but not sent"});
  Tool({"python3", "-c", kPressCloseBox, window});
  EXPECT_EQ(ChildResult(*child), "canceled\n");
}

// Nothing in the window draws with OpenGL: its first start on a display must not load a GL
// driver (GDK probes the display's GL visuals unless told not to, which takes longer than
// everything else before the window).
TEST_F(CrashDialogWindowTest, FirstWindowOnADisplayLoadsNoGlDriver) {
  std::unique_ptr<ChildProcess> child = StartWindowChild(dir_, "crash-dialog", display());
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kCrashDialogTitle, *child);
  ASSERT_FALSE(window.empty());
  const std::string maps = ReadFile("/proc/" + std::to_string(child->pid()) + "/maps");
  ASSERT_NE(maps.find("libgtk-3"), std::string::npos) << "the child's map was not read";
  for (const char* driver : {"libGL", "libEGL", "_dri.so"}) {
    EXPECT_EQ(maps.find(driver), std::string::npos) << driver << " is loaded";
  }
  Tool({"python3", "-c", kPressCloseBox, window});
  EXPECT_EQ(ChildResult(*child), "canceled\n");
}

// The window is on screen while packing is still held back, and Send sends
// the whole archives once the packing is let go.
TEST_F(CrashDialogWindowTest, WindowIsUpWhilePackingIsHeldAndSendGetsWholeArchives) {
  dir_.MakeDir("logs");
  dir_.Write("logs/game.log", "12:00:00:000 ENGINE : game started\n");
  std::string dump(1 << 20, 'd');
  for (size_t i = 0; i < dump.size(); i += 7) dump[i] = static_cast<char>(i * 31);
  dir_.Write("crash.mdmp", dump);
  dir_.Write("input.txt", "profile-path:" + dir_.path() +
                              "\nerror-type:CRASH\nmode:Client\n"
                              "dumpvault-config:https://dv.example/;token\n"
                              "logs-path:" +
                              dir_.path() + "/logs\nmini-dump-path:" + dir_.path() +
                              "/crash.mdmp\nattached-files:game.log\n");
  std::unique_ptr<ChildProcess> child = StartWindowChild(dir_, "held-packing", display());
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kCrashDialogTitle, *child);
  ASSERT_FALSE(window.empty());
  EXPECT_FALSE(FileExists(dir_.path() + "/sent_dump.zip"));

  dir_.Write("gate", "");
  const WindowRect send = LayoutCrashDialog(800, 480).send;
  Tool({"xdotool", "mousemove", "--window", window, std::to_string(send.x + send.width / 2),
        std::to_string(send.y + send.height / 2), "click", "1"});
  EXPECT_EQ(ChildResult(*child), "finished\n");

  dir_.MakeDir("unpacked");
  const std::string unzip = "unzip -q -d '" + dir_.path() + "/unpacked' '" + dir_.path() +
                            "/sent_dump.zip' && unzip -q -d '" + dir_.path() + "/unpacked' '" +
                            dir_.path() + "/sent_logs.zip'";
  ASSERT_EQ(std::system(unzip.c_str()), 0);
  EXPECT_TRUE(ReadFile(dir_.path() + "/unpacked/crash.mdmp") == dump);
  EXPECT_EQ(ReadFile(dir_.path() + "/unpacked/game.log"), "12:00:00:000 ENGINE : game started\n");
}

TEST_F(CrashDialogWindowTest, MessageBoxWaitsForTheUser) {
  std::unique_ptr<ChildProcess> child = StartWindowChild(dir_, "message-box", display());
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kMessageBoxCaption, *child);
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(child->running()) << "the message box closed by itself";
  Focus(window);
  // Enter presses OK once the dialog has put the focus on it; a key that comes
  // earlier is lost, so press again until it closes.
  const Clock::time_point deadline = Clock::now() + kHangLimit;
  while (child->running() && Clock::now() < deadline) {
    EXPECT_TRUE(screen_.Run({"xdotool", "key", "Return"}));
    std::this_thread::sleep_for(milliseconds(500));
  }
  EXPECT_EQ(ChildResult(*child), "closed\n");
}

// Without a display the window cannot be made (a cancel) and the message box
// falls back to standard error; neither waits for anyone.
TEST(CrashDialogNoDisplayTest, WindowCancelsAndMessageGoesToStandardError) {
  test::TempDir dir;
  std::unique_ptr<ChildProcess> window = StartWindowChild(dir, "crash-dialog", std::nullopt);
  ASSERT_TRUE(window->Wait()) << window->err();
  EXPECT_EQ(ReadFile(dir.path() + "/result"), "canceled\n");

  std::unique_ptr<ChildProcess> box = StartWindowChild(dir, "message-box", std::nullopt);
  ASSERT_TRUE(box->Wait()) << box->err();
  EXPECT_EQ(ReadFile(dir.path() + "/result"), "closed\n");
  EXPECT_NE(box->err().find(std::string(kMessageBoxCaption) + ": " + kMessageBoxText + "\n"),
            std::string::npos)
      << box->err();
}

}  // namespace
}  // namespace tsr
