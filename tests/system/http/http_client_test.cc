/*
 * Drives the HTTP client end to end: its error names, its lock-step pointer ring, its start and
 * stop, and the requests sent through it to names that never resolve or to a scripted local
 * backend. A typical backend test installs a script, notes how many requests were recorded before,
 * sends one through a fixture helper and then checks both the Outcome filled by the callback and
 * the request the server saw. Blocking requests have their answer when the call returns, while
 * asynchronous ones deliver it only from HttpClient::Update on the calling thread. Outcomes,
 * cancel flags and counters are handed over by address, so they must outlive the request.
 */
#include "system/http/http_client.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "system/http/http_test_util.h"
#include "system/http/internal/http_connection.h"
#include "system/io/stream.h"
#include "system/memory/memory.h"

namespace tsr {
namespace {

using http_test::BackendSuite;
using http_test::CapturedLog;
using http_test::HttpClientFixture;
using http_test::Outcome;
using http_test::UpdateUntil;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(HttpErrorNameTest, NamesEveryCodeAndNothingElse) {
  // Indexed by the error code itself, so the order must follow the numeric values: index 0 is OK
  // and index 10 is CANCELED. A code added at the end needs a name here and also moves the first
  // unnamed value checked below, which is 11.
  const char* const kNames[] = {"OK",
                                "BAD_REQUEST",
                                "BAD_RESPONSE",
                                "RESPONSE_BODY_SIZE",
                                "RESPONSE_HEADERS_COUNT",
                                "RESPONSE_HEADERS_SIZE",
                                "CREATE",
                                "SEND",
                                "RECV",
                                "TIMEOUT",
                                "CANCELED"};
  for (int32_t code = 0; code <= kHttpCanceled; ++code) {
    ASSERT_NE(GetHttpErrorName(code), nullptr) << code;
    EXPECT_STREQ(GetHttpErrorName(code), kNames[code]);
  }
  EXPECT_EQ(GetHttpErrorName(11), nullptr);
  EXPECT_EQ(GetHttpErrorName(-1), nullptr);
}

TEST(HttpRingTest, HoldsSixtyFourAndFreesSlotsInOrder) {
  HttpRing<int> ring;
  // Only the addresses of these elements travel through the ring; the values are never read, so
  // they stay uninitialized.
  int items[65];
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(ring.TryPush(&items[i])) << i;
  EXPECT_FALSE(ring.TryPush(&items[64]));
  EXPECT_EQ(ring.TryPop(), &items[0]);
  // One pop frees exactly one slot, and the 65th pointer takes it. The queue then holds items 1 to
  // 64, and popping them in that order shows that reusing the first slot does not move the newest
  // item to the front.
  EXPECT_TRUE(ring.TryPush(&items[64]));
  for (int i = 1; i <= 64; ++i) EXPECT_EQ(ring.TryPop(), &items[i]);
  EXPECT_EQ(ring.TryPop(), nullptr);
  EXPECT_FALSE(ring.HasQueued());
}

// Several producers against one consumer, far past the sequences' first lap:
// every item comes out exactly once and no slot is overwritten.
TEST(HttpRingTest, ConcurrentProducersLoseAndDuplicateNothing) {
  constexpr int kProducers = 4;
  // 4 x 20000 = 80000 items through 64 slots makes 1250 laps around the ring.
  constexpr int kPerProducer = 20000;
  HttpRing<int> ring;
  std::vector<int> items(kProducers * kPerProducer);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        int* item = &items[p * kPerProducer + i];
        while (!ring.TryPush(item)) std::this_thread::yield();
      }
    });
  }
  std::vector<int> seen(items.size(), 0);
  size_t taken = 0;
  // An item lost for good would keep the taken count short of the total, so the loop also ends at
  // this deadline and leaves the count check below to report the loss.
  const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
  while (taken < items.size() && std::chrono::steady_clock::now() < deadline) {
    if (int* item = ring.TryPop()) {
      // The popped pointer minus the start of the array gives the item's index, so the tally needs
      // no data inside the items. A lost item stays at 0 and one delivered twice reaches 2, and
      // either makes the count of ones fall short of 80000.
      ++seen[item - items.data()];
      ++taken;
    } else {
      std::this_thread::yield();
    }
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(taken, items.size());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(items.size()));
  // The loop stops as soon as the expected number has been taken, so an extra entry left behind
  // would show up only here, after the producers have been joined.
  EXPECT_EQ(ring.TryPop(), nullptr);
}

// A caller's submitter runs the set-up and clean-up jobs; the client starts
// no thread of its own.
std::atomic<int> g_submitted{0};
// A plain vector without a lock: it relies on submissions that do not overlap, and the test
// touches it only after both jobs have been waited for.
std::vector<std::thread> g_job_threads;

// Gives each job a thread of its own and keeps the thread for a later join. The context must come
// back as the very pointer stored in submitContext, while user_data is passed on to the job
// untouched.
bool RunJobOnNewThread(void* context, void* user_data, HttpJobFunction job) {
  EXPECT_EQ(context, &g_submitted);
  g_submitted.fetch_add(1);
  g_job_threads.emplace_back(job, user_data);
  return true;
}

