#pragma once
// One host's connection: an engine thread ("HttpConnection") that takes the
// host's queued request copies from its ring and runs up to ten of them at a
// time as libcurl easy transfers under one multi handle, multiplexed over
// HTTP/2 where the server allows it. Each finished transfer becomes one
// HttpResponse handed back through HttpClient::PostResponse. The thread ends
// by itself after a few idle seconds and is started again for the next
// request.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "system/http/http_client.h"
#include "system/http/internal/http_transfer.h"
#include "system/strings/dyn_string.h"
#include "system/threads/thread.h"

namespace tsr {

class HttpConnection : public CThread {
 public:
  HttpConnection(uint32_t host_hash, const char* host);
  // Joins the thread (ProcessTransfers is gone by then).
  ~HttpConnection() override;

  void Run() override { ProcessTransfers(); }
  virtual void ProcessTransfers() = 0;

  uint32_t host_hash() const { return host_hash_; }
  const DynStringBase& host() const { return host_; }

 private:
  uint32_t host_hash_;
  DynStringBase host_;
};

// Time limits of the connections and transfers, in whole seconds of a
// monotonic clock. Tests shorten them.
struct HttpConnectionTimings {
  int64_t idle_end_seconds = 5;        // a thread without transfers ends after more than this
  int64_t transfer_idle_seconds = 15;  // a transfer without any callback is timed out
  int64_t upload_idle_seconds = 60;    // the same for a transfer with an upload stream
  // A transfer whose bytes (both ways together) move slower than this many
  // per second for low_speed_seconds is timed out: an answer that trickles
  // must not hold its caller without bound, while a slow but moving upload
  // of any size still completes.
  int64_t low_speed_bytes = 300;
  int64_t low_speed_seconds = 30;
};

class CurlConnection final : public HttpConnection {
 public:
  static constexpr int32_t kMaxTransfers = 10;

  static CurlConnection* Create(uint32_t host_hash, const char* host);
  CurlConnection(uint32_t host_hash, const char* host);
  // Joins the thread, cleans up the multi handle, deletes the transfers and
  // ends the requests that were never taken from the ring (blocking callers
  // get kHttpCanceled, asynchronous requests are dropped).
  ~CurlConnection() override;

  void ProcessTransfers() override;
  // The set-up transfer in the next free slot, or null (the request has then
  // been failed).
  Transfer* StartTransfer(HttpRequest* copy);

  HttpRequestRing& ring() { return ring_; }
  // Lets a thread that waits in libcurl notice a newly queued request at once.
  void Wake();

  // The client starts the thread only after claiming it here; false while a
  // thread is (still) taking requests. The running thread gives its claim up
  // only after a last look at the ring, so no queued request is stranded.
  bool TryClaimThread();
  void ReleaseThreadClaim();

  static HttpConnectionTimings GetTimings();
  static void SetTimings(const HttpConnectionTimings& timings);
  // Test seam: runs on the thread right after it has decided to end idle and
  // before its last look at the ring.
  static void SetIdleEndHookForTesting(void (*hook)());

 private:
  void TakeRequests();
  bool EndWhenIdle();
  void PerformAndWait(bool* read_messages);
  void ReadMessages();
  void FinishSlot(int32_t index);
  void TimeOutIdleTransfers();
  void CancelOrDrop();
  void FailQueuedRequests(int32_t error);

  HttpRequestRing ring_;
  int32_t active_count_ = 0;
  CURLM* multi_ = nullptr;
  Transfer* transfers_[kMaxTransfers] = {};
  int64_t last_activity_ = 0;
  std::atomic<bool> thread_claimed_{false};
  // Guards multi_ against Wake from other threads while the thread creates or
  // cleans it up.
  std::mutex multi_lock_;
};

// Seconds of the monotonic clock that the time limits use.
int64_t HttpNowSeconds();

}  // namespace tsr
