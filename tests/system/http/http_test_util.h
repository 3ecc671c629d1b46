#pragma once
// Shared pieces of the HTTP client tests: a started client per test, its log
// lines captured, blocking calls with a time limit and simple request makers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/network/loopback_backend.h"
#include "support/process/hang_limit.h"
#include "system/http/http_client.h"
#include "system/http/internal/http_connection.h"

namespace tsr::http_test {

// The client's log lines, kept for the test to read.
class CapturedLog {
 public:
  static void Info(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    va_list arguments;
    va_start(arguments, format);
    Append(&Get().info_, format, arguments);
    va_end(arguments);
  }
  static void Error(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    va_list arguments;
    va_start(arguments, format);
    Append(&Get().error_, format, arguments);
    va_end(arguments);
  }
  static std::string InfoText() { return Read(&Get().info_); }
  static std::string ErrorText() { return Read(&Get().error_); }
  static void Clear() {
    std::lock_guard<std::mutex> lock(Get().mutex_);
    Get().info_.clear();
    Get().error_.clear();
  }

 private:
  static CapturedLog& Get() {
    static CapturedLog log;
    return log;
  }
  static void Append(std::string* text, const char* format, va_list arguments) {
    char line[8192];
    vsnprintf(line, sizeof(line), format, arguments);
    std::lock_guard<std::mutex> lock(Get().mutex_);
    *text += line;
  }
  static std::string Read(std::string* text) {
    std::lock_guard<std::mutex> lock(Get().mutex_);
    return *text;
  }

  std::mutex mutex_;
  std::string info_;
  std::string error_;
};

// What one callback saw.
struct Outcome {
  std::atomic<int> calls{0};
  int32_t error = -1;
  int32_t status = 0;
  int32_t answered_status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::thread::id thread;

  std::string Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
  }

  static void Record(void* user_data, HttpResponse* response, int32_t error) {
    auto* outcome = static_cast<Outcome*>(user_data);
    outcome->error = error;
    outcome->status = response->status;
    outcome->answered_status = response->answeredStatus;
    if (response->body != nullptr) outcome->body.assign(response->body, response->bodySize);
    for (uint64_t i = 0; i < response->headerCount; ++i) {
      outcome->headers.emplace_back(response->headers[i].name, response->headers[i].value);
    }
    outcome->thread = std::this_thread::get_id();
    outcome->calls.fetch_add(1);
  }
};

// Runs `work` on another thread and waits at most `limit` for it. A call
// that does not return is a hang: the program stops rather than wait forever.
inline void RunBounded(std::function<void()> work, std::chrono::seconds limit, const char* what) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([work = std::move(work), finished] {
    work();
    finished->store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!finished->load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!finished->load()) {
    fprintf(stderr, "HANG: %s did not return within %lld s\n", what,
            static_cast<long long>(limit.count()));
    std::abort();
  }
  worker.join();
}

// Calls HttpClient::Update until `done` holds or `limit` passes.
inline bool UpdateUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = test::kHangLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    HttpClient::Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The client's timings, except that a transfer waiting for a busy backend is timed out only
// at the hang limit: a loaded machine can leave a loopback answer unsent for more than the
// 15 s a shipped client allows. Tests of the timeouts set their own.
inline HttpConnectionTimings PatientTimings() {
  HttpConnectionTimings timings;
  const auto limit = std::chrono::duration_cast<std::chrono::seconds>(test::kHangLimit).count();
  timings.transfer_idle_seconds = limit;
  timings.upload_idle_seconds = limit;
  return timings;
}

// A started client with captured logs; shut down and destroyed after each test.
class HttpClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CapturedLog::Clear();
    CurlConnection::SetTimings(PatientTimings());
    auto* config = new HttpClientConfig;
    config->infoLog = &CapturedLog::Info;
    config->errorLog = &CapturedLog::Error;
    Configure(config);
    RefPtr<SharedState<bool>> started = HttpClient::Init(config);
    ASSERT_TRUE(started);
    ASSERT_TRUE(started->Wait());
    ASSERT_TRUE(started->result);
  }

  // Lets a test change the client's configuration before Init.
  virtual void Configure(HttpClientConfig* config) {}

  void TearDown() override {
    if (!shut_down_) ShutDown();
    HttpClient::DestroyThread();
    CurlConnection::SetTimings(HttpConnectionTimings{});
    CurlConnection::SetIdleEndHookForTesting(nullptr);
  }

  void ShutDown() {
    shut_down_ = true;
    RefPtr<SharedState<void>> stopped = HttpClient::Shutdown();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->Wait());
  }

  // A blocking request; the call must return (a hang stops the program).
  static void Blocking(HttpRequest& request, Outcome* outcome) {
    request.flags |= kHttpBlocking;
    request.callback = &Outcome::Record;
    request.userData = outcome;
    RunBounded([&request] { HttpClient::Request(request); }, test::kHangLimit,
               "a blocking request");
  }

  static void Get(const std::string& url, Outcome* outcome) {
    HttpRequest request;
    request.method = kHttpGet;
    request.url = url.c_str();
    Blocking(request, outcome);
  }

  static void Async(const std::string& url, Outcome* outcome, int32_t method = kHttpGet) {
    HttpRequest request;
    request.method = method;
    request.url = url.c_str();
    request.callback = &Outcome::Record;
    request.userData = outcome;
    HttpClient::Request(request);
  }

  bool shut_down_ = false;
};

// One backend for a whole suite (certificates and Node take a moment).
class BackendSuite : public HttpClientFixture {
 protected:
  static void SetUpTestSuite() {
    backend_ = new test::LoopbackBackend;
    start_result_ = backend_->Start();
  }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(start_result_) << start_result_.message();
    HttpClientFixture::SetUp();
  }

  // Replaces the script and forgets the requests recorded so far.
  static size_t Script(const std::string& json) {
    EXPECT_TRUE(backend_->SetScript(json));
    return backend_->Requests().size();
  }
  static std::string Url(const std::string& path) { return backend_->base_url() + path; }

  static inline test::LoopbackBackend* backend_ = nullptr;
  static inline ::testing::AssertionResult start_result_ = ::testing::AssertionFailure();
};

}  // namespace tsr::http_test
