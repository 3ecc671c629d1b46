#pragma once
// A crash-collection backend on 127.0.0.1 for tests: tests/tools/backend/server.js
// under Node, behind a certificate signed by a throw-away CA from
// tests/tools/make-test-certs. The process trusts that CA through SSL_CERT_FILE while
// the fixture lives.
//
//   tsr::test::LoopbackBackend backend;
//   ASSERT_TRUE(backend.Start(R"({"/api/v2/crashes": [{"status": 413}, {"guid": "g1"}]})"));
//   ... send to backend.base_url() + "api/v2/crashes" ...
//   std::vector<RecordedRequest> requests = backend.Requests();
//
// Script steps (see server.js): status, guid, json, body, bodyBytes, nestDepth,
// headers, headerBytes, delayMs, hold, trickleMs, trickleBytes. SetScript replaces the script
// between requests and restarts every path's sequence.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/files/temp_dir.h"
#include "support/process/hang_limit.h"

namespace tsr::test {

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
  std::optional<std::string> Header(const std::string& name) const;
};

class LoopbackBackend {
 public:
  LoopbackBackend() = default;
  ~LoopbackBackend() { Stop(); }
  LoopbackBackend(const LoopbackBackend&) = delete;
  LoopbackBackend& operator=(const LoopbackBackend&) = delete;

  // Makes the CA and the server certificate, starts the server with the given
  // script (a JSON object, see server.js) and waits up to 15 s for its port.
  ::testing::AssertionResult Start(const std::string& script_json = "{}");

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
  bool SetScript(const std::string& script_json);

  // Every request recorded so far, in arrival order. The server records a
  // request before it answers it.
  std::vector<RecordedRequest> Requests() const;

  // Waits (bounded) until at least `count` requests are recorded.
  std::vector<RecordedRequest> WaitForRequests(size_t count,
                                               std::chrono::milliseconds limit = kHangLimit) const;

  // What the server wrote to its standard output and error (for failure messages).
  std::string ServerLog() const;

  void Stop();

 private:
  std::string ScriptPath() const { return dir_ + "/script.json"; }
  ::testing::AssertionResult WaitForPort();
  void TrustCa();
  void RestoreCaVariable();

  std::unique_ptr<TempDir> folder_;
  std::string dir_;  // the folder's path while the backend runs
  pid_t pid_ = -1;
  int port_ = 0;
  int port_http1_ = 0;
  bool ca_set_ = false;
  bool had_ca_file_ = false;
  std::string previous_ca_file_;
};

}  // namespace tsr::test
