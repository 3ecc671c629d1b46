// The built reporter, run as a dedicated server runs it, against the loopback
// HTTPS backend: what reaches the backend, what the reporter logs and what it
// leaves in the report history.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "crashreporter/reporter_program.h"
#include "crashreporter/window/crash_dialog.h"
#include "support/files/temp_dir.h"
#include "support/network/loopback_backend.h"
#include "support/process/child_process.h"
#include "support/process/virtual_display.h"

// Spawns the built reporter on a hand-written input file and judges the run from outside: the
// requests the backend recorded, the reporter's lines in the game's console log, the history file
// and the exit code. A typical test scripts and starts the backend, writes an input that holds the
// backend's URL, runs the reporter to its end and only then reads the results. The fixture owns a
// temporary game folder and a backend, so logs and request counts start fresh in a test. Multipart
// bodies are split here by hand, while zip parts go to the external unzip tool. The window test
// drives the dialog through xdotool, and the last test loops over malformed inputs against one
// shared backend.
extern char** environ;

namespace tsr {
namespace {

using test::LoopbackBackend;
using test::RecordedRequest;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

using test::ReadFile;

// The reporter's own lines of a log file the game shares with it, without the
// time prefix.
std::vector<std::string> ReporterLines(const std::string& path) {
  // The marker tells the two writers apart: "12:00:00:000 ENGINE : game started" lacks it and is
  // skipped, while "12:00:00:000 CRASH REPORT : Preparing Report" gives "Preparing Report".
  static const std::string kMarker = " CRASH REPORT : ";
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(path));
  std::string line;
  while (std::getline(text, line)) {
    const size_t at = line.find(kMarker);
    if (at != std::string::npos) lines.push_back(line.substr(at + kMarker.size()));
  }
  return lines;
}

// Outcome of one run. The exit code also stays -1 when the process could not be spawned or died
// from a signal, so comparing it with 0 covers those cases too.
struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit by itself in time
  double seconds = 0;
  std::string output;  // standard output and error
};

// The environment of this process with `unset` removed and `set` added.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& unset,
                                          const std::map<std::string, std::string>& set) {
  std::vector<std::string> env;
  // Walks this process's own variables up to the null pointer that ends the array. An entry
  // without "=" counts as a name in full, because substr with npos takes the whole text.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // An inherited variable that `set` also names is dropped here and added again below, so the
    // child does not get two entries for one name. A name in both `unset` and `set` ends up set.
    bool drop = set.count(name) > 0;
    for (const std::string& removed : unset) drop = drop || name == removed;
    if (!drop) env.push_back(text);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

// Runs the built reporter on `input`; kills it when it hangs.
ProcessResult RunReporter(const std::string& input, const std::string& outputPath,
                          const std::vector<std::string>& unset = {},
                          const std::map<std::string, std::string>& set = {},
                          const std::string& stdin_path = "/dev/null") {
  std::vector<std::string> args = {test::ReporterProgram(), "--input", input};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so that vector must be complete before this loop
  // and must outlive the spawn. The same holds for `env` and `envp` below. Both pointer arrays end
  // with a null pointer, as posix_spawn requires.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = ChildEnvironment(unset, set);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in the order they were added, so descriptor 1 already points at the output
  // file when it is copied to 2. Put before the open, this would send standard error to the test's
  // own standard output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProcessResult result;
  // Nothing was started, so there is no process to wait for; the caller sees exit code -1 and an
  // empty output.
  if (spawned != 0) return result;

  int status = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() - start < test::kHangLimit) {
    // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended.
    // Polling every 20 ms keeps the hang limit enforceable, at the price of up to about that much
    // extra in the measured time.
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child, which would
    // otherwise stay a zombie for the rest of the test run.
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.output = ReadFile(outputPath);
  return result;
}

// One part of a multipart body. The file name and content type stay empty when the part's headers
// do not give them, which is how the plain "dto" part is told from the archives.
struct FormPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string data;
};

