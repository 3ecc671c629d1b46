#pragma once
// A crash-collection backend on 127.0.0.1 for tests: tests/tools/backend/server.js
// under Node, behind a certificate signed by a throw-away CA made here with the
// openssl command line. The process trusts that CA through SSL_CERT_FILE while
// the fixture lives.
//
//   tsr::testing_support::LoopbackBackend backend;
//   ASSERT_TRUE(backend.Start(R"({"/api/v2/crashes": [{"status": 413}, {"guid": "g1"}]})"));
//   ... send to backend.base_url() + "api/v2/crashes" ...
//   std::vector<RecordedRequest> requests = backend.Requests();
//
// Script steps (see server.js): status, guid, json, body, bodyBytes, nestDepth,
// headers, headerBytes, delayMs, hold, trickleMs, trickleBytes. SetScript replaces the script between
// requests and restarts every path's sequence.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tsr::testing_support {

struct RecordedRequest {
  int seq = 0;
  int connection = 0;  // One id per TLS connection (HTTP/2 session or HTTP/1.1 socket).
  std::string method;
  std::string path;
  std::string http_version;                                  // "2.0" or "1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // Arrival order.
  std::string body;
  int status = 0;  // What the script answered; 0 for a held stream.

  // The first header of that name, compared without case; nullopt when absent.
  std::optional<std::string> Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return std::nullopt;
  }
};

class LoopbackBackend {
 public:
  LoopbackBackend() = default;
  ~LoopbackBackend() { Stop(); }
  LoopbackBackend(const LoopbackBackend&) = delete;
  LoopbackBackend& operator=(const LoopbackBackend&) = delete;

  // Makes the CA and the server certificate, starts the server with the given
  // script (a JSON object, see server.js) and waits up to 15 s for its port.
  ::testing::AssertionResult Start(const std::string& script_json = "{}") {
    if (pid_ > 0) return ::testing::AssertionFailure() << "backend already started";
    char pattern[] = "/tmp/tsr_backend_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return ::testing::AssertionFailure() << "mkdtemp failed";
    dir_ = pattern;
    if (auto made = MakeCertificates(); !made) return made;
    if (!WriteFileAtomically(ScriptPath(), script_json)) {
      return ::testing::AssertionFailure() << "cannot write the script";
    }
    const std::string server = ServerScriptPath();
    if (!std::filesystem::exists(server)) {
      return ::testing::AssertionFailure() << "missing " << server;
    }
    pid_ = Spawn({"node", server, "--dir", dir_, "--cert", dir_ + "/server.pem", "--key",
                  dir_ + "/server.key", "--script", ScriptPath()},
                 dir_ + "/server.log");
    if (pid_ <= 0) return ::testing::AssertionFailure() << "cannot start node";
    if (auto ready = WaitForPort(); !ready) return ready;
    TrustCa();
    return ::testing::AssertionSuccess();
  }

  // "https://127.0.0.1:PORT/": the base URL the reporter appends its paths to.
  std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
  int port() const { return port_; }
  // The same backend on a listener that offers HTTP/1.1 only.
  std::string base_url_http1() const {
    return "https://127.0.0.1:" + std::to_string(port_http1_) + "/";
  }
  const std::string& dir() const { return dir_; }
  std::string ca_file() const { return dir_ + "/ca.pem"; }

  // Replaces the script; takes effect from the next request.
  bool SetScript(const std::string& script_json) {
    return WriteFileAtomically(ScriptPath(), script_json);
  }

  // Every request recorded so far, in arrival order. The server records a
  // request before it answers it.
  std::vector<RecordedRequest> Requests() const {
    std::vector<RecordedRequest> requests;
    std::ifstream log(dir_ + "/requests.jsonl");
    std::string line;
    while (std::getline(log, line)) {
      if (line.empty()) continue;
      rapidjson::Document entry;
      entry.Parse(line.c_str(), line.size());
      if (entry.HasParseError() || !entry.IsObject()) {
        ADD_FAILURE() << "bad log line: " << line;
        continue;
      }
      requests.push_back(ToRequest(entry));
    }
    return requests;
  }

  // Waits (bounded) until at least `count` requests are recorded.
  std::vector<RecordedRequest> WaitForRequests(
      size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<RecordedRequest> requests = Requests();
    while (requests.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      requests = Requests();
    }
    return requests;
  }