TEST(HttpClientLifecycleTest, CallerSubmitterRunsSetUpAndCleanUp) {
  CapturedLog::Clear();
  auto* config = new HttpClientConfig;
  config->errorLog = &CapturedLog::Error;
  config->submitJob = &RunJobOnNewThread;
  config->submitContext = &g_submitted;
  RefPtr<SharedState<bool>> started = HttpClient::Init(config);
  ASSERT_TRUE(started);
  // The order matters from here on: set-up must have finished before Shutdown is called, clean-up
  // before DestroyThread, and the job threads are joined last, since a std::thread destroyed while
  // joinable terminates the process.
  ASSERT_TRUE(started->Wait());
  EXPECT_TRUE(started->result);
  RefPtr<SharedState<void>> stopped = HttpClient::Shutdown();
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(stopped->Wait());
  HttpClient::DestroyThread();
  for (std::thread& thread : g_job_threads) thread.join();
  g_job_threads.clear();
  // One submission for Init and one for Shutdown; a third would mean that other work went through
  // the submitter too.
  EXPECT_EQ(g_submitted.load(), 2);
  // Written even when the clean-up succeeded.
  EXPECT_NE(CapturedLog::ErrorText().find("HttpClient::Cleanup() HR = "), std::string::npos);
}

class HttpClientTest : public HttpClientFixture {};

// Queueing failures answer before Request returns, without a connection.
TEST_F(HttpClientTest, UrlOfEightCharactersOrNoneFailsWithCreate) {
  for (const char* url : {"https://", "http://", static_cast<const char*>(nullptr)}) {
    for (int32_t flags : {0, static_cast<int32_t>(kHttpBlocking)}) {
      Outcome outcome;
      HttpRequest request;
      request.flags = flags;
      request.url = url;
      request.callback = &Outcome::Record;
      request.userData = &outcome;
      HttpClient::Request(request);
      // No Update runs between the request and this check, so the callback must have been called
      // inside Request itself, with the blocking flag and without it alike.
      EXPECT_EQ(outcome.calls.load(), 1) << (url ? url : "null");
      EXPECT_EQ(outcome.error, kHttpCreate);
      EXPECT_EQ(outcome.status, 0);
    }
  }
  EXPECT_NE(CapturedLog::ErrorText().find("Http :: invalid URL https:// \n"), std::string::npos);
  EXPECT_EQ(HttpClient::ConnectionCount(), 0u);
}

// .invalid never resolves, so nothing leaves the machine but a failed lookup.
TEST_F(HttpClientTest, UnresolvableHostFailsWithSend) {
  Outcome outcome;
  Get("https://nonexistent.invalid/", &outcome);
  EXPECT_EQ(outcome.calls.load(), 1);
  EXPECT_EQ(outcome.error, kHttpSend);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(HttpClientTest, SetUpFailuresAnswerWithoutNetwork) {
  // The value alone is 4096 characters, already one more than the 4095 allowed for the whole line,
  // before the name and separator are added.
  const std::string long_value(4096, 'v');
  const HttpHeader too_long[] = {{"X-Long", long_value.c_str()}};
  // Sent as it stands, the CR LF in the value would end this header and start a second one named
  // Injected, so the client has to refuse the whole request.
  const HttpHeader line_break[] = {{"X-Evil", "a\r\nInjected: 1"}};
  const char* const kUrl = "https://nonexistent.invalid/";
  struct Case {
    const char* what;
    int32_t method;
    const char* url;
    const HttpHeader* headers;
    int32_t expected;
    const char* error_line;
  } const cases[] = {
      {"unsupported method", 7, kUrl, nullptr, kHttpBadRequest, "unsupported method \n"},
      {"header line over 4095", kHttpGet, kUrl, too_long, kHttpBadRequest,
       "error header too long: X-Long"},
      {"line break in a header", kHttpGet, kUrl, line_break, kHttpBadRequest,
       "error header has a line break: X-Evil \n"},
      {"control character in the URL", kHttpGet, "https://nonexistent.invalid/a\rb", nullptr,
       kHttpBadRequest, "error URL holds a control character \n"},
  };
  for (const Case& c : cases) {
    // Cleared for every case, because the log is searched both for a line that must be there and
    // for one that must not; text left from an earlier case would spoil either search.
    CapturedLog::Clear();
    Outcome outcome;
    HttpRequest request;
    request.method = c.method;
    request.url = c.url;
    request.headers = c.headers;
    // Every header array in the table has exactly one element, so a non-null pointer stands for a
    // count of 1.
    request.headerCount = c.headers != nullptr ? 1 : 0;
    Blocking(request, &outcome);
    EXPECT_EQ(outcome.error, c.expected) << c.what;
    EXPECT_EQ(outcome.answered_status, 0) << c.what;
    EXPECT_NE(CapturedLog::ErrorText().find(c.error_line), std::string::npos) << c.what;
    // Refused before any network activity: a lookup would have failed with its own line.
    EXPECT_EQ(CapturedLog::ErrorText().find("curl_easy_perform"), std::string::npos) << c.what;
  }
}

// A request already canceled is answered without any transfer.
TEST_F(HttpClientTest, CancelBeforeStartAnswersCanceled) {
  // Set before the request is even submitted, unlike the later test that raises the flag in the
  // middle of a transfer.
  std::atomic<uint8_t> cancel{1};
  Outcome outcome;
  HttpRequest request;
  request.method = kHttpGet;
  request.url = "https://nonexistent.invalid/";
  request.cancelFlag = &cancel;
  Blocking(request, &outcome);
  EXPECT_EQ(outcome.error, kHttpCanceled);
  // A lookup would have logged its libcurl error.
  EXPECT_EQ(CapturedLog::ErrorText().find("curl"), std::string::npos);
}

class HttpBackendTest : public BackendSuite {};

TEST_F(HttpBackendTest, BlockingGetDeliversStatusHeadersAndBodyOverHttp2) {
  // Script returns the number of requests recorded so far. Checks use before + 1 rather than 1,
  // since the recorded list is not assumed to start empty. The scripted "headers": 2 produces
  // x-tsr-h0 and x-tsr-h1.
  const size_t before = Script(R"({"/get": [{"status": 201, "body": "hello", "headers": 2}]})");
  Outcome outcome;
  Get(Url("get"), &outcome);
  EXPECT_EQ(outcome.calls.load(), 1);
  EXPECT_EQ(outcome.error, kHttpOk);
  EXPECT_EQ(outcome.status, 201);
  EXPECT_EQ(outcome.body, "hello");
  EXPECT_EQ(outcome.Header("x-tsr-h0"), "v0");
  EXPECT_EQ(outcome.Header("x-tsr-h1"), "v1");
  EXPECT_EQ(outcome.Header("content-length"), "5");
  const auto requests = backend_->Requests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().method, "GET");
  EXPECT_EQ(requests.back().path, "/get");
  EXPECT_EQ(requests.back().http_version, "2.0");
}