// Returns the value after the first "key=" in the header text, quoted or bare, or an empty string
// when the key is absent. The search is for plain text: "name=" also occurs inside "filename=", so
// looking up "name" relies on that parameter standing first.
std::string HeaderParameter(const std::string& header, const std::string& key) {
  const size_t at = header.find(key + "=");
  if (at == std::string::npos) return "";
  size_t begin = at + key.size() + 1;
  if (begin < header.size() && header[begin] == '"') {
    ++begin;
    return header.substr(begin, header.find('"', begin) - begin);
  }
  // A bare value runs to the next separator. When there is none, find_first_of gives npos, and the
  // huge count left after the subtraction makes substr take the rest of the header. A quoted value
  // without its closing quote ends the same way.
  return header.substr(begin, header.find_first_of("; \r\n", begin) - begin);
}

// The parts of a multipart/form-data body; empty when it is not one.
std::vector<FormPart> ParseMultipart(const RecordedRequest& request) {
  std::vector<FormPart> parts;
  const std::string boundary =
      HeaderParameter(request.Header("content-type").value_or(""), "boundary");
  if (boundary.empty()) return parts;
  const std::string& body = request.body;
  const std::string delimiter = "--" + boundary;
  size_t at = body.find(delimiter);
  // A delimiter followed by "--" closes the body and ends the loop.
  while (at != std::string::npos && body.compare(at + delimiter.size(), 2, "--") != 0) {
    // Skips the delimiter and its line break. With the boundary "abc" the delimiter "--abc" is 5
    // characters long, so for a part at offset 0 the headers begin at 7.
    const size_t headers = at + delimiter.size() + 2;
    const size_t data = body.find("\r\n\r\n", headers);
    // The line break before the next delimiter belongs to the delimiter and not to the data, so
    // searching for both together keeps binary data exact to the byte. If `data` is npos this
    // search also gives npos, and the check below stops the parse with the parts found so far.
    const size_t next = body.find("\r\n" + delimiter, data);
    if (data == std::string::npos || next == std::string::npos) break;
    const std::string head = body.substr(headers, data - headers);
    FormPart part;
    part.name = HeaderParameter(head, "name");
    part.fileName = HeaderParameter(head, "filename");
    const size_t type = head.find("Content-Type: ");
    if (type != std::string::npos)
      part.contentType = head.substr(type + 14, head.find('\r', type) - type - 14);
    part.data = body.substr(data + 4, next - data - 4);
    parts.push_back(part);
    // Steps over the line break so that `at` points at the delimiter itself again, as the loop
    // condition expects.
    at = next + 2;
  }
  return parts;
}

std::vector<std::string> PartNames(const std::vector<FormPart>& parts) {
  std::vector<std::string> names;
  for (const FormPart& part : parts) names.push_back(part.name);
  return names;
}

// A crashed game's folders: the console log, a dump and a settings file.
class EndToEndTest : public ::testing::Test {
 protected:
  // Folders are made parents first. The dump is 3004 bytes, mostly one repeated letter, and the
  // first test matches the logged archive sizes exactly, so changing these contents can change the
  // lines it expects.
  void SetUp() override {
    game_.MakeDir("profile");
    game_.MakeDir("profile/logs");
    game_.MakeDir("profile/.save");
    game_.MakeDir("profile/.save/settings");
    game_.MakeDir("dumps");
    game_.Write("profile/logs/console.log", "12:00:00:000 ENGINE : game started\n");
    game_.Write("profile/.save/settings/Engine.conf", "Volume 0.5\n");
    game_.Write("dumps/crash_1.mdmp", "MDMP" + std::string(3000, 'd'));
  }

  ::testing::AssertionResult StartBackend(const std::string& script = "{}") {
    return backend_.Start(script);
  }

  // A CRASH from a dedicated server that attaches the game's console.log.
  std::string WriteInput(const std::string& baseUrl, const std::string& extra = "") {
    const std::string p = game_.path();
    return game_.Write("input.txt",
                       "mode:Server\nerror-type:CRASH\nseqNum:1\nversion:1.2.3;4567;10;20;main;\n"
                       "system-info:Test CPU;16384;Linux\n"
                       "dumpvault-config:" +
                           baseUrl +
                           ";e2e-token\n"
                           "profile-path:" +
                           p +
                           "/profile\n"
                           "logs-path:" +
                           p +
                           "/profile/logs\n"
                           "mini-dump-path:" +
                           p +
                           "/dumps/crash_1.mdmp\n"
                           "engine-settings-path:Engine.conf\n"
                           "attached-files:console.log\n" +
                           extra +
                           "exception-type:Access violation\nerror-text:\nFoo (a.cpp:10)\n");
  }

