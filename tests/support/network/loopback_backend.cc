/*
 * Runs a Node server as a child process over a temporary folder and reads back what it recorded.
 * The two processes share only files in that folder: the script goes in through an atomic replace,
 * while the ports, the request log and the server output come back by reading. Start makes the
 * certificates, writes the script, spawns the server, waits for its port and only then points
 * SSL_CERT_FILE at the CA. Stop undoes this, and the destructor calls it, so a Start that failed
 * halfway is cleaned up too.
 */
#include "support/network/loopback_backend.h"

#include <rapidjson/document.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "support/network/test_certificates.h"
#include "support/process/spawn_logged.h"

namespace tsr::test {
namespace {

std::string ServerScriptPath() {
  return TestToolsDir() + "/backend/server.js";
}

// Writes a sibling file and renames it over the target, so a reader opening `path` sees either the
// old text or the new one, not a half-written script. The inner scope closes the stream before the
// rename.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string StringMember(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

// A missing member and one that is not an int both read as 0, so a caller cannot tell them from a
// recorded 0.
int IntMember(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
}

RecordedRequest ToRequest(const rapidjson::Value& entry) {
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
      // A malformed pair is skipped, which keeps the other headers and their order.
      if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsString() || !pair[1].IsString()) {
        continue;
      }
      request.headers.emplace_back(pair[0].GetString(), pair[1].GetString());
    }
  }
  // The log entry carries only the name of a file with the body, so the body is read from there.
  request.body = ReadFile(StringMember(entry, "bodyFile"));
  return request;
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

::testing::AssertionResult LoopbackBackend::Start(const std::string& script_json) {
  // A positive pid_ marks a running server. Stop sets it back to -1, after which Start may be
  // called again with a fresh folder.
  if (pid_ > 0) return ::testing::AssertionFailure() << "backend already started";
  folder_ = std::make_unique<TempDir>("tsr_backend");
  dir_ = folder_->path();
  if (auto made = MakeTestCertificates(dir_); !made) return made;
  if (!WriteFileAtomically(ScriptPath(), script_json)) {
    return ::testing::AssertionFailure() << "cannot write the script";
  }
  const std::string server = ServerScriptPath();
  if (!std::filesystem::exists(server)) {
    return ::testing::AssertionFailure() << "missing " << server;
  }
  pid_ = SpawnLogged({"node", server, "--dir", dir_, "--cert", dir_ + "/server.pem", "--key",
                      dir_ + "/server.key", "--script", ScriptPath()},
                     dir_ + "/server.log");
  if (pid_ <= 0) return ::testing::AssertionFailure() << "cannot start node";
  if (auto ready = WaitForPort(); !ready) return ready;
  TrustCa();
  return ::testing::AssertionSuccess();
}

bool LoopbackBackend::SetScript(const std::string& script_json) {
  return WriteFileAtomically(ScriptPath(), script_json);
}

std::vector<RecordedRequest> LoopbackBackend::Requests() const {
  std::vector<RecordedRequest> requests;
  std::ifstream log(dir_ + "/requests.jsonl");
  std::string line;
  while (std::getline(log, line)) {
    if (line.empty()) continue;
    rapidjson::Document entry;
    entry.Parse(line.c_str(), line.size());
    // A line that does not parse fails the current test but does not end the loop, so the requests
    // after it are still returned.
    if (entry.HasParseError() || !entry.IsObject()) {
      ADD_FAILURE() << "bad log line: " << line;
      continue;
    }
    requests.push_back(ToRequest(entry));
  }
  return requests;
}

std::vector<RecordedRequest> LoopbackBackend::WaitForRequests(
    size_t count, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<RecordedRequest> requests = Requests();
  // Each round reads the whole log again. On timeout the shorter list is returned without a
  // failure, so callers must check its size.
  while (requests.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    requests = Requests();
  }
  return requests;
}

std::string LoopbackBackend::ServerLog() const {
  return ReadFile(dir_ + "/server.log");
}

void LoopbackBackend::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {  // Up to 2 s, then force it.
      // WNOHANG makes this a poll: 200 rounds of 10 ms give the 2 s.
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  // Outside the pid_ check because WaitForPort clears pid_ when the server dies early, and the
  // folder must still go. A second Stop finds nothing left to undo.
  RestoreCaVariable();
  folder_.reset();
  dir_.clear();
}

::testing::AssertionResult LoopbackBackend::WaitForPort() {
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadFile(dir_ + "/port");
    // An empty text means no port yet. Text that atoi turns into 0 also keeps the loop going.
    if (!text.empty()) {
      port_ = std::atoi(text.c_str());
      // Written before "port".
      port_http1_ = std::atoi(ReadFile(dir_ + "/port_http1").c_str());
      if (port_ > 0) return ::testing::AssertionSuccess();
    }
    int status = 0;
    // Notices a server that died at startup without waiting out the limit. This call reaps it, so
    // pid_ is cleared to keep Stop from signalling a pid the system may have reused.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return ::testing::AssertionFailure() << "backend exited: " << ServerLog();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ::testing::AssertionFailure() << "backend gave no port: " << ServerLog();
}

void LoopbackBackend::TrustCa() {
  const char* previous = getenv("SSL_CERT_FILE");
  // Copied before setenv below, which may invalidate the pointer getenv returned. had_ca_file_
  // separates a variable that was unset from one that was set but empty.
  if (previous != nullptr) previous_ca_file_ = previous;
  had_ca_file_ = previous != nullptr;
  setenv("SSL_CERT_FILE", ca_file().c_str(), 1);
  ca_set_ = true;
}

void LoopbackBackend::RestoreCaVariable() {
  if (!ca_set_) return;
  if (had_ca_file_) {
    setenv("SSL_CERT_FILE", previous_ca_file_.c_str(), 1);
  } else {
    unsetenv("SSL_CERT_FILE");
  }
  ca_set_ = false;
}

}  // namespace tsr::test
