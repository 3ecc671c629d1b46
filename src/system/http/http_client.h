#pragma once
// The process-wide HTTP(S) client over libcurl. A caller fills an HttpRequest
// and hands it to HttpClient::Request; the client copies it and queues the
// copy on the connection of its host (one CurlConnection, with its own thread,
// per scheme + host + port). The request's callback runs exactly once: before
// Request returns for a blocking request and for a request that cannot be
// queued, otherwise from a later HttpClient::Update on the caller's thread.
//
// libcurl's global set-up and clean-up run as jobs on the client's own thread
// manager ("tsrHttpClient") unless the configuration names a job submitter.

#include <atomic>
#include <cstdint>

#include "system/core/ref_count.h"
#include "system/threads/thread_manager.h"

namespace tsr {

class CInputStream;
class COutputStream;
struct HttpResponse;

enum HttpError : int32_t {
  kHttpOk = 0,
  kHttpBadRequest = 1,
  kHttpBadResponse = 2,
  kHttpResponseBodySize = 3,
  kHttpResponseHeadersCount = 4,
  kHttpResponseHeadersSize = 5,
  kHttpCreate = 6,
  kHttpSend = 7,
  kHttpRecv = 8,
  kHttpTimeout = 9,
  kHttpCanceled = 10,
};

// "OK", "BAD_REQUEST", ... "CANCELED"; null for any other code.
const char* GetHttpErrorName(int32_t code);

// HttpRequest::flags, and HttpClientConfig::flags for the two log bits.
enum HttpRequestFlags : int32_t {
  kHttpLogRequestHeaders = 1,
  kHttpLogResponse = 2,  // status and headers
  kHttpBlocking = 4,
};

enum HttpMethod : int32_t {
  kHttpPost = 0,
  kHttpGet = 1,
  kHttpPut = 2,           // upload
  kHttpUploadAsPost = 3,  // upload whose size is given as the POST size
  kHttpDelete = 4,
};

// HttpRequest::streamOwnership: the client closes and deletes the stream
// when the request ends.
enum HttpStreamOwnership : uint32_t {
  kHttpOwnsDownloadStream = 1,
  kHttpOwnsUploadStream = 2,
};

struct HttpHeader {
  const char* name;
  const char* value;
};

// One stretch of a request body given in pieces.
struct HttpBodyPiece {
  const void* data;
  uint64_t size;
};

using HttpCallback = void (*)(void* user_data, HttpResponse* response, int32_t error);
using HttpLogFunction = void (*)(const char* format, ...);
using HttpAllocFunction = void* (*)(uint64_t size);
using HttpFreeFunction = void (*)(void* block);
using HttpReallocFunction = void* (*)(void* block, uint64_t size);
using HttpJobFunction = void (*)(void* user_data);
using HttpSubmitJobFunction = bool (*)(void* context, void* user_data, HttpJobFunction job);

// Allocated with new by the caller; HttpClient::Init takes ownership. Null
// functions take the defaults: no logging, the engine heap, the client's own
// thread manager.
struct HttpClientConfig {
  int32_t flags = 0;  // kHttpLogRequestHeaders | kHttpLogResponse, for every request
  HttpLogFunction infoLog = nullptr;
  HttpLogFunction errorLog = nullptr;
  HttpAllocFunction alloc = nullptr;
  HttpFreeFunction free = nullptr;
  HttpReallocFunction realloc = nullptr;
  HttpSubmitJobFunction submitJob = nullptr;
  void* submitContext = nullptr;
};

// Filled by the caller and read only during HttpClient::Request, except the
// streams, the cancel flag and the byte counters, which must stay valid until
// the callback has run. The body of a blocking request is not copied either:
// it is sent from where it lies while the caller waits for the answer.
struct HttpRequest {
  HttpRequest() = default;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest() { ReleaseResources(); }

  // Closes (when open) and deletes the streams this record owns, and drops
  // holdRef.
  void ReleaseResources();
  // Closes (when open) and deletes the streams this record owns.
  void CloseStreams();

  int32_t flags = 0;
  int32_t method = kHttpPost;
  const char* url = nullptr;
  const HttpHeader* headers = nullptr;
  uint64_t headerCount = 0;
  const void* body = nullptr;
  uint64_t bodySize = 0;
  // Instead of `body`: the body as the concatenation of these pieces, sent
  // without gathering them first (a blocking request reads them in place; an
  // asynchronous one gathers them into its copy). `body` and `bodySize` are
  // then ignored.
  const HttpBodyPiece* bodyPieces = nullptr;
  uint64_t bodyPieceCount = 0;
  HttpCallback callback = nullptr;
  void* userData = nullptr;
  // Set non-zero by the caller, from any thread, to cancel the request.
  std::atomic<uint8_t>* cancelFlag = nullptr;
  uint32_t streamOwnership = 0;
  COutputStream* downloadStream = nullptr;  // when set, the body goes here
  CInputStream* uploadStream = nullptr;     // when set, the body comes from here
  std::atomic<int64_t>* downloadedBytes = nullptr;
  std::atomic<int64_t>* uploadedBytes = nullptr;
  RefPtr<RefCountObject> holdRef;
};

// Made by a connection thread: one block holding this record, the header
// pairs and the header text they point into. The body is a separate block,
// always followed by at least one zero byte. The client frees both right
// after the callback returns.
struct HttpResponse {
  int32_t status;  // 0 when the request failed
  const HttpHeader* headers;
  uint64_t headerCount;  // 0 to 64
  char* body;            // null when the request failed
  uint64_t bodySize;
  int32_t error;  // HttpError
  HttpCallback callback;
  void* userData;
  // The status the server answered with, kept also when its answer could not
  // be taken (a body or header block over the limits, a stalled body); 0 when
  // no status line arrived.
  int32_t answeredStatus;
};

// Why the client refuses a request before sending anything.
enum class HttpRequestFault : int32_t {
  kNone,
  kBadUrl,           // a control character in the URL
  kHeaderLineBreak,  // a CR or LF in a header name or value
  kHeaderTooLong,    // a header line over 4095 characters
};
struct HttpRequestCheck {
  HttpRequestFault fault = HttpRequestFault::kNone;
  uint64_t header = 0;  // the index of the faulty header
};
// The test a transfer applies to its request before it sends anything;
// callers use it to say why a request cannot go out.
HttpRequestCheck CheckHttpRequest(const HttpRequest& request);

// A lock-free ring of 64 pointers with any number of producers and one
// consumer. A producer claims a slot only when the consumer has freed it, and
// the consumer takes a slot only once its producer has stored the pointer.
// Sequences start at -1 (all bits set); slot i of sequence s is s & 63.
template <class T>
class HttpRing {
 public:
  static constexpr uint32_t kSlots = 64;