  // Needs WriteInput to have run first. Standard output and error share one file, so the two
  // checks see sanitizer reports from either. They matter beside the exit code because
  // undefined-behaviour findings do not end a process by default. They are EXPECT checks because
  // ASSERT cannot be used in a function that returns a value.
  ProcessResult Run(const std::vector<std::string>& unset = {},
                    const std::map<std::string, std::string>& set = {}) {
    ProcessResult result =
        RunReporter(game_.path() + "/input.txt", game_.path() + "/output.txt", unset, set);
    EXPECT_THAT(result.output, Not(HasSubstr("Sanitizer"))) << result.output;
    EXPECT_THAT(result.output, Not(HasSubstr("runtime error"))) << result.output;
    return result;
  }

  std::vector<std::string> Log() const { return ReporterLines(logsPath() + "/console.log"); }
  std::string History() const { return ReadFile(logsPath() + "/CrashReports.log"); }
  std::string logsPath() const { return game_.path() + "/profile/logs"; }

  // `unzip -t` on the bytes of an archive part.
  bool ArchiveTestsClean(const FormPart& part) const {
    // The archive is written beside the profile folder, not into it, so it cannot disturb the logs
    // under test. An exit status of 0 means unzip ran and found the checksums in order.
    const std::string path = game_.Write("received_" + part.fileName, part.data);
    const std::string command = "unzip -tq '" + path + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  TempDir game_;
  LoopbackBackend backend_;
};

// The log lines that open a run in server mode, up to the analytics request. The last one
// announces that request, so a test goes on with its outcome, such as "Crash Analytics: OK".
const std::vector<std::string> kOpening = {
    "Crash reporter started!",
    "Started without dialog window! Automatically send Report.",
    "Sending analytical data.",
    "Sending Request...",
};

TEST_F(EndToEndTest, ReportIsSentWithBothArchives) {
  ASSERT_TRUE(StartBackend(R"({"/api/v2/crashes": [{"guid": "e2e-guid-1"}]})"));
  WriteInput(backend_.base_url());
  const ProcessResult result = Run();
  ASSERT_EQ(result.exitCode, 0) << result.output;

  const std::vector<RecordedRequest> requests = backend_.Requests();
  // Must be an ASSERT: the lines below index the vector, and a shorter one would be read out of
  // bounds. The two requests are the analytics post and then the crash report.
  ASSERT_THAT(requests, SizeIs(2)) << backend_.ServerLog();
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/v2/reports");
  EXPECT_EQ(requests[0].Header("token"), "e2e-token");
  EXPECT_THAT(requests[0].Header("content-type").value_or(""), HasSubstr("application/json"));
  EXPECT_THAT(requests[0].body, HasSubstr("\"reason\":\"Access violation\""));

  EXPECT_EQ(requests[1].path, "/api/v2/crashes");
  EXPECT_EQ(requests[1].Header("token"), "e2e-token");
  const std::vector<FormPart> parts = ParseMultipart(requests[1]);
  ASSERT_THAT(PartNames(parts), ElementsAre("dto", "dmp", "log"));
  EXPECT_EQ(parts[0].fileName, "");
  EXPECT_EQ(parts[0].contentType, "application/json");
  EXPECT_THAT(parts[0].data, HasSubstr("Access violation"));
  for (size_t i = 1; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].contentType, "application/zip");
    EXPECT_TRUE(ArchiveTestsClean(parts[i])) << parts[i].fileName;
  }
  EXPECT_EQ(parts[1].fileName, "crash-minidump.zip");
  // Searching the raw bytes works because a zip archive stores entry names uncompressed, even when
  // the contents are deflated.
  EXPECT_THAT(parts[1].data, HasSubstr("crash_1.mdmp"));
  EXPECT_EQ(parts[2].fileName, "crash-logs.zip");
  EXPECT_THAT(parts[2].data, HasSubstr("console.log"));
  EXPECT_THAT(parts[2].data, HasSubstr("Engine.conf"));

  std::vector<std::string> expected = kOpening;
  for (const char* line :
       {"Crash Analytics: OK", "Preparing Report", "Memory dump Size: 0 kb", "Logs Size: 0 kb",
        "Sending Crash Report!", "Sending Request...",
        "Report Result: - SUCCESS - Crash GUID: e2e-guid-1", "Crash Reporter Finished!"}) {
    expected.push_back(line);
  }
  // Compares the complete list in order, 4 opening lines and 8 more, so an added, missing or moved
  // log line fails here.
  EXPECT_THAT(Log(), ElementsAreArray(expected));
  // The game's own line must still stand at the top, which shows that the reporter appends to the
  // shared log and does not truncate it.
  EXPECT_THAT(ReadFile(logsPath() + "/console.log"),
              testing::StartsWith("12:00:00:000 ENGINE : game started\n"));
  EXPECT_THAT(History(), EndsWith(" - Report Result: - SUCCESS - Crash GUID: e2e-guid-1\n"));
}

