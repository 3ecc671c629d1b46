// Ten requests to one host over the HTTP client: all at once (multiplexed on
// one HTTP/2 connection) against one after another. The server is the test
// backend (tests/tools/backend/server.js) on 127.0.0.1 with a throw-away CA;
// every request is answered after 20 ms, so the gap shows the concurrency.
// Counter new_connections: connections the server saw open during the run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system/http/http_client.h"

extern char** environ;

namespace {

constexpr int kRequests = 10;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

bool RunToEnd(const std::vector<std::string>& args, const std::string& log) {
  const pid_t pid = Spawn(args, log);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The backend's script: beside this source file, whose recorded path may be
// relative to the build folder, or up from a build folder in the source tree.

// The backend with a CA of its own that this process trusts.
class Backend {
 public:
  bool Start() {
    char pattern[] = "/tmp/tsr_http2_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    dir_ = pattern;
    const std::string log = dir_ + "/log";
    std::ofstream(dir_ + "/script.json") << R"({"*": [{"delayMs": 20, "body": "ok"}]})";
    // The certificates come from the maker the tests and scripts use.
    const std::filesystem::path root = TSR_SOURCE_DIR;
    if (!RunToEnd({"bash", (root / "tests/tools/make-test-certs").string(), dir_}, log)) {
      return false;
    }
    const std::string server = (root / "tests/tools/backend/server.js").string();
    pid_ = Spawn({"node", server, "--dir", dir_, "--cert", dir_ + "/server.pem", "--key",
                  dir_ + "/server.key", "--script", dir_ + "/script.json"},
                 log);
    for (int i = 0; i < 750 && pid_ > 0; ++i) {  // up to 15 s
      const std::string port = ReadFile(dir_ + "/port");
      if (!port.empty()) {
        base_url_ = "https://127.0.0.1:" + port + "/";
        setenv("SSL_CERT_FILE", (dir_ + "/ca.pem").c_str(), 1);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  ~Backend() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  const std::string& base_url() const { return base_url_; }

  // Distinct connection ids among the requests recorded so far.
  size_t Connections() const {
    std::set<std::string> ids;
    std::istringstream log(ReadFile(dir_ + "/requests.jsonl"));
    std::string line;
    while (std::getline(log, line)) {
      const size_t at = line.find("\"connection\":");
      if (at != std::string::npos) ids.insert(line.substr(at, line.find(',', at) - at));
    }
    return ids.size();
  }

 private:
  std::string dir_;
  std::string base_url_;
  pid_t pid_ = -1;
};

Backend* g_backend = nullptr;

void CountAnswer(void* user_data, tsr::HttpResponse*, int32_t error) {
  if (error == tsr::kHttpOk) static_cast<std::atomic<int>*>(user_data)->fetch_add(1);
}

void Issue(const std::string& url, int32_t flags, std::atomic<int>* answered) {
  tsr::HttpRequest request;
  request.flags = flags;
  request.method = tsr::kHttpGet;
  request.url = url.c_str();
  request.callback = &CountAnswer;
  request.userData = answered;
  tsr::HttpClient::Request(request);
}

void BM_TenSimultaneous(benchmark::State& state) {
  const std::string url = g_backend->base_url() + "simultaneous";
  const size_t before = g_backend->Connections();
  for (auto _ : state) {
    // One user data per request: the pending set keys on it.
    std::atomic<int> answered[kRequests];
    for (auto& count : answered) count = 0;
    for (auto& count : answered) Issue(url, 0, &count);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int total = 0;
    while (total < kRequests && std::chrono::steady_clock::now() < deadline) {
      tsr::HttpClient::Update();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      total = 0;
      for (auto& count : answered) total += count.load();
    }
    if (total != kRequests) state.SkipWithError("requests failed or timed out");
  }
  state.counters["new_connections"] = static_cast<double>(g_backend->Connections() - before);
}

void BM_TenSequential(benchmark::State& state) {
  const std::string url = g_backend->base_url() + "sequential";
  const size_t before = g_backend->Connections();
  for (auto _ : state) {
    std::atomic<int> answered{0};
    for (int i = 0; i < kRequests; ++i) Issue(url, tsr::kHttpBlocking, &answered);
    if (answered.load() != kRequests) state.SkipWithError("requests failed");
  }
  state.counters["new_connections"] = static_cast<double>(g_backend->Connections() - before);
}

BENCHMARK(BM_TenSimultaneous)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TenSequential)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Backend backend;
  if (!backend.Start()) {
    fprintf(stderr, "cannot start the loopback backend\n");
    return 1;
  }
  g_backend = &backend;
  tsr::RefPtr<tsr::SharedState<bool>> started = tsr::HttpClient::Init(new tsr::HttpClientConfig);
  if (!started || !started->Wait() || !started->result) return 1;
  benchmark::RunSpecifiedBenchmarks();
  tsr::RefPtr<tsr::SharedState<void>> stopped = tsr::HttpClient::Shutdown();
  stopped->Wait();
  tsr::HttpClient::DestroyThread();
  benchmark::Shutdown();
  return 0;
}