TEST_F(HttpBackendTest, BlockingPostSendsBodyHeadersAndFullLength) {
  // With an empty script the backend still answers with status 200 and a body of its own, which
  // contains "guid".
  const size_t before = Script("{}");
  std::string body(70000, 'x');
  // A repeating alphabet rather than one letter makes misplaced data visible. A block of 16384
  // bytes, for example, shifts the pattern by 16384 % 26 = 4 letters, so swapped or repeated
  // blocks of that size would not match.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  const HttpHeader headers[] = {{"Content-Type", "application/json"}, {"X-Tsr-Test", "post"}};
  Outcome outcome;
  HttpRequest request;
  request.method = kHttpPost;
  const std::string url = Url("post");
  request.url = url.c_str();
  request.headers = headers;
  request.headerCount = 2;
  request.body = body.data();
  request.bodySize = body.size();
  Blocking(request, &outcome);
  EXPECT_EQ(outcome.error, kHttpOk);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_NE(outcome.body.find("guid"), std::string::npos);
  const auto requests = backend_->Requests();
  // Asserted rather than expected, because back() below is meaningful only if this request was
  // recorded, and exactly once.
  ASSERT_EQ(requests.size(), before + 1);
  const auto& recorded = requests.back();
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.body, body);
  EXPECT_EQ(recorded.Header("content-length"), std::to_string(body.size()));
  EXPECT_EQ(recorded.Header("x-tsr-test"), "post");
  EXPECT_EQ(recorded.Header("content-type"), "application/json");
}

TEST_F(HttpBackendTest, MethodsSendTheirBodies) {
  const std::string body = "payload-123";
  struct Case {
    int32_t method;
    bool from_stream;
    const char* expected_method;
    const char* expected_body;
  } const cases[] = {
      {kHttpGet, false, "GET", ""},
      {kHttpPost, true, "POST", "payload-123"},
      {kHttpPut, false, "PUT", "payload-123"},
      {kHttpPut, true, "PUT", "payload-123"},
      {kHttpDelete, false, "DELETE", "payload-123"},
  };
  for (const Case& c : cases) {
    const size_t before = Script("{}");
    std::atomic<int64_t> uploaded{0};
    Outcome outcome;
    HttpRequest request;
    request.method = c.method;
    // The request stores just the character pointer, so the string needs a name that lives until
    // the call returns; a temporary would already be gone when Blocking runs.
    const std::string url = Url("method");
    request.url = url.c_str();
    if (c.from_stream) {
      // Owned by the client from here on; a leak or a double delete fails.
      request.uploadStream = new CBufferInputStream(body.data(), body.size());
      // This bit hands the stream over to the client, and so the test has no delete for it.
      // Without the bit the stream would have no owner left to free it.
      request.streamOwnership = kHttpOwnsUploadStream;
      request.uploadedBytes = &uploaded;
    } else if (c.method != kHttpGet) {
      request.body = body.data();
      request.bodySize = body.size();
    }
    Blocking(request, &outcome);
    // The ownership bits are cleared in the request itself once the client has taken the stream,
    // so reusing the struct cannot hand over the same pointer twice. Cases without a stream start
    // at 0 and must stay there.
    EXPECT_EQ(request.streamOwnership, 0u);
    EXPECT_EQ(outcome.error, kHttpOk) << c.expected_method;
    const auto requests = backend_->Requests();
    ASSERT_EQ(requests.size(), before + 1) << c.expected_method;
    EXPECT_EQ(requests.back().method, c.expected_method);
    EXPECT_EQ(requests.back().body, c.expected_body) << c.expected_method;
    // GET carries no body here, so there is no length to compare.
    if (c.method != kHttpGet) {
      EXPECT_EQ(requests.back().Header("content-length"), std::to_string(body.size()));
    }
    if (c.from_stream) {
      // The progress counter must end at the full 11 bytes of the payload, neither short nor
      // counted twice.
      EXPECT_EQ(uploaded.load(), static_cast<int64_t>(body.size()));
    }
  }
}

