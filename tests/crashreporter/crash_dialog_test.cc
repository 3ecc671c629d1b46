#include "crashreporter/window/crash_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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
#include "support/temp_dir.h"

extern char** environ;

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
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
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
using std::chrono::seconds;

using test::ReadFile;

// This process's environment with some variables replaced (a value) or
// removed (no value).
std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// A child process with its output in files. It never outlives its owner.
class Process {
 public:
  // `pass_fd`, when given, reaches the child as its descriptor 3.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& output_prefix, int pass_fd = -1)
      : out_path_(output_prefix + ".out"), err_path_(output_prefix + ".err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() { Kill(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

  // Waits for the exit; a process still running at the deadline is killed and
  // the answer is false.
  bool Wait(Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (running()) {
      if (Clock::now() >= deadline) {
        Kill();
        return false;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    return WIFEXITED(status_);
  }
  int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
  }

  std::string out() const { return ReadFile(out_path_); }
  std::string err() const { return ReadFile(err_path_); }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  std::string out_path_;
  std::string err_path_;
};

std::string SelfPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return std::string(path, length > 0 ? length : 0);
}

// Starts this program in one of its window modes.
std::unique_ptr<Process> StartWindowChild(const test::TempDir& dir, const char* mode,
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
  return std::make_unique<Process>(
      std::vector<std::string>{SelfPath(), "--gtest_filter=CrashDialogLayoutTest.*"}, env,
      dir.path() + "/child");
}

// An X server of its own for the window tests, started once and stopped after
// the last of them.
class CrashDialogWindowTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    server_.reset();
    server_dir_.reset();
  }

  void SetUp() override {
    if (!TSR_WITH_GTK) GTEST_SKIP() << "built without a window system";
    if (!server_) StartServer();
    ASSERT_TRUE(server_ && server_->running() && !display_.empty())
        << "Xvfb did not start: " << server_error_;
  }

  // Runs an X tool against the test server, bounded in time; its standard output.
  std::string Tool(const std::vector<std::string>& argv, bool* ok = nullptr) {
    Process tool(argv, EnvironmentWith({{"DISPLAY", display_}}), dir_.path() + "/tool");
    const bool exited = tool.Wait(seconds(10)) && tool.exitCode() == 0;
    if (ok) {
      *ok = exited;
    } else {
      EXPECT_TRUE(exited) << argv[0] << " " << argv[1] << ": " << tool.err();
    }
    return tool.out();
  }

  // The id of the visible window titled `title`, waiting for it to appear.
  std::string FindWindow(const std::string& title, Process& owner) {
    const Clock::time_point deadline = Clock::now() + seconds(30);
    while (Clock::now() < deadline && owner.running()) {
      bool ok = false;
      std::string found =
          Tool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ok);
      if (ok && !found.empty()) return found.substr(0, found.find('\n'));
      std::this_thread::sleep_for(milliseconds(100));
    }
    // Say why: a child that ended early answered without a window (its exit code and result).
    ADD_FAILURE() << "no window \"" << title << "\" appeared; child "
                  << (owner.running() ? "still running" : "ended") << ", exit "
                  << (owner.running() ? -1 : owner.exitCode()) << ", result \""
                  << ReadFile(dir_.path() + "/result") << "\", stderr: " << owner.err();
    return {};
  }

  // Waits for the child to end and returns its result file.
  std::string ChildResult(Process& child) {
    EXPECT_TRUE(child.Wait(seconds(30))) << "the window did not close: " << child.err();
    EXPECT_EQ(child.exitCode(), 0) << child.err();
    EXPECT_EQ(child.err().find("-CRITICAL"), std::string::npos) << child.err();
    return ReadFile(dir_.path() + "/result");
  }

  test::TempDir dir_;

 private:
  static void StartServer() {
    server_dir_ = std::make_unique<test::TempDir>();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // Above 3, so that handing the write end over as descriptor 3 really copies it.
    const int read_fd = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    const int write_fd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[0]);
    close(fds[1]);
    // -displayfd: the server picks a free display number and writes it once it
    // accepts clients.
    server_ =
        std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen",
                                                           "0", "1280x1024x24", "-nolisten", "tcp"},
                                  EnvironmentWith({}), server_dir_->path() + "/xvfb", write_fd);
    close(write_fd);
    std::string number;
    const Clock::time_point deadline = Clock::now() + seconds(15);
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
      pollfd poller = {read_fd, POLLIN, 0};
      if (poll(&poller, 1, 100) <= 0) continue;
      char buffer[32];
      const ssize_t got = read(read_fd, buffer, sizeof(buffer));
      if (got <= 0) break;  // the server ended without telling
      number.append(buffer, got);
    }
    close(read_fd);
    if (number.find('\n') == std::string::npos) {
      server_error_ = server_->started() ? server_->err() : "Xvfb could not be run";
      server_.reset();
      return;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
  }

 protected:
  static inline std::unique_ptr<test::TempDir> server_dir_;
  static inline std::unique_ptr<Process> server_;
  static inline std::string display_;
  static inline std::string server_error_;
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
  std::unique_ptr<Process> child = StartWindowChild(dir_, "crash-dialog", display_);
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kCrashDialogTitle, *child);
  ASSERT_FALSE(window.empty());

  const std::string geometry = Tool({"xdotool", "getwindowgeometry", "--shell", window});
  EXPECT_NE(geometry.find("WIDTH=800\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=480\n"), std::string::npos) << geometry;

  // The description box has the focus from the start; Tab and Enter go into
  // the text there rather than moving the focus or pressing the default button.
  Tool({"xdotool", "windowfocus", "--sync", window});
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
  std::unique_ptr<Process> child = StartWindowChild(dir_, "crash-dialog", display_);
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kCrashDialogTitle, *child);
  ASSERT_FALSE(window.empty());
  Tool({"xdotool", "windowfocus", "--sync", window});
  Tool({"xdotool", "type", "--delay", "5", "typed but not sent"});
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
  std::unique_ptr<Process> child = StartWindowChild(dir_, "held-packing", display_);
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
  std::unique_ptr<Process> child = StartWindowChild(dir_, "message-box", display_);
  ASSERT_TRUE(child->started());
  const std::string window = FindWindow(kMessageBoxCaption, *child);
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(child->running()) << "the message box closed by itself";
  Tool({"xdotool", "windowfocus", "--sync", window});
  // Enter presses OK once the dialog has put the focus on it; a key that comes
  // earlier is lost, so press again until it closes.
  const Clock::time_point deadline = Clock::now() + seconds(15);
  while (child->running() && Clock::now() < deadline) {
    bool ok = false;
    Tool({"xdotool", "key", "Return"}, &ok);
    std::this_thread::sleep_for(milliseconds(500));
  }
  EXPECT_EQ(ChildResult(*child), "closed\n");
}

// Without a display the window cannot be made (a cancel) and the message box
// falls back to standard error; neither waits for anyone.
TEST(CrashDialogNoDisplayTest, WindowCancelsAndMessageGoesToStandardError) {
  test::TempDir dir;
  std::unique_ptr<Process> window = StartWindowChild(dir, "crash-dialog", std::nullopt);
  ASSERT_TRUE(window->Wait(seconds(30))) << window->err();
  EXPECT_EQ(ReadFile(dir.path() + "/result"), "canceled\n");

  std::unique_ptr<Process> box = StartWindowChild(dir, "message-box", std::nullopt);
  ASSERT_TRUE(box->Wait(seconds(30))) << box->err();
  EXPECT_EQ(ReadFile(dir.path() + "/result"), "closed\n");
  EXPECT_NE(box->err().find(std::string(kMessageBoxCaption) + ": " + kMessageBoxText + "\n"),
            std::string::npos)
      << box->err();
}

}  // namespace
}  // namespace tsr
