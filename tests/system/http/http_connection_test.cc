/*
 * Exercises the HTTP header parser on literal blocks, then the connection thread through whole
 * requests to a loopback backend. Parser cases go through Parse, which turns the parser's offsets
 * back into name and value strings. Connection cases first set a script and take the request count
 * at that point as their baseline, then either block in Get or issue asynchronous requests and
 * pump Update until the outcomes are in. The last test also steers the connection thread through
 * two file-level atomics, shared with a hook that runs as the thread goes idle.
 */
#include "system/http/internal/http_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "system/http/http_test_util.h"

namespace tsr {
namespace {

using http_test::BackendSuite;
using http_test::Outcome;
using http_test::UpdateUntil;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct ParsedBlock {
  HeaderBlockResult result;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Takes the block by value because the parser needs a writable buffer. The length handed over
// includes the closing NUL: "A: 1\r\n\r\n" has 8 characters and is passed as 9.
ParsedBlock Parse(std::string block) {
  uint64_t names[Transfer::kMaxHeaders];
  uint64_t values[Transfer::kMaxHeaders];
  uint64_t count = 0;
  ParsedBlock parsed;
  parsed.result = ParseHttpHeaderBlock(block.data(), block.size() + 1, names, values, &count);
  for (uint64_t i = 0; i < count; ++i) {
    // Both offsets are read as C strings, so this relies on the parser having ended each name and
    // value with a NUL inside the block. They are copied here because the block dies with this
    // call.
    parsed.headers.emplace_back(block.c_str() + names[i], block.c_str() + values[i]);
  }
  return parsed;
}

// A count of 2 gives "h0: v\r\nh1: v\r\n\r\n"; a count of 0 gives just the closing empty line.
std::string ManyHeaders(int count) {
  std::string block;
  for (int i = 0; i < count; ++i) block += "h" + std::to_string(i) + ": v\r\n";
  return block + "\r\n";
}

// The first ':' splits a line, blanks around the value are trimmed, a bare '\n' ends a line as
// well, and a lone closing line is a valid block with no headers.
TEST(HttpHeaderBlockTest, ParsesWellFormedBlocks) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* block;
    Headers expected;
  } const cases[] = {
      {"A: 1\r\nB: two words\r\n\r\n", {{"A", "1"}, {"B", "two words"}}},
      {"Trail: x  \t\r\n\r\n", {{"Trail", "x"}}},
      {"Lead:\t  y\r\n\r\n", {{"Lead", "y"}}},
      {"Empty:\r\n\r\n", {{"Empty", ""}}},
      {"Colon: a:b\r\n\r\n", {{"Colon", "a:b"}}},
      {"Lf: only\n\n", {{"Lf", "only"}}},
      {"\r\n", {}},
  };
  for (const Case& c : cases) {
    const ParsedBlock parsed = Parse(c.block);
    EXPECT_EQ(parsed.result, HeaderBlockResult::kOk) << c.block;
    EXPECT_EQ(parsed.headers, c.expected) << c.block;
  }
}

TEST(HttpHeaderBlockTest, RejectsMalformedBlocks) {
  for (const char* block : {
           "A: 1\rB: 2\r\n\r\n",  // a lone '\r' ends a line
           "A: 1\r\n",            // no closing empty line
           "NoColon\r\n\r\n",     // no ':' on the line
           "A: 1\r\n\r\nextra",   // text after the closing line
           "A: 1\r\n\r",          // closing line cut short
           "",                    // nothing at all
       }) {
    EXPECT_EQ(Parse(block).result, HeaderBlockResult::kMalformed) << block;
  }
  // A NUL would end the value's text early: what the caller reads is not what was sent (a
  // value cut to "text/html", or one that ends in blanks after the trim).
  using namespace std::string_literals;
  // The s suffix keeps the text after each '\0'; a plain literal converted to std::string would
  // stop there and test a different block.
  for (const std::string& block : {"A: x\0y\r\n\r\n"s, "A: x \0\t\r\n\r\n"s, "A:\0\r\n\r\n"s}) {
    EXPECT_EQ(Parse(block).result, HeaderBlockResult::kMalformed);
  }
}

TEST(HttpHeaderBlockTest, AcceptsSixtyFourHeadersAndNoMore) {
  const ParsedBlock most = Parse(ManyHeaders(64));
  EXPECT_EQ(most.result, HeaderBlockResult::kOk);
  // Stops the test here on a wrong size, since the next check indexes element 63.
  ASSERT_EQ(most.headers.size(), 64u);
  EXPECT_EQ(most.headers[63].first, "h63");
  EXPECT_EQ(Parse(ManyHeaders(65)).result, HeaderBlockResult::kTooManyHeaders);
}

class HttpConnectionTest : public BackendSuite {
 protected:
  // Issues `count` asynchronous requests to one URL and pumps Update until all
  // are answered.
  static bool RunAsync(const std::string& url, std::vector<Outcome>* outcomes) {
    // Each request holds the address of its Outcome, so the vector must not be resized before all
    // of them have been called.
    for (Outcome& outcome : *outcomes) Async(url, &outcome);
    return UpdateUntil([outcomes] {
      // Exactly one call is required: an outcome already called twice never matches, and the wait
      // fails at its limit.
      return std::all_of(outcomes->begin(), outcomes->end(),
                         [](const Outcome& o) { return o.calls.load() == 1; });
    });
  }
};

// The 200 ms answer delay keeps the ten requests open together, so they have to share the
// connection rather than use it one after another.
TEST_F(HttpConnectionTest, TenSimultaneousRequestsShareOneHttp2Connection) {
  const size_t before = Script(R"({"/ten": [{"delayMs": 200}]})");
  std::vector<Outcome> outcomes(10);
  ASSERT_TRUE(RunAsync(Url("ten"), &outcomes));
  for (const Outcome& outcome : outcomes) EXPECT_EQ(outcome.error, kHttpOk);
  const auto requests = backend_->Requests();
  ASSERT_EQ(requests.size(), before + 10);
  std::set<int> connections;
  // Entries from index before onwards belong to this test.
  for (size_t i = before; i < requests.size(); ++i) {
    connections.insert(requests[i].connection);
    EXPECT_EQ(requests[i].http_version, "2.0");
  }
  EXPECT_EQ(connections.size(), 1u);
}

TEST_F(HttpConnectionTest, EleventhRequestWaitsForAFreeTransfer) {
  const size_t before = Script(R"({"/eleven": [{"delayMs": 1500}]})");
  std::vector<Outcome> outcomes(11);
  for (Outcome& outcome : outcomes) Async(Url("eleven"), &outcome);
  HttpClient::Update();
  // Ten arrive at once; the eleventh only after one of them has been answered.
  ASSERT_GE(backend_->WaitForRequests(before + 10).size(), before + 10);
  // The pause is short against the 1500 ms answer delay, so all ten transfers should still be busy
  // and an eleventh arrival would show up in the count.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(backend_->Requests().size(), before + 10);
  ASSERT_TRUE(UpdateUntil([&] {
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [](const Outcome& o) { return o.calls.load() == 1; });
  }));
  for (const Outcome& outcome : outcomes) EXPECT_EQ(outcome.error, kHttpOk);
  EXPECT_EQ(backend_->Requests().size(), before + 11);
}