TEST_F(HttpBackendTest, DownloadStreamReceivesTheBody) {
  Script(R"({"/download": [{"bodyBytes": 50000}]})");
  MemoryBuffer buffer;
  std::atomic<int64_t> downloaded{0};
  Outcome outcome;
  HttpRequest request;
  request.method = kHttpGet;
  const std::string url = Url("download");
  request.url = url.c_str();
  // The client owns and deletes the stream, but the buffer behind it belongs to the test, so the
  // bytes can still be counted after the stream is gone. With a download stream set, the body goes
  // there and the callback gets an empty one.
  request.downloadStream = new CMemoryOutputStream(buffer);
  request.streamOwnership = kHttpOwnsDownloadStream;
  request.downloadedBytes = &downloaded;
  Blocking(request, &outcome);
  EXPECT_EQ(outcome.error, kHttpOk);
  EXPECT_EQ(outcome.body, "");
  EXPECT_EQ(downloaded.load(), 50000);
  EXPECT_EQ(buffer.Size(), 50000u);
}

// The limits sit right at their edges: the largest accepted value passes, one
// more fails with its own error.
TEST_F(HttpBackendTest, ResponseLimitsFailWithTheirErrors) {
  // Headers the server always sends besides the scripted ones.
  Script(R"({"/base": [{"headers": 0}]})");
  Outcome base;
  Get(Url("base"), &base);
  // Every header limit below is computed from this answer, so the test cannot go on without it.
  ASSERT_EQ(base.error, kHttpOk);
  const int fixed_headers = static_cast<int>(base.headers.size());
  // The block also holds ": ", "\r\n" per header and the closing "\r\n".
  size_t fixed_bytes = 2;
  for (const auto& [name, value] : base.headers) fixed_bytes += name.size() + value.size() + 4;
  const size_t big_line_overhead = strlen("x-tsr-big: \r\n");
  // Finds the longest value that brings the block to exactly 4095 bytes. The overhead is 13: nine
  // for the name, two for the colon and space, two for the line end. If the fixed headers took 150
  // bytes, the value could have 4095 - 150 - 13 = 3932 characters.
  const int max_big = static_cast<int>(4095 - fixed_bytes - big_line_overhead);

  // The cases come in pairs around each edge. The largest body is 1048575 bytes, one less than 1
  // MiB. The count limit of 64 includes the headers the server adds itself: with 3 of those, 61
  // scripted ones pass and 62 fail.
  struct Case {
    std::string step;
    int32_t expected;
  } const cases[] = {
      {R"({"bodyBytes": 1048575})", kHttpOk},
      {R"({"bodyBytes": 1048576})", kHttpResponseBodySize},
      {R"({"headers": )" + std::to_string(64 - fixed_headers) + "}", kHttpOk},
      {R"({"headers": )" + std::to_string(65 - fixed_headers) + "}", kHttpResponseHeadersCount},
      {R"({"headerBytes": )" + std::to_string(max_big) + "}", kHttpOk},
      {R"({"headerBytes": )" + std::to_string(max_big + 1) + "}", kHttpResponseHeadersSize},
  };
  for (const Case& c : cases) {
    Script(R"({"/limit": [)" + c.step + "]}");
    Outcome outcome;
    Get(Url("limit"), &outcome);
    EXPECT_EQ(outcome.error, c.expected) << c.step;
    // The server's status is known even when its answer could not be taken.
    EXPECT_EQ(outcome.answered_status, 200) << c.step;
    if (c.expected == kHttpOk) {
      EXPECT_EQ(outcome.status, 200) << c.step;
    } else {
      // Status is filled only for an answer that was accepted in full, while answered_status keeps
      // what the server said. A caller that reads status alone therefore sees 0 for a refused
      // answer, and no partial body or headers.
      EXPECT_EQ(outcome.status, 0) << c.step;
      EXPECT_TRUE(outcome.body.empty() && outcome.headers.empty()) << c.step;
    }
  }
  // The loop compares only error codes and statuses, so the two largest accepted answers are
  // fetched again to check that they arrive complete.
  Script(R"({"/limit": [{"bodyBytes": 1048575}]})");
  Outcome largest;
  Get(Url("limit"), &largest);
  EXPECT_EQ(largest.body, std::string(1048575, 'a'));
  Script(R"({"/limit": [{"headers": )" + std::to_string(64 - fixed_headers) + "}]}");
  Outcome most_headers;
  Get(Url("limit"), &most_headers);
  EXPECT_EQ(most_headers.headers.size(), 64u);
}