  // What the server wrote to its standard output and error (for failure messages).
  std::string ServerLog() const { return ReadFile(dir_ + "/server.log"); }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      bool ended = false;
      for (int i = 0; i < 200 && !ended; ++i) {  // Up to 2 s, then force it.
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      pid_ = -1;
    }
    RestoreCaVariable();
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
    }
  }

 private:
  static std::string ServerScriptPath() {
#ifdef TSR_TEST_DATA_DIR
    return std::string(TSR_TEST_DATA_DIR) + "/../tools/backend/server.js";
#else
    return "tests/tools/backend/server.js";
#endif
  }

  std::string ScriptPath() const {
    return dir_ + "/script.json";
  }

  ::testing::AssertionResult MakeCertificates() {
    const std::string ext = dir_ + "/server_ext.cnf";
    if (!WriteFileAtomically(ext,
                             "basicConstraints=critical,CA:FALSE\n"
                             "keyUsage=critical,digitalSignature,keyEncipherment\n"
                             "extendedKeyUsage=serverAuth\n"
                             "subjectAltName=IP:127.0.0.1,DNS:localhost\n")) {
      return ::testing::AssertionFailure() << "cannot write " << ext;
    }
    const std::string log = dir_ + "/openssl.log";
    const std::vector<std::vector<std::string>> steps = {
        {"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         dir_ + "/ca.key",
         "-out",
         dir_ + "/ca.pem",
         "-days",
         "2",
         "-subj",
         "/CN=Tessaryn Loopback Test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", dir_ + "/server.key", "-out", dir_ + "/server.csr", "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", dir_ + "/server.csr", "-CA", dir_ + "/ca.pem", "-CAkey",
         dir_ + "/ca.key", "-CAcreateserial", "-out", dir_ + "/server.pem", "-days", "2",
         "-extfile", ext},
    };
    for (const auto& step : steps) {
      const pid_t pid = Spawn(step, log);
      int status = 0;
      if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure()
               << "openssl " << step[1] << " failed: " << ReadFile(log);
      }
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult WaitForPort() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = ReadFile(dir_ + "/port");
      if (!text.empty()) {
        port_ = std::atoi(text.c_str());
        // Written before "port".
        port_http1_ = std::atoi(ReadFile(dir_ + "/port_http1").c_str());
        if (port_ > 0) return ::testing::AssertionSuccess();
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return ::testing::AssertionFailure() << "backend exited: " << ServerLog();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure() << "backend gave no port in 15 s: " << ServerLog();
  }

  void TrustCa() {
    const char* previous = getenv("SSL_CERT_FILE");
    if (previous != nullptr) previous_ca_file_ = previous;
    had_ca_file_ = previous != nullptr;
    setenv("SSL_CERT_FILE", ca_file().c_str(), 1);
    ca_set_ = true;
  }

  void RestoreCaVariable() {
    if (!ca_set_) return;
    if (had_ca_file_) {
      setenv("SSL_CERT_FILE", previous_ca_file_.c_str(), 1);
    } else {
      unsetenv("SSL_CERT_FILE");
    }
    ca_set_ = false;
  }

  // Starts argv[0] (searched in PATH) with stdout and stderr appended to log_path.
  static pid_t Spawn(const std::vector<std::string>& args, const std::string& log_path) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
  }

  static bool WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) return false;
      out << text;
      if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::string StringMember(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
  }

  static int IntMember(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
  }

  static RecordedRequest ToRequest(const rapidjson::Value& entry) {
    RecordedRequest request;
    request.seq = IntMember(entry, "seq");
    request.connection = IntMember(entry, "connection");
    request.method = StringMember(entry, "method");
    request.path = StringMember(entry, "path");
    request.http_version = StringMember(entry, "httpVersion");
    request.status = IntMember(entry, "status");
    auto headers = entry.FindMember("headers");
    if (headers != entry.MemberEnd() && headers->value.IsArray()) {
      for (const auto& pair : headers->value.GetArray()) {
        if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsString() || !pair[1].IsString()) {
          continue;
        }
        request.headers.emplace_back(pair[0].GetString(), pair[1].GetString());
      }
    }
    request.body = ReadFile(StringMember(entry, "bodyFile"));
    return request;
  }

  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  int port_http1_ = 0;
  bool ca_set_ = false;
  bool had_ca_file_ = false;
  std::string previous_ca_file_;
};

}  // namespace tsr::testing_support
