#pragma once
// One host's connection: an engine thread ("HttpConnection") that takes the
// host's queued request copies from its ring and runs up to ten of them at a
// time as libcurl easy transfers under one multi handle, multiplexed over
// HTTP/2 where the server allows it. Each finished transfer becomes one
// HttpResponse handed back through HttpClient::PostResponse. The thread ends
// by itself after a few idle seconds and is started again for the next
// request.

#include <atomic>
#include <cstdint>
#include <mutex>

#include <curl/curl.h>

#include "system/strings/dyn_string.h"
#include "system/http/http_client.h"
#include "system/threads/thread.h"

namespace tsr {

class CurlConnection;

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

class BaseTransfer {
 public:
  BaseTransfer() = default;
  BaseTransfer(const BaseTransfer&) = delete;
  BaseTransfer& operator=(const BaseTransfer&) = delete;
  virtual ~BaseTransfer() = default;

  virtual void Cleanup() {}
  virtual void Reset() {
    done = false;
    request = nullptr;
  }

  bool done = false;
  HttpRequest* request = nullptr;
};

class Transfer final : public BaseTransfer {
 public:
  static constexpr uint64_t kMaxBodySize = 0x100000;  // a body stays below 1 MB
  static constexpr uint64_t kInitialBodyCapacity = 16384;
  static constexpr uint32_t kMaxHeaders = 64;
  static constexpr uint32_t kHeaderTextSize = 4096;
  static constexpr uint32_t kMaxHeaderLine = 4095;

  Transfer() = default;
  // Frees what a transfer dropped mid-way still holds.
  ~Transfer() override;

  // Frees the header list and the easy handle.
  void Cleanup() override;
  // Forgets the request, the easy handle and the header list.
  void Reset() override;

  // True when the easy handle is ready to be added; otherwise the request
  // has been failed with its error.
  bool Setup(HttpRequest* copy, CurlConnection* connection);
  // Builds and posts the response for libcurl result `result`, or fails the
  // request.
  void OnComplete(int32_t result);
  // Posts a response that carries only `error`.
  void Fail(int32_t error);
  // Ends a transfer dropped at shutdown: blocking callers still get their
  // answer (kHttpCanceled), asynchronous requests are dropped unanswered.
  void Drop();

  CURL* easy() const { return easy_; }
  bool HasUploadStream() const { return request != nullptr && request->uploadStream != nullptr; }
  int64_t last_activity() const { return last_activity_; }

  // libcurl callbacks; `context` is the transfer.
  static size_t WriteToMemory(char* data, size_t size, size_t count, void* context);
  static size_t WriteToStream(char* data, size_t size, size_t count, void* context);
  static size_t ReadFromMemory(char* data, size_t size, size_t count, void* context);
  static size_t ReadFromStream(char* data, size_t size, size_t count, void* context);
  static size_t OnHeaderLine(char* data, size_t size, size_t count, void* context);

 private:
  bool SetOptions();
  bool SetMethodOptions(uint64_t upload_size);
  bool AppendHeaderLines(uint64_t content_length);
  bool StartResponseBuffer();
  void ReleaseResponseBuffer();
  void ParseAndPost(int32_t status);
  bool ParseHeaderBlock(uint64_t text_length);
  void PostResponse(HttpResponse* response);
  static Transfer* FromBodyCallback(void* context);

  uint64_t body_length_ = 0;
  uint64_t body_capacity_ = 0;
  char* response_buffer_ = nullptr;
  uint64_t header_count_ = 0;
  uint64_t name_offsets_[kMaxHeaders] = {};
  uint64_t value_offsets_[kMaxHeaders] = {};
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  char error_buffer_[256] = {};
  CurlConnection* connection_ = nullptr;
  const uint8_t* body_cursor_ = nullptr;
  uint64_t body_left_ = 0;
  bool header_block_complete_ = false;
  bool status_line_seen_ = false;
  char header_text_[kHeaderTextSize] = {};
  uint64_t header_length_ = 0;
  int32_t stored_error_ = 0;
  int64_t last_activity_ = 0;
};

// Time limits of the connections, in whole seconds of a monotonic clock.
// Tests shorten them.
struct HttpConnectionTimings {
  int64_t idle_end_seconds = 5;         // a thread without transfers ends after more than this
  int64_t transfer_idle_seconds = 15;   // a transfer without any callback is timed out
  int64_t upload_idle_seconds = 60;     // the same for a transfer with an upload stream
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

// Parses a response header block in place: `length` is the text's length
// plus its NUL. Lines are "name: value" ending in "\r\n" (or "\n"); the block
// ends with an empty line. Names and values become NUL-terminated texts at the
// stored offsets, values without leading or trailing blanks.
enum class HeaderBlockResult { kOk, kTooManyHeaders, kMalformed };
HeaderBlockResult ParseHttpHeaderBlock(char* text, uint64_t length, uint64_t* name_offsets,
                                       uint64_t* value_offsets, uint64_t* count);

// Seconds of the monotonic clock that the transfer time limits use.
int64_t HttpNowSeconds();

}  // namespace tsr