TEST_F(HttpBackendTest, CancelDuringTransferAnswersCanceled) {
  const size_t before = Script(R"({"/hold": [{"hold": true}]})");
  std::atomic<uint8_t> cancel{0};
  Outcome outcome;
  // Waits until the server has the request before raising the flag, so the cancel is certain to
  // meet a transfer already under way. The thread uses locals by reference and has to be joined
  // before they go out of scope.
  std::thread canceler([&] {
    backend_->WaitForRequests(before + 1);
    cancel.store(1);
  });
  HttpRequest request;
  request.method = kHttpGet;
  const std::string url = Url("hold");
  request.url = url.c_str();
  request.cancelFlag = &cancel;
  Blocking(request, &outcome);
  canceler.join();
  EXPECT_EQ(outcome.error, kHttpCanceled);
}

TEST_F(HttpBackendTest, SilentTransferTimesOut) {
  // Timings have to be in place before the request that is to run under them. The values are given
  // by position, so reordering the fields would change their meaning without an error.
  CurlConnection::SetTimings({5, 1, 60});
  Script(R"({"/silent": [{"hold": true}]})");
  Outcome outcome;
  // The backend never answers: only the timeout can end the request.
  Get(Url("silent"), &outcome);
  EXPECT_EQ(outcome.error, kHttpTimeout);
}

// An answer that moves too slowly ends with TIMEOUT after the low-speed time,
// over both protocols; the server's status is still reported.
TEST_F(HttpBackendTest, TricklingAnswerTimesOut) {
  HttpConnectionTimings timings;
  // The answer sends 600 bytes at one per 500 ms, about 2 bytes per second and far below the 100
  // required, so the one-second rule ends it long before the 300 seconds are over.
  timings.low_speed_bytes = 100;
  timings.low_speed_seconds = 1;
  CurlConnection::SetTimings(timings);
  Script(R"({"/trickle": [{"trickleMs": 500, "trickleBytes": 600}]})");
  for (const std::string& base : {backend_->base_url(), backend_->base_url_http1()}) {
    // The script is installed once for both rounds, so the baseline is taken from the recorded
    // list at the start of each.
    const size_t before = backend_->Requests().size();
    Outcome outcome;
    // The whole answer would take 300 s and end without an error.
    Get(base + "trickle", &outcome);
    EXPECT_EQ(outcome.error, kHttpTimeout) << base;
    EXPECT_EQ(outcome.status, 0) << base;
    EXPECT_EQ(outcome.answered_status, 200) << base;
    const auto requests = backend_->Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().http_version, base == backend_->base_url() ? "2.0" : "1.1");
  }
}

// Hands its bytes over in small pieces with pauses: a slow but steady upload.
class SlowInputStream final : public CInputStream {
 public:
  // Keeps a reference to the data, not a copy: the string must outlive the stream, which the
  // client deletes at a time of its own choosing.
  SlowInputStream(const std::string& data, size_t chunk, milliseconds pause)
      : data_(data), chunk_(chunk), pause_(pause) {}
  bool IsOpen() const override { return true; }
  uint64_t Seek(uint64_t position) override { return position_ = position; }
  uint64_t Tell() const override { return position_; }
  void Close() override {}
  uint64_t Read(void* destination, uint64_t count) override {
    std::this_thread::sleep_for(pause_);
    // Gives the smallest of what was asked for, one chunk and what is left. With 1000 bytes left
    // and a chunk of 2000 it returns 1000, and the next call returns 0, which marks the end.
    const uint64_t n = std::min<uint64_t>({count, chunk_, GetRemaining()});
    memcpy(destination, data_.data() + position_, n);
    position_ += n;
    return n;
  }
  uint64_t GetRemaining() const override {
    // Seek accepts any position, even beyond the end. The comparison keeps the unsigned
    // subtraction from wrapping: at position 90000 of 80000 bytes the result is 0 and not a huge
    // number.
    return position_ < data_.size() ? data_.size() - position_ : 0;
  }
  uint64_t Skip(uint64_t count) override {
    const uint64_t n = std::min(count, GetRemaining());
    position_ += n;
    return n;
  }

 private:
  const std::string& data_;
  size_t chunk_;
  milliseconds pause_;
  uint64_t position_ = 0;
};