  HttpRing() {
    for (auto& slot : slots_) slot.store(nullptr, std::memory_order_relaxed);
  }
  HttpRing(const HttpRing&) = delete;
  HttpRing& operator=(const HttpRing&) = delete;

  // False when 64 items wait.
  bool TryPush(T* item) {
    uint32_t reserved = reservation_.load(std::memory_order_seq_cst);
    do {
      if (reserved - read_.load(std::memory_order_acquire) >= kSlots) return false;
    } while (
        !reservation_.compare_exchange_weak(reserved, reserved + 1, std::memory_order_seq_cst));
    // Our sequence's slot was freed: the read sequence had passed its last
    // occupant when the reservation was made.
    slots_[(reserved + 1) & (kSlots - 1)].store(item, std::memory_order_release);
    write_.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }

  // The one consumer. Null when empty or when the next item is claimed but not
  // yet stored.
  T* TryPop() {
    const uint32_t read = read_.load(std::memory_order_relaxed);
    if (write_.load(std::memory_order_acquire) == read) return nullptr;
    std::atomic<T*>& slot = slots_[(read + 1) & (kSlots - 1)];
    T* item = slot.load(std::memory_order_acquire);
    if (item == nullptr) return nullptr;
    slot.store(nullptr, std::memory_order_relaxed);
    read_.fetch_add(1, std::memory_order_release);
    return item;
  }

  // True while an item is claimed and not yet taken. Sequentially consistent,
  // so a consumer that stops taking and then looks here cannot miss a push
  // whose producer looks for a running consumer afterwards.
  bool HasQueued() const {
    return reservation_.load(std::memory_order_seq_cst) != read_.load(std::memory_order_seq_cst);
  }

 private:
  std::atomic<uint32_t> write_{~0u};
  std::atomic<uint32_t> read_{~0u};
  std::atomic<uint32_t> reservation_{~0u};
  std::atomic<T*> slots_[kSlots];
};

using HttpRequestRing = HttpRing<HttpRequest>;
using HttpResponseRing = HttpRing<HttpResponse>;

class HttpClient {
 public:
  // Calling order: Init, wait on the state and test its result; Request (and
  // Update for asynchronous requests); Shutdown, wait on its state;
  // DestroyThread.

  // Null when the client's thread does not start; else a state whose event is
  // set once libcurl's global set-up has run, with its success as result.
  static RefPtr<SharedState<bool>> Init(HttpClientConfig* config);
  // Copies and queues the request; see the file comment for when the
  // callback runs. Ownership of the streams whose bits are set passes to the
  // client: the bits are cleared in `request`. Safe on several threads.
  static void Request(HttpRequest& request);
  // Hands finished asynchronous responses to their callbacks and starts
  // connection threads for queued requests.
  static void Update();
  // Stops and deletes every connection: running asynchronous transfers are
  // dropped without callbacks, blocking ones end with kHttpCanceled. The
  // state's event is set once libcurl's global clean-up has run.
  static RefPtr<SharedState<void>> Shutdown();
  // Deletes the client's thread manager (waiting for its jobs).
  static void DestroyThread();

  // The default log function: drops the line.
  static void NoLog(const char* format, ...);
  // The default job submitter: runs `job(user_data)` on the thread manager
  // given as `context`.
  static bool SubmitJob(void* context, void* user_data, HttpJobFunction job);

  // Used by the connection threads.
  static bool IsStopping();
  static int32_t LogFlags();
  static HttpLogFunction InfoLog();
  static HttpLogFunction ErrorLog();
  static void* Alloc(uint64_t size);
  static void Free(void* block);
  static void* Realloc(void* block, uint64_t size);
  // Hands a finished request's response back: to its blocking caller, or to
  // the completion ring for Update. Closes the streams the client owns and
  // frees the request copy.
  static void PostResponse(HttpRequest* copy, HttpResponse* response);
  // Closes the client-owned streams of a request copy, destroys and frees it.
  static void FreeRequestCopy(HttpRequest* copy);
  // Frees a response and its body.
  static void FreeResponse(HttpResponse* response);
  // The number of connections made so far (one per host).
  static uint32_t ConnectionCount();
};

}  // namespace tsr