TEST_F(EndToEndTest, TooLargeReportIsSentAgainWithoutLogs) {
  ASSERT_TRUE(StartBackend(R"({"/api/v2/crashes": [{"status": 413}, {"guid": "e2e-guid-2"}]})"));
  WriteInput(backend_.base_url());
  const ProcessResult result = Run();
  ASSERT_EQ(result.exitCode, 0) << result.output;

  const std::vector<RecordedRequest> requests = backend_.Requests();
  // One analytics post, the full report that gets the 413, and the report repeated without its
  // "log" part make three.
  ASSERT_THAT(requests, SizeIs(3));
  EXPECT_THAT(PartNames(ParseMultipart(requests[1])), ElementsAre("dto", "dmp", "log"));
  EXPECT_THAT(PartNames(ParseMultipart(requests[2])), ElementsAre("dto", "dmp"));
  const std::vector<std::string> log = Log();
  EXPECT_THAT(log, testing::Contains("Error: Request failed: 413"));
  EXPECT_THAT(log, testing::Contains("Error: Attached files exceeded size limit! Dropping logs "
                                     "and repeating Crash Report."));
  EXPECT_THAT(log, testing::Contains("Report Result: - SUCCESS - Crash GUID: e2e-guid-2"));
  EXPECT_THAT(History(), HasSubstr("Crash GUID: e2e-guid-2\n"));
}

// The one test that sits through the backend's request to slow down.
TEST_F(EndToEndTest, TooManyRequestsWaitsBeforeTheNextAttempt) {
  ASSERT_TRUE(StartBackend(R"({"/api/v2/crashes": [{"status": 429}, {"guid": "e2e-guid-3"}]})"));
  WriteInput(backend_.base_url());
  const ProcessResult result = Run();
  ASSERT_EQ(result.exitCode, 0) << result.output;

  // The time covers the whole run, so it is a lower bound for the pause after the 429. The hang
  // limit in RunReporter has to stay above this pause, or the run is killed and the exit code is
  // -1.
  EXPECT_GE(result.seconds, 15.0);
  EXPECT_THAT(backend_.Requests(), SizeIs(3));
  const std::vector<std::string> log = Log();
  // Guards the iterator arithmetic below, since end() - 4 is invalid on a shorter list.
  ASSERT_GE(log.size(), 4u);
  EXPECT_THAT(
      std::vector<std::string>(log.end() - 4, log.end()),
      ElementsAre("Error: Request failed: 429", "Repeating Request... [1/5]",
                  "Report Result: - SUCCESS - Crash GUID: e2e-guid-3", "Crash Reporter Finished!"));
}