// Threads of this process with the given name.
int CountThreadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    // A thread that ends between the listing and this read just fails to open or read and is not
    // counted. Linux cuts these names to 15 characters; "HttpConnection" has 14 and compares
    // whole.
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

// Polls every 20 ms for an exact match and returns false once the hang limit has passed.
bool WaitForThreadCount(const std::string& name, int count) {
  const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
  while (CountThreadsNamed(name) != count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

TEST_F(HttpConnectionTest, ThreadEndsWhenIdleAndStartsAgain) {
  // Replaces the patient timings from SetUp; TearDown puts the defaults back.
  CurlConnection::SetTimings({0, 15, 60});
  Script("{}");
  // Round 0 finishes only when no connection thread is left, so the answer in round 1 has to come
  // from a newly started one.
  for (int round = 0; round < 2; ++round) {
    Outcome outcome;
    Get(Url("idle"), &outcome);
    EXPECT_EQ(outcome.error, kHttpOk) << round;
    EXPECT_TRUE(WaitForThreadCount("HttpConnection", 0)) << round;
  }
}

// The window in which an idle thread has decided to end but has not yet
// returned: a request queued there is still answered.
std::atomic<int> g_idle_hook_calls{0};
std::atomic<bool> g_request_queued{false};

// Holds only the first idle end; later calls return at once. The deadline keeps the thread from
// being stuck if the flag is never set.
void HoldIdleEndOpen() {
  if (g_idle_hook_calls.fetch_add(1) != 0) return;
  const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
  while (!g_request_queued.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  // The flag is raised by a timer, not by the queued request itself, so this extra time lets the
  // request arrive while the window is still open.
  std::this_thread::sleep_for(milliseconds(200));
}

TEST_F(HttpConnectionTest, RequestQueuedWhileTheThreadEndsIsAnswered) {
  Script("{}");
  Outcome first;
  Get(Url("race"), &first);
  ASSERT_EQ(first.error, kHttpOk);

  // Both are reset before the hook is installed, because it may run straight away and would
  // otherwise see values from an earlier run.
  g_idle_hook_calls = 0;
  g_request_queued = false;
  // Installed before the timings change, or the thread could end without passing through the hook.
  CurlConnection::SetIdleEndHookForTesting(&HoldIdleEndOpen);
  CurlConnection::SetTimings({0, 15, 60});
  const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
  while (g_idle_hook_calls.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(2));
  }
  // Without this the second request could meet a thread that is not ending, and the test would
  // prove nothing.
  ASSERT_GT(g_idle_hook_calls.load(), 0);

  // Queued while the thread sits in its last moments; Get allows 30 s.
  Outcome second;
  // Get blocks this thread until the answer comes, so another thread has to release the hook.
  std::thread flag_setter([] {
    std::this_thread::sleep_for(milliseconds(50));
    g_request_queued = true;
  });
  Get(Url("race"), &second);
  flag_setter.join();
  EXPECT_EQ(second.calls.load(), 1);
  EXPECT_EQ(second.error, kHttpOk);
}

}  // namespace
}  // namespace tsr