// The low-speed rule is no deadline: an upload that keeps moving above the
// limit completes however long it takes.
TEST_F(HttpBackendTest, SlowButMovingUploadCompletes) {
  HttpConnectionTimings timings;
  // The upload moves 2000 bytes every 50 ms, about 40000 bytes per second against a limit of 1000.
  // Its 80000 bytes take 40 reads, or 2 seconds, twice the low-speed time, so a rule that merely
  // counted elapsed time would cut it off.
  timings.low_speed_bytes = 1000;
  timings.low_speed_seconds = 1;
  CurlConnection::SetTimings(timings);
  const size_t before = Script("{}");
  std::string body(80000, 'u');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
  Outcome outcome;
  HttpRequest request;
  request.method = kHttpPost;
  const std::string url = Url("slow-upload");
  request.url = url.c_str();
  request.uploadStream = new SlowInputStream(body, 2000, milliseconds(50));  // about 2 s
  request.streamOwnership = kHttpOwnsUploadStream;
  const auto start = std::chrono::steady_clock::now();
  Blocking(request, &outcome);
  // Shows that the upload really outlasted the one-second low-speed time; had it finished sooner,
  // success would say nothing about the rule.
  EXPECT_GT(std::chrono::steady_clock::now() - start, milliseconds(1500));
  EXPECT_EQ(outcome.error, kHttpOk);
  EXPECT_EQ(outcome.status, 200);
  const auto requests = backend_->Requests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().body, body);
}

// A body given in pieces arrives as their concatenation, for every method
// that sends one, blocking (read in place) and asynchronous (gathered).
TEST_F(HttpBackendTest, BodyInPiecesArrivesWhole) {
  const std::string head = "head-";
  std::string middle(100000, 'm');
  for (size_t i = 0; i < middle.size(); ++i) middle[i] = static_cast<char>('A' + i % 29);
  const std::string tail = "-tail";
  // The null piece of size 0 in the middle must add nothing and must not end the list. The
  // expected body is 5 + 100000 + 5 = 100010 bytes.
  const HttpBodyPiece pieces[] = {{head.data(), head.size()},
                                  {nullptr, 0},
                                  {middle.data(), middle.size()},
                                  {tail.data(), tail.size()}};
  const std::string whole = head + middle + tail;
  struct Case {
    int32_t method;
    bool blocking;
    const char* expected_method;
  } const cases[] = {
      {kHttpPost, true, "POST"},
      {kHttpPost, false, "POST"},
      {kHttpPut, true, "PUT"},
      {kHttpDelete, true, "DELETE"},
  };
  for (const Case& c : cases) {
    const size_t before = Script("{}");
    Outcome outcome;
    HttpRequest request;
    request.method = c.method;
    const std::string url = Url("pieces");
    request.url = url.c_str();
    request.bodyPieces = pieces;
    request.bodyPieceCount = std::size(pieces);
    if (c.blocking) {
      Blocking(request, &outcome);
    } else {
      request.callback = &Outcome::Record;
      request.userData = &outcome;
      HttpClient::Request(request);
      // The callback writes into an Outcome local to this round, so the answer has to arrive
      // before the round ends.
      ASSERT_TRUE(UpdateUntil([&] { return outcome.calls.load() == 1; }));
    }
    EXPECT_EQ(outcome.error, kHttpOk) << c.expected_method << c.blocking;
    const auto requests = backend_->Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().method, c.expected_method);
    // Compared as a bool so that a mismatch does not print two bodies of 100 KB each.
    EXPECT_TRUE(requests.back().body == whole) << c.expected_method << c.blocking;
    EXPECT_EQ(requests.back().Header("content-length"), std::to_string(whole.size()));
  }
}

// The client's allocations, largest first seen: a blocking request's body
// never passes through them.
class HttpAllocationTest : public BackendSuite {
 protected:
  // Installs an allocator that records the largest size asked for and passes the call on to
  // MemAlloc. The lambda captures nothing and reaches largest_ only because that member is static.
  void Configure(HttpClientConfig* config) override {
    largest_.store(0);
    config->alloc = [](uint64_t size) -> void* {
      uint64_t seen = largest_.load();
      // A failed exchange reloads seen, so the loop ends as soon as another thread has stored
      // something as large. With size 300 and seen 100, a concurrent store of 500 makes seen 500
      // and leaves the 500 in place.
      while (size > seen && !largest_.compare_exchange_weak(seen, size)) {
      }
      return MemAlloc(size);
    };
  }
  static inline std::atomic<uint64_t> largest_{0};
};