// Analytics and report both fail every attempt: five requests each, both failures logged,
// and the run still ends normally.
TEST_F(EndToEndTest, FailingBackendGetsFiveAttemptsEach) {
  ASSERT_TRUE(StartBackend(R"({"*": [{"status": 500}]})"));
  WriteInput(backend_.base_url());
  const ProcessResult result = Run();
  ASSERT_EQ(result.exitCode, 0) << result.output;

  const std::vector<RecordedRequest> requests = backend_.Requests();
  ASSERT_THAT(requests, SizeIs(10));
  for (int i = 0; i < 10; ++i) {
    // The requests do not interleave: indexes 0 to 4 are the analytics attempts and 5 to 9 the
    // report attempts, so the report is tried even though the analytics never got through.
    EXPECT_EQ(requests[i].path, i < 5 ? "/api/v2/reports" : "/api/v2/crashes") << i;
  }
  const std::vector<std::string> log = Log();
  EXPECT_THAT(log, testing::Contains("Failed so send analytical data."));
  EXPECT_THAT(log, Not(testing::Contains("Crash Analytics: OK")));
  const std::string failure =
      "Report Result: FAILED to send automatic Crash Report. You can report it on Feedback "
      "Tracker: ";
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[log.size() - 4], "Error: Request failed: 500");
  // The counter numbers failed attempts. After the fifth failure "[5/5]" is still logged, but no
  // sixth request follows, which the total of 10 confirms.
  EXPECT_EQ(log[log.size() - 3], "Repeating Request... [5/5]");
  EXPECT_THAT(log[log.size() - 2], testing::StartsWith(failure));
  EXPECT_EQ(log.back(), "Crash Reporter Finished!");
  EXPECT_THAT(History(), HasSubstr(failure));
}

// Without the test CA the server's certificate is not trusted: no request gets through.
TEST_F(EndToEndTest, UntrustedCertificateSendsNothing) {
  ASSERT_TRUE(StartBackend());
  WriteInput(backend_.base_url());
  // The reporter inherits the test CA through these two variables, so both are removed from its
  // environment while this process keeps them.
  const ProcessResult result = Run({"SSL_CERT_FILE", "SSL_CERT_DIR"});
  ASSERT_EQ(result.exitCode, 0) << result.output;

  EXPECT_THAT(backend_.Requests(), IsEmpty());
  const std::vector<std::string> log = Log();
  EXPECT_THAT(log, testing::Contains("Failed so send analytical data."));
  EXPECT_THAT(log, testing::Contains(testing::StartsWith("Report Result: FAILED")));
  EXPECT_EQ(log.back(), "Crash Reporter Finished!");
}

TEST_F(EndToEndTest, DisabledReportPostsOnlyTheAnalytics) {
  ASSERT_TRUE(StartBackend());
  // The newline is needed because WriteInput puts the exception line directly behind this text.
  WriteInput(backend_.base_url(), "disabled:1\n");
  const ProcessResult result = Run();
  ASSERT_EQ(result.exitCode, 0) << result.output;

  const std::vector<RecordedRequest> requests = backend_.Requests();
  ASSERT_THAT(requests, SizeIs(1));
  EXPECT_EQ(requests[0].path, "/api/v2/reports");
  std::vector<std::string> expected = kOpening;
  expected.push_back("Crash Analytics: OK");
  expected.push_back("Automatically canceled Crash Report!");
  // An exact match, so it also shows that a disabled run stops at the cancel line and does not log
  // "Crash Reporter Finished!".
  EXPECT_THAT(Log(), ElementsAreArray(expected));
  EXPECT_THAT(History(), EndsWith(" - DISABLED\n"));
}

// A game run with a window, on a machine without a display: the window cannot be shown,
// which counts as the user closing it.
TEST_F(EndToEndTest, WindowThatCannotBeShownCancels) {
  ASSERT_TRUE(StartBackend());
  WriteInput(backend_.base_url());
  std::string input = ReadFile(game_.path() + "/input.txt");
  // 11 is the length of "mode:Server", so exactly that text is exchanged and the rest of the line
  // is kept. WriteInput has no parameter for the mode.
  input.replace(input.find("mode:Server"), 11, "mode:Client");
  game_.Write("input.txt", input);
  const ProcessResult result = Run({"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_EQ(result.exitCode, 0) << result.output;

  // The single request shows that the analytics go out even when the user's answer is to cancel;
  // the report itself is not posted.
  EXPECT_THAT(backend_.Requests(), SizeIs(1));
  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "User canceled Crash Report!");
  EXPECT_THAT(History(), EndsWith(" - CANCELED by user\n"));
}

// A plain TCP listener stands in for an http:// backend: nothing may connect to it.
TEST_F(EndToEndTest, PlainHttpBackendIsNeverContacted) {
  // Non-blocking, so that the accept after the run returns -1 at once when nobody connected. A
  // blocking socket would hang the test in exactly the case that should pass.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  // The address was bound with port 0, which lets the system pick a free one. This call reads back
  // the chosen port for the input file.
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  WriteInput("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");

  const ProcessResult result = Run();
  // Accepting only after the run is enough, because the kernel completes connections into the
  // listen queue without waiting for accept. Both sockets are closed before the first assertion
  // that could leave the test early.
  const int connection = accept(listener, nullptr, nullptr);
  const bool connected = connection >= 0;
  if (connected) close(connection);
  close(listener);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_FALSE(connected);

  // Treated like a missing token: the run ends before anything is posted.
  EXPECT_THAT(Log(),
              ElementsAre("Crash reporter started!",
                          "Error: Backend URL is not an https:// address; nothing is sent."));
}

// A game client: the player writes what happened and presses Send; the description
// travels in the report.
TEST_F(EndToEndTest, DescriptionTypedInTheWindowIsSent) {
  if (!TSR_WITH_GTK) GTEST_SKIP() << "built without a window system";
  test::VirtualDisplay screen;
  ASSERT_TRUE(screen.Start());
  ASSERT_TRUE(StartBackend());
  WriteInput(backend_.base_url());
  std::string input = ReadFile(game_.path() + "/input.txt");
  input.replace(input.find("mode:Server"), 11, "mode:Client");
  game_.Write("input.txt", input);

  // Started through ChildProcess and not Run, because the test has to act on the window while the
  // reporter is still running. Wayland is taken out of the environment so that the dialog opens on
  // the virtual X display.
  test::ChildProcess reporter({test::ReporterProgram(), "--input", game_.path() + "/input.txt"},
                              test::EnvironmentWith({{"DISPLAY", screen.display()},
                                                     {"WAYLAND_DISPLAY", std::nullopt},
                                                     {"NO_AT_BRIDGE", "1"}}),
                              game_.path() + "/reporter");
  ASSERT_TRUE(reporter.started());
  const std::string window = screen.WaitForWindow(kCrashDialogTitle, reporter);
  ASSERT_FALSE(window.empty()) << reporter.out() << reporter.err();
  // No window manager gives the window the keyboard: the typing would go wherever the pointer is.
  ASSERT_TRUE(screen.Focus(window));
  // Recomputes the control positions for the dialog's standard size, so the clicks below hit their
  // targets only while the window opens at that size.
  const CrashDialogLayout layout = LayoutCrashDialog(kCrashDialogWidth, kCrashDialogHeight);
  // Clicks the middle of the description field and then types, in one xdotool call. The
  // coordinates are relative to the window: a field at x 20 with width 100 is clicked at 70. The
  // click comes first because it moves the text cursor into the field, and the typing must be done
  // before Send is pressed.
  EXPECT_TRUE(screen.Run({"xdotool", "mousemove", "--window", window,
                          std::to_string(layout.description.x + layout.description.width / 2),
                          std::to_string(layout.description.y + layout.description.height / 2),
                          "click", "1", "type", "--delay", "5", "I opened the map"}));
  EXPECT_TRUE(screen.Run({"xdotool", "mousemove", "--window", window,
                          std::to_string(layout.send.x + layout.send.width / 2),
                          std::to_string(layout.send.y + layout.send.height / 2), "click", "1"}));
  ASSERT_TRUE(reporter.Wait()) << reporter.out() << reporter.err();
  ASSERT_EQ(reporter.exit_code(), 0) << reporter.out() << reporter.err();
  // Repeats the sanitizer checks of Run, which this test does not go through.
  EXPECT_THAT(reporter.err(), Not(HasSubstr("Sanitizer"))) << reporter.err();
  EXPECT_THAT(reporter.err(), Not(HasSubstr("runtime error"))) << reporter.err();

  const std::vector<RecordedRequest> requests = backend_.Requests();
  ASSERT_THAT(requests, SizeIs(2));
  const std::vector<FormPart> parts = ParseMultipart(requests[1]);
  ASSERT_FALSE(parts.empty());
  EXPECT_THAT(parts[0].data, HasSubstr("I opened the map"));
  EXPECT_THAT(Log(), Not(testing::Contains("Started without dialog window! Automatically send "
                                           "Report.")));
  EXPECT_EQ(Log().back(), "Crash Reporter Finished!");
}

// ---------------------------------------------------------------------------
// Hostile input: what a broken or malicious game may hand over, and what the run
// must still do with it.

// Entry names of an archive part, as `unzip -Z1` lists them.
std::vector<std::string> ArchiveEntryNames(const TempDir& dir, const FormPart& part) {
  const std::string path = dir.Write("entries_" + part.fileName, part.data);
  std::vector<std::string> names;
  if (FILE* pipe = popen(("unzip -Z1 '" + path + "' 2>/dev/null").c_str(), "r")) {
    char line[1024];
    while (fgets(line, sizeof(line), pipe) != nullptr) {
      std::string name = line;
      if (!name.empty() && name.back() == '\n') name.pop_back();
      names.push_back(name);
    }
    pclose(pipe);
  }
  return names;
}

// True when `body` is JSON in strict UTF-8.
::testing::AssertionResult IsStrictUtf8Json(const std::string& body) {
  rapidjson::Document document;
  // RapidJSON does not check the encoding of strings unless this flag is given; without it, broken
  // UTF-8 inside a string would pass as valid JSON. The length is passed so that parsing does not
  // depend on a terminating zero.
  document.Parse<rapidjson::kParseValidateEncodingFlag>(body.data(), body.size());
  if (!document.HasParseError()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "error " << document.GetParseError() << " at "
                                       << document.GetErrorOffset() << " in " << body;
}

// One row of the table in the test below. Rows are filled by position, and many neighbouring
// fields are strings, so swapping two fields here would still compile and quietly change what the
// rows mean. A non-zero exit code also means that no request may reach the backend.
struct HostileCase {
  const char* name;
  std::string extra;       // input lines after the usual ones
  std::string exception;   // the exception-type value
  std::string error_tail;  // appended to the error text
  std::string input;       // the --input argument; input.txt when empty
  std::string stdin_path;  // standard input
  int exit_code;
  std::vector<std::string> log_lines;    // reporter log lines that must be there
  std::string error_output;              // a text standard error must hold
  std::vector<std::string> log_entries;  // crash-logs.zip entries, when given
};

TEST_F(EndToEndTest, HostileInput) {
  // These bytes are not valid UTF-8. The first case puts them into many fields, at the start,
  // middle and end of values, so that a text copied unchecked into the JSON makes the strict parse
  // fail.
  const std::string bad = "\xE9\xFF\xC3(\xED\xA0\x80\xF0\x9F";
  // A real file two levels above profile/logs and three above the settings folder, so
  // "../../secret.txt" and "../../../secret.txt" in the second case both lead to it. A refusal
  // therefore cannot be mistaken for a file that was not found.
  game_.Write("secret.txt", "OUTSIDE-SECRET");
  // A hex escape takes in as many hex digits as follow it, so the dot is what ends this one. A
  // letter from a to f in its place would change the byte.
  game_.Write("profile/logs/caf\xE9.log", "latin-1 name");
  // The limit in the message is 256 * 1024 * 1024 bytes. /dev/zero never reports an end of file,
  // so a reader without a limit would not return, and the run would end at the hang limit instead
  // of with exit code 1.
  const std::string too_large = "holds more than 268435456 bytes; it is not read";
  const HostileCase cases[] = {
      {"invalid UTF-8 in every text",
       "cmd-line:game \xF0\x9F\x98\x80 -x " + bad + "\n" +
           "attached-files:console.log;caf\xE9.log;" + bad + "\n" + "client-identity:" + bad +
           "\n" + "system-info:CPU" + bad + ";16384;Linux" + bad + "\n" + "render-info:GPU" + bad +
           ";8192;1" + bad + ";2024;1;dev" + bad + "|\n" + "version:1.2" + bad + ".4567;10;20;br" +
           bad + ";\n" + "last-known-pos:1;2;3;w" + bad + "\n",
       "Access " + bad,
       "Bar" + bad + " (b" + bad + ".cpp:20)\n",
       "",
       "/dev/null",
       0,
       {"Crash Reporter Finished!"},
       "",
       {}},
      {"names that climb out of their folder",
       "attached-files:console.log;../../secret.txt;../logs/../../secret.txt;/../x\n"
       "engine-settings-path:../../../secret.txt\n"
       "game-settings-path:..\\..\\..\\secret.txt\n",
       "Access violation",
       "",
       "",
       "/dev/null",
       0,
       {"File ../../secret.txt leaves its folder; it is not read",
        "File ../logs/../../secret.txt leaves its folder; it is not read",
        "File ../../../secret.txt leaves its folder; it is not read",
        "File ..\\..\\..\\secret.txt leaves its folder; it is not read",
        "Crash Reporter Finished!"},
       "",
       {"console.log"}},
      {"an input without end",
       "",
       "Access violation",
       "",
       "/dev/zero",
       "/dev/null",
       1,
       {},
       "input /dev/zero " + too_large,
       {}},
      {"standard input without end",
       "",
       "Access violation",
       "",
       "@stdin",
       "/dev/zero",
       1,
       {},
       "input @stdin " + too_large,
       {}},
  };
  ASSERT_TRUE(StartBackend(R"({"/api/v2/crashes": [{"guid": "hostile-guid"}]})"));
  // The backend and the folder are shared by the cases, so the input and the console log are
  // rewritten for each one. Otherwise a log line from an earlier case could satisfy a later one.
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteInput(backend_.base_url(), c.extra);
    std::string input = ReadFile(game_.path() + "/input.txt");
    // 31 is the length of "exception-type:Access violation". The text must match what WriteInput
    // puts into the file, or find gives npos and replace throws.
    input.replace(input.find("exception-type:Access violation"), 31,
                  "exception-type:" + c.exception);
    // The error text is the last entry of the input, so the tail continues it.
    game_.Write("input.txt", input + c.error_tail);
    game_.Write("profile/logs/console.log", "12:00:00:000 ENGINE : game started\n");
    const size_t requests_before = backend_.Requests().size();

    // Calls RunReporter directly because the input argument and standard input differ by case; the
    // sanitizer check that follows stands in for the one in Run.
    const ProcessResult result =
        RunReporter(c.input.empty() ? game_.path() + "/input.txt" : c.input,
                    game_.path() + "/output.txt", {}, {}, c.stdin_path);
    EXPECT_THAT(result.output, Not(HasSubstr("Sanitizer"))) << result.output;
    ASSERT_EQ(result.exitCode, c.exit_code) << result.output;
    if (!c.error_output.empty()) {
      EXPECT_THAT(result.output, HasSubstr(c.error_output));
    }
    const std::vector<std::string> log = Log();
    for (const std::string& line : c.log_lines) EXPECT_THAT(log, testing::Contains(line));

    const std::vector<RecordedRequest> all = backend_.Requests();
    // The backend keeps the requests of earlier cases, so only those recorded after the count
    // taken above belong to this one.
    const std::vector<RecordedRequest> requests(all.begin() + requests_before, all.end());
    if (c.exit_code != 0) {
      EXPECT_THAT(requests, IsEmpty());
      continue;
    }
    ASSERT_THAT(requests, SizeIs(2));
    EXPECT_TRUE(IsStrictUtf8Json(requests[0].body));
    const std::vector<FormPart> parts = ParseMultipart(requests[1]);
    ASSERT_THAT(PartNames(parts), ElementsAre("dto", "dmp", "log"));
    EXPECT_TRUE(IsStrictUtf8Json(parts[0].data));
    // Starts at 1 because part 0 is the JSON and not an archive.
    for (size_t i = 1; i < parts.size(); ++i) {
      for (const std::string& entry : ArchiveEntryNames(game_, parts[i])) {
        EXPECT_FALSE(entry.empty() || entry[0] == '/' || entry[0] == '\\') << entry;
        // Stricter than a check for parent folders: a harmless name such as "a..b" would fail as
        // well.
        EXPECT_EQ(entry.find(".."), std::string::npos) << entry;
      }
    }
    if (!c.log_entries.empty()) {
      // An exact comparison, order included. In the climbing case the list lacks Engine.conf,
      // because the later engine-settings-path line takes the place of the usual one and is then
      // refused.
      EXPECT_EQ(ArchiveEntryNames(game_, parts[2]), c.log_entries);
    }
  }
}

}  // namespace
}  // namespace tsr