TEST_F(HttpAllocationTest, BlockingBodyIsNotCopied) {
  Script("{}");
  const std::string body(4 << 20, 'b');
  const HttpBodyPiece pieces[] = {{body.data(), body.size()}};
  for (bool in_pieces : {false, true}) {
    // Reset in each round so that the maximum belongs to this request alone and not to the one
    // before.
    largest_.store(0);
    Outcome outcome;
    HttpRequest request;
    request.method = kHttpPost;
    const std::string url = Url("no-copy");
    request.url = url.c_str();
    if (in_pieces) {
      request.bodyPieces = pieces;
      request.bodyPieceCount = 1;
    } else {
      request.body = body.data();
      request.bodySize = body.size();
    }
    Blocking(request, &outcome);
    EXPECT_EQ(outcome.error, kHttpOk) << in_pieces;
    const std::vector<test::RecordedRequest> requests = backend_->Requests();
    ASSERT_FALSE(requests.empty()) << in_pieces;
    EXPECT_EQ(requests.back().body.size(), body.size());
    // The body is 4 MiB and the bound 64 KiB, so buffers for ordinary work fit under it while a
    // copy of the whole body cannot.
    EXPECT_LT(largest_.load(), 64u * 1024) << in_pieces;
  }
  // An asynchronous request outlives its caller's call: its body is copied.
  largest_.store(0);
  Outcome outcome;
  HttpRequest request;
  request.method = kHttpPost;
  const std::string url = Url("copy");
  request.url = url.c_str();
  request.body = body.data();
  request.bodySize = body.size();
  request.callback = &Outcome::Record;
  request.userData = &outcome;
  HttpClient::Request(request);
  ASSERT_TRUE(UpdateUntil([&] { return outcome.calls.load() == 1; }));
  EXPECT_EQ(outcome.error, kHttpOk);
  // At least one single allocation must hold the entire body, which shows that it is gathered into
  // one block rather than many small ones.
  EXPECT_GE(largest_.load(), body.size());
}

TEST_F(HttpBackendTest, UntrustedCertificateFailsBeforeTheServerSeesARequest) {
  const size_t before = Script("{}");
  // The suite must have set this variable beforehand, since a std::string cannot be built from a
  // null pointer. The value is copied before unsetenv, which may invalidate the pointer getenv
  // returned.
  const std::string ca_file = getenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_FILE");
  Outcome outcome;
  Get(Url("untrusted"), &outcome);
  // Put back before any check runs, so the second request below and later tests find the CA again
  // whatever the outcome.
  setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  EXPECT_NE(outcome.error, kHttpOk);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(backend_->Requests().size(), before);
  // The same request goes through once the CA is trusted again.
  Outcome trusted;
  Get(Url("untrusted"), &trusted);
  EXPECT_EQ(trusted.error, kHttpOk);
}

TEST_F(HttpBackendTest, TokenHeaderIsRedactedInTheLog) {
  const size_t before = Script("{}");
  const HttpHeader headers[] = {{"Token", "s3cret-t0ken"}, {"X-Visible", "shown"}};
  Outcome outcome;
  HttpRequest request;
  request.flags = kHttpLogRequestHeaders | kHttpLogResponse;
  request.method = kHttpPost;
  const std::string url = Url("token");
  request.url = url.c_str();
  request.headers = headers;
  request.headerCount = 2;
  request.body = "{}";
  request.bodySize = 2;
  Blocking(request, &outcome);
  EXPECT_EQ(outcome.error, kHttpOk);
  const std::string log = CapturedLog::InfoText();
  EXPECT_NE(log.find("Header[0]: Token: <redacted>\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Header[1]: X-Visible: shown\n"), std::string::npos) << log;
  // The caller passed two headers, so index 2 is the length line the client adds after them, for
  // the two-byte body.
  EXPECT_NE(log.find("Header[2]: Content-Length: 2 \n"), std::string::npos) << log;
  EXPECT_NE(log.find("STATUS: 200 \n"), std::string::npos) << log;
  // Searches for the beginning of the secret only, so a truncated copy in the log would be found
  // as well.
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  // The server still gets the real value.
  const auto requests = backend_->Requests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().Header("token"), "s3cret-t0ken");
}

// Host texts keep scheme and port; the path does not matter.
TEST_F(HttpBackendTest, OneConnectionPerHostText) {
  Script("{}");
  const std::string other_host = "https://localhost:" + std::to_string(backend_->port()) + "/other";
  for (const std::string& url : {Url("a"), Url("b/c"), other_host}) {
    Outcome outcome;
    Get(url, &outcome);
    EXPECT_EQ(outcome.error, kHttpOk) << url;
  }
  // Three URLs, two connections: the first two differ only in their path and share one, while
  // localhost on the same port is a different text and gets its own, although the same server
  // answers.
  EXPECT_EQ(HttpClient::ConnectionCount(), 2u);
}

TEST_F(HttpBackendTest, AsyncRequestsCompleteThroughUpdate) {
  const size_t before = Script(R"({"/async": [{"body": "done"}]})");
  Outcome outcomes[3];
  for (Outcome& outcome : outcomes) Async(Url("async"), &outcome);
  // A request without user data is sent but gets no callback.
  Async(Url("async"), nullptr);
  HttpClient::Update();  // starts the connection thread
  backend_->WaitForRequests(before + 4);
  // All four requests have reached the server by now, and the pause gives their answers time to
  // come back. The callbacks must still not have run, because nothing has called Update since.
  std::this_thread::sleep_for(milliseconds(200));
  for (Outcome& outcome : outcomes) EXPECT_EQ(outcome.calls.load(), 0);
  ASSERT_TRUE(UpdateUntil([&] {
    return std::all_of(std::begin(outcomes), std::end(outcomes),
                       [](const Outcome& o) { return o.calls.load() == 1; });
  }));
  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.error, kHttpOk);
    EXPECT_EQ(outcome.body, "done");
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
  }
  // The fourth request has no outcome to inspect, so the server's record is the only proof that it
  // was sent.
  EXPECT_EQ(backend_->Requests().size(), before + 4);
}

// More finished responses than the completion ring holds: none is lost while
// Update is not called.
TEST_F(HttpBackendTest, CompletionsBeyondSixtyFourWaitForUpdate) {
  const size_t before = Script("{}");
  // 40 requests on each of two connections make 80 responses, 16 more than the 64 the completion
  // ring can hold.
  constexpr int kPerHost = 40;
  const std::string hosts[] = {Url("many"),
                               "https://localhost:" + std::to_string(backend_->port()) + "/many"};
  // Each Outcome is allocated on its own because the client keeps its address: growing the vector
  // moves the pointers but not the objects.
  std::vector<std::unique_ptr<Outcome>> outcomes;
  for (const std::string& url : hosts) {
    for (int i = 0; i < kPerHost; ++i) {
      outcomes.push_back(std::make_unique<Outcome>());
      Async(url, outcomes.back().get());
    }
  }
  HttpClient::Update();  // starts the connection threads
  // Between these two points Update is not called, so finished responses pile up. 70 of the 80
  // requests is already past the ring's 64; the result of the wait is not checked, as the test
  // then requires all 80 answers anyway.
  backend_->WaitForRequests(before + 70, seconds(5));
  ASSERT_TRUE(UpdateUntil([&] {
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [](const auto& o) { return o->calls.load() == 1; });
  }));
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome->error, kHttpOk);
}

TEST_F(HttpBackendTest, ConcurrentBlockingSubmittersAllGetTheirAnswers) {
  Script(R"({"*": [{"body": "ok"}]})");
  constexpr int kThreads = 4;
  constexpr int kEach = 8;
  std::atomic<int> good{0};
  http_test::RunBounded(
      [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          // The thread number is copied because the loop variable changes while the thread runs;
          // everything else is shared by reference and stays alive until the joins below.
          threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
              Outcome outcome;
              HttpRequest request;
              request.flags = kHttpBlocking;
              request.method = kHttpGet;
              const std::string url = Url("multi/" + std::to_string(t) + "/" + std::to_string(i));
              request.url = url.c_str();
              request.callback = &Outcome::Record;
              request.userData = &outcome;
              HttpClient::Request(request);
              // Success is counted in an atomic and checked once on the main thread: 4 threads x 8
              // requests must give 32.
              if (outcome.calls.load() == 1 && outcome.error == kHttpOk && outcome.body == "ok") {
                good.fetch_add(1);
              }
            }
          });
        }
        for (auto& thread : threads) thread.join();
      },
      test::kHangLimit, "concurrent blocking requests");
  EXPECT_EQ(good.load(), kThreads * kEach);
}

// Running asynchronous transfers are dropped without callbacks; a blocking
// caller on another thread is answered with CANCELED rather than left waiting.
TEST_F(HttpBackendTest, ShutdownWithRequestsInFlight) {
  const size_t before = Script(R"({"/inflight": [{"hold": true}]})");
  Outcome async_outcome;
  Async(Url("inflight"), &async_outcome);
  // Starts the connection thread for the queued request; without it the asynchronous transfer
  // would not be running when the shutdown begins.
  HttpClient::Update();
  Outcome blocking_outcome;
  std::thread blocking([&] {
    HttpRequest request;
    request.flags = kHttpBlocking;
    request.method = kHttpGet;
    const std::string url = Url("inflight");
    request.url = url.c_str();
    request.callback = &Outcome::Record;
    request.userData = &blocking_outcome;
    HttpClient::Request(request);
  });
  // Both requests must be held at the server before the shutdown starts, so that it meets real
  // transfers and not entries still in a queue.
  backend_->WaitForRequests(before + 2);
  http_test::RunBounded([this] { ShutDown(); }, test::kHangLimit, "shutdown");
  // Joined before the outcome is read, which also keeps that local alive for as long as the other
  // thread may write to it.
  http_test::RunBounded([&] { blocking.join(); }, test::kHangLimit, "the blocking request");
  EXPECT_EQ(blocking_outcome.calls.load(), 1);
  EXPECT_EQ(blocking_outcome.error, kHttpCanceled);
  // An Update after the shutdown must find nothing to deliver, so a completion left over for the
  // dropped request would show in the count below.
  HttpClient::Update();
  EXPECT_EQ(async_outcome.calls.load(), 0);
  EXPECT_EQ(HttpClient::ConnectionCount(), 0u);
}

}  // namespace
}  // namespace tsr
