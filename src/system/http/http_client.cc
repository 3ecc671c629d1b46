/*
 * Sends HTTP requests through one queue and thread per host and brings the answers back to the
 * callers. Request copies the request, finds the host's connection and pushes the copy into its
 * ring; the connection's thread ends it with PostResponse. A blocking caller is woken through a
 * shared event, while asynchronous answers wait in a completion ring until Update runs their
 * callbacks. Update also starts the threads, so asynchronous requests depend on it being called.
 * Everything shares one state object, whose main lock is never held while a callback runs.
 */
#include "system/http/http_client.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/http/internal/http_connection.h"
#include "system/io/stream.h"
#include "system/memory/memory.h"
#include "system/strings/local_string.h"
#include "system/threads/critical_section.h"
#include "system/threads/thread.h"

namespace tsr {
namespace {

constexpr uint32_t kUrlMinLength = 9;   // longer than 8 characters
constexpr size_t kHostSearchStart = 8;  // past "https://"
// With the 5 ms sleep between attempts, a blocking caller gives up on a full ring after about 5
// seconds.
constexpr int32_t kQueueAttempts = 999;
constexpr uint32_t kQueueRetrySleepMs = 5;
// A blocking caller looks again this often, restarting a connection thread
// that ended before it could take the request.
constexpr auto kBlockingRecheck = std::chrono::milliseconds(100);
constexpr uint32_t kCompletionRetrySleepMs = 1;

// A blocking caller's slot; the copy's userData points here. Written and read
// under the client event's mutex only.
struct BlockingWaiter {
  // Null until the answer is there, which makes it the condition the caller waits on.
  HttpResponse* response = nullptr;
};

struct ClientState {
  std::atomic<uint8_t> stop{0};
  // Owned here: Init creates it when the caller gives no submitter, and DestroyThread deletes it.
  CThreadManager* manager = nullptr;
  HttpSubmitJobFunction submit = nullptr;
  void* submit_context = nullptr;

  int32_t log_flags = 0;
  // Init replaces a missing function by NoLog, so the log calls need no null check.
  HttpLogFunction info_log = &HttpClient::NoLog;
  HttpLogFunction error_log = &HttpClient::NoLog;
  // These three must belong to the same heap, since a block from one is handed to the others.
  // Changing them while requests or responses are alive would mix heaps.
  HttpAllocFunction alloc = &MemAlloc;
  HttpFreeFunction free = &MemFree;
  HttpReallocFunction realloc = &MemRealloc;

  // The connection list and the pending set; submitters may be on several
  // threads.
  CriticalSection lock;
  GenericArray<CurlConnection*> connections;
  // The userData of asynchronous requests not yet answered. A response whose entry is gone is
  // freed without a callback.
  PointerHashSet pending;

  // The client event: a connection thread signals it when a blocking
  // request's response is in its waiter's slot.
  std::mutex event_mutex;
  std::condition_variable event;

  // Consumer end of the completion ring.
  CriticalSection update_lock;
  HttpResponseRing completions;
};

// Connection threads may still run while static destructors do (a host that
// never shuts the client down), so the state is never destroyed; what it holds
// is freed at exit only when nothing can use it any more.
ClientState& State() {
  // Raw storage with placement new registers no destructor, unlike a plain static object.
  alignas(ClientState) static unsigned char storage[sizeof(ClientState)];
  static ClientState* state = new (storage) ClientState;
  return *state;
}

struct ExitRelease {
  ~ExitRelease() {
    ClientState& state = State();
    CriticalSectionGuard guard(state.lock);
    // A connection that is left may still have a running thread that uses this state.
    if (!state.connections.IsEmpty()) return;
    state.connections.Reallocate(0);
    state.pending.FreeStorage();
  }
} exit_release;

HttpResponse EmptyResponse(const HttpRequest& request, int32_t error) {
  HttpResponse response{};
  response.error = error;
  response.callback = request.callback;
  response.userData = request.userData;
  return response;
}

// Ends a request that never reached a ring. The callback is read before the copy is freed, and the
// response lives on this stack, so it is valid only during the callback. user_data comes
// separately because RequestBlocking has put its waiter into the copy.
void FailUnqueued(HttpRequest* copy, void* user_data, int32_t error) {
  HttpResponse response = EmptyResponse(*copy, error);
  HttpCallback callback = copy->callback;
  HttpClient::FreeRequestCopy(copy);
  if (callback != nullptr) callback(user_data, &response, error);
}

uint64_t PiecesSize(const HttpBodyPiece* pieces, uint64_t count) {
  uint64_t size = 0;
  for (uint64_t i = 0; i < count; ++i) size += pieces[i].size;
  return size;
}

// One block: the record, the header pairs, the URL, the body, then each
// header's name and value, every text with its NUL. A blocking request's body
// stays where the caller holds it (the caller waits for the answer); an
// asynchronous one's is copied, its pieces gathered.
HttpRequest* CopyRequest(const HttpRequest& request) {
  const bool blocking = (request.flags & kHttpBlocking) != 0;
  const bool in_pieces = request.bodyPieces != nullptr;
  const uint64_t header_count = request.headers != nullptr ? request.headerCount : 0;
  const uint64_t body_size = in_pieces ? PiecesSize(request.bodyPieces, request.bodyPieceCount)
                             : request.body != nullptr ? request.bodySize
                                                       : 0;
  const uint64_t copied_body_size = blocking ? 0 : body_size;
  const uint64_t url_size = request.url != nullptr ? strlen(request.url) + 1 : 0;
  // This sum must match what is written below byte for byte. An 11-character URL, a 100-byte
  // asynchronous body and one header "A" with value "b" add 12 + 100 + 2 + 2 bytes to the record
  // and one pair.
  uint64_t size =
      sizeof(HttpRequest) + header_count * sizeof(HttpHeader) + url_size + copied_body_size;
  for (uint64_t i = 0; i < header_count; ++i) {
    const HttpHeader& header = request.headers[i];
    size += strlen(header.name != nullptr ? header.name : "") + 1;
    size += strlen(header.value != nullptr ? header.value : "") + 1;
  }
  char* block = static_cast<char*>(HttpClient::Alloc(size));
  // Built in place inside the block, so it has to be ended by FreeRequestCopy and not by delete.
  auto* copy = new (block) HttpRequest;
  auto* pairs = reinterpret_cast<HttpHeader*>(block + sizeof(HttpRequest));
  // The pairs come straight after the record to stay aligned; the bytes that follow need no
  // alignment.
  char* cursor = reinterpret_cast<char*>(pairs + header_count);
  if (url_size != 0) {
    memcpy(cursor, request.url, url_size);
    copy->url = cursor;
    cursor += url_size;
  }
  if (blocking) {
    // When both forms of body are given, the pieces win.
    copy->body = body_size != 0 && !in_pieces ? request.body : nullptr;
    if (in_pieces) {
      copy->bodyPieces = request.bodyPieces;
      copy->bodyPieceCount = request.bodyPieceCount;
    }
  } else if (body_size != 0) {
    copy->body = cursor;
    if (in_pieces) {
      for (uint64_t i = 0; i < request.bodyPieceCount; ++i) {
        const HttpBodyPiece& piece = request.bodyPieces[i];
        // An empty piece may have a null pointer, which memcpy must not be given.
        if (piece.size != 0) memcpy(cursor, piece.data, piece.size);
        cursor += piece.size;
      }
    } else {
      memcpy(cursor, request.body, body_size);
      cursor += body_size;
    }
  }
  auto copy_text = [&cursor](const char* text) {
    // Missing texts are stored as empty strings, as they were counted above, so the copied pairs
    // hold no null.
    const char* source = text != nullptr ? text : "";
    const size_t length = strlen(source) + 1;
    memcpy(cursor, source, length);
    const char* stored = cursor;
    cursor += length;
    return stored;
  };
  for (uint64_t i = 0; i < header_count; ++i) {
    pairs[i].name = copy_text(request.headers[i].name);
    pairs[i].value = copy_text(request.headers[i].value);
  }
  copy->flags = request.flags;
  copy->method = request.method;
  copy->headers = header_count != 0 ? pairs : nullptr;
  copy->headerCount = header_count;
  copy->bodySize = body_size;
  copy->callback = request.callback;
  copy->userData = request.userData;
  copy->cancelFlag = request.cancelFlag;
  copy->streamOwnership = request.streamOwnership;
  // Only the stream pointers are copied. Request then clears the caller's ownership flags, so that
  // just one record closes them.
  copy->downloadStream = request.downloadStream;
  copy->uploadStream = request.uploadStream;
  copy->downloadedBytes = request.downloadedBytes;
  copy->uploadedBytes = request.uploadedBytes;
  return copy;
}

// The URL's characters before the first '/' at index 8 or later; all of it
// when there is none. Scheme and port stay part of the host.
StringView HostOfUrl(const char* url) {
  const size_t length = strlen(url);
  const char* slash =
      static_cast<const char*>(memchr(url + kHostSearchStart, '/', length - kHostSearchStart));
  return StringView(url, static_cast<uint32_t>(slash != nullptr ? slash - url : length));
}

// Connections are told apart by this hash alone.
uint32_t HostHash(StringView host) {
  uint32_t hash = 0;
  // The cast to int8_t gives the same hash whether char is signed or not. "ab" gives 97 * 37 + 98
  // = 3687; longer texts wrap at 32 bits.
  for (char c : host.sv()) hash = hash * 37 + static_cast<uint32_t>(static_cast<int8_t>(c));
  return hash;
}

// Under the state's lock.
CurlConnection* FindOrAddConnection(ClientState& state, const char* host) {
  const uint32_t hash = HostHash(StringView(host, static_cast<uint32_t>(strlen(host))));
  for (CurlConnection* connection : state.connections) {
    if (connection->host_hash() == hash) return connection;
  }
  CurlConnection* connection = CurlConnection::Create(hash, host);
  state.connections.Push(connection);
  return connection;
}

// Under the state's lock.
void StartIdleConnectionThreads(ClientState& state) {
  for (CurlConnection* connection : state.connections) {
    if (!connection->ring().HasQueued()) continue;
    if (!connection->TryClaimThread()) continue;  // a thread is taking requests
    // The claim succeeded, so no thread is taking requests, but one that ended earlier still has
    // to be joined before the next start.
    connection->Join();
    if (!connection->Start("HttpConnection", ThreadStartSettings{0, 2})) {
      // Without this the claim would stay taken and no later call could start a thread for this
      // host.
      connection->ReleaseThreadClaim();
      state.error_log("error starting thread \n");
    }
  }
}

void StartIdleConnectionThreads() {
  ClientState& state = State();
  CriticalSectionGuard guard(state.lock);
  StartIdleConnectionThreads(state);
}

// Pushes under the lock; false when the host's ring is full.
bool Enqueue(ClientState& state, const char* host, HttpRequest* copy, bool start_threads) {
  // Held from the lookup to the push, so Shutdown cannot delete the connection in between and
  // submitters do not push at the same time.
  CriticalSectionGuard guard(state.lock);
  CurlConnection* connection = FindOrAddConnection(state, host);
  if (!connection->ring().TryPush(copy)) return false;
  connection->Wake();
  // A blocking caller cannot wait for someone to call Update, so it starts the thread itself.
  if (start_threads) StartIdleConnectionThreads(state);
  return true;
}

void ReportQueueFull(ClientState& state, const char* host) {
  state.error_log("Http :: Failed to queue up request, request limit reached for host %s \n", host);
}

HttpResponse* WaitForResponse(ClientState& state, BlockingWaiter* waiter) {
  std::unique_lock<std::mutex> lock(state.event_mutex);
  // The loop covers wake-ups without cause and those meant for another caller, as all blocking
  // requests share one event.
  while (waiter->response == nullptr) {
    if (state.event.wait_for(lock, kBlockingRecheck) == std::cv_status::timeout &&
        waiter->response == nullptr) {
      // Starting threads takes the state's lock and may join; holding the event mutex meanwhile
      // would stop connection threads from posting their responses.
      lock.unlock();
      StartIdleConnectionThreads();
      lock.lock();
    }
  }
  return waiter->response;
}

void RequestBlocking(ClientState& state, HttpRequest* copy, const char* host) {
  void* user_data = copy->userData;
  HttpCallback callback = copy->callback;
  BlockingWaiter waiter;
  // PostResponse finds the waiter through this field. The waiter is on this stack, so the function
  // must not return between a successful push and the answer.
  copy->userData = &waiter;
  for (int32_t attempt = 0; attempt < kQueueAttempts; ++attempt) {
    if (Enqueue(state, host, copy, true)) {
      HttpResponse* response = WaitForResponse(state, &waiter);
      if (callback != nullptr) callback(user_data, response, response->error);
      // The response is gone after the callback, which has to copy what it wants to keep.
      HttpClient::FreeResponse(response);
      return;
    }
    SleepMs(kQueueRetrySleepMs);
    // Delivers finished responses, so that connection threads stuck on a full completion ring can
    // go on and empty their queues. Callbacks of other requests may therefore run inside a
    // blocking call.
    HttpClient::Update();
  }
  ReportQueueFull(state, host);
  FailUnqueued(copy, user_data, kHttpCreate);
}

void RequestAsync(ClientState& state, HttpRequest* copy, const char* host) {
  void* user_data = copy->userData;
  // Pending before the push, so a fast response on another thread's Update
  // still finds it.
  if (user_data != nullptr) {
    CriticalSectionGuard guard(state.lock);
    state.pending.Insert(user_data);
  }
  // After a successful push the copy belongs to the connection thread and must not be touched
  // here. The thread itself is started by the next Update.
  if (Enqueue(state, host, copy, false)) return;
  if (user_data != nullptr) {
    CriticalSectionGuard guard(state.lock);
    // Taken back so that no entry stays behind for a request that will get no response.
    state.pending.Erase(user_data);
  }
  ReportQueueFull(state, host);
  FailUnqueued(copy, user_data, kHttpCreate);
}

void DeliverCompletion(ClientState& state, HttpResponse* response) {
  void* user_data = response->userData;
  bool pending = false;
  if (user_data != nullptr) {
    // The lock covers only the erase, so the callback is free to submit new requests. A request
    // without userData is never pending and gets no callback here.
    CriticalSectionGuard guard(state.lock);
    pending = state.pending.Erase(user_data);
  }
  if (pending && response->callback != nullptr) {
    response->callback(user_data, response, response->error);
  }
  HttpClient::FreeResponse(response);
}

// Freed unanswered: no callback runs once the client is stopping.
void DiscardCompletions(ClientState& state) {
  CriticalSectionGuard guard(state.update_lock);
  while (HttpResponse* response = state.completions.TryPop()) HttpClient::FreeResponse(response);
  // Taken inside the update lock; no function here nests the two the other way round.
  CriticalSectionGuard pending_guard(state.lock);
  state.pending.Clear();
}

int32_t ToHresult(int code) {
  // Puts a positive code into the low 16 bits: 2 becomes 0x80070002. Zero and negative values pass
  // unchanged.
  return code > 0 ? static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(code) & 0xFFFFu))
                  : code;
}

bool InitSession() {
  const CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
  if (code != CURLE_OK) {
    State().error_log("error creating session: CURLcode = %x \n", static_cast<unsigned>(code));
  }
  return code == CURLE_OK;
}

void CleanupSession() {
  curl_global_cleanup();
  State().error_log("HttpClient::Cleanup() HR = %x \n", static_cast<unsigned>(ToHresult(errno)));
}

// A job given to a caller's submitter: runs `work`, fills the state, frees
// itself.
template <class T, class Work>
struct SubmittedJob {
  RefPtr<SharedState<T>> state;
  Work work;

  static void Run(void* user_data) {
    auto* job = static_cast<SubmittedJob*>(user_data);
    if constexpr (std::is_void_v<T>) {
      job->work();
    } else {
      job->state->result = job->work();
    }
    // Comes after the result is stored, so whoever waits on the state finds it filled in.
    job->state->MarkDone();
    delete job;
  }
};

// Runs `work` as a job on the client's thread manager, or through the
// caller's submitter; inline when neither exists or the job is refused, so
// the state's event is always set.
template <class T, class Work>
RefPtr<SharedState<T>> RunSessionJob(ClientState& state, Work work) {
  RefPtr<SharedState<T>> shared(new SharedState<T>);
  // The client's own manager is used only while the submitter is the client's too; a submitter
  // given by the caller goes first.
  if (state.manager != nullptr && state.submit == &HttpClient::SubmitJob) {
    if (state.manager->Submit(new Async::ThreadManagerJob(shared, work)).Accepted()) {
      return shared;
    }
  } else if (state.submit != nullptr) {
    auto* job = new SubmittedJob<T, Work>{shared, work};
    if (state.submit(state.submit_context, job, &SubmittedJob<T, Work>::Run)) return shared;
    // A submitter that returns false must not run the job later, since it is deleted here and its
    // work is done inline below.
    delete job;
  }
  SubmittedJob<T, Work>::Run(new SubmittedJob<T, Work>{shared, work});
  return shared;
}

class HttpJob final : public CThreadJob {
 public:
  HttpJob(HttpJobFunction function, void* user_data) : function_(function), user_data_(user_data) {}
  int32_t Execute(uint32_t) override {
    function_(user_data_);
    return 0;
  }

 private:
  HttpJobFunction function_;
  void* user_data_;
};

}  // namespace

const char* GetHttpErrorName(int32_t code) {
  static constexpr const char* kNames[] = {"OK",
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
  // Codes are indices into the table; others give null, which callers must handle before printing.
  if (code < 0 || code >= static_cast<int32_t>(std::size(kNames))) return nullptr;
  return kNames[code];
}

HttpRequestCheck CheckHttpRequest(const HttpRequest& request) {
  constexpr size_t kMaxHeaderLine = 4095;
  HttpRequestCheck check;
  if (request.url != nullptr) {
    for (const char* c = request.url; *c != '\0'; ++c) {
      // Without the cast, bytes from 0x80 up could be negative and be taken for control
      // characters.
      const auto byte = static_cast<unsigned char>(*c);
      if (byte < 0x20 || byte == 0x7F) {
        check.fault = HttpRequestFault::kBadUrl;
        return check;
      }
    }
  }
  for (uint64_t i = 0; request.headers != nullptr && i < request.headerCount; ++i) {
    const char* name = request.headers[i].name != nullptr ? request.headers[i].name : "";
    const char* value = request.headers[i].value != nullptr ? request.headers[i].value : "";
    // Set before the checks, so that a fault names its header; reset to 0 when all of them pass.
    check.header = i;
    // A name of 10 characters may have a value of up to 4083, as 10 + 2 + 4083 = 4095.
    if (strlen(name) + 2 + strlen(value) > kMaxHeaderLine) {
      check.fault = HttpRequestFault::kHeaderTooLong;
      return check;
    }
    // A line break would end the header early and turn the rest into a header of its own.
    if (strpbrk(name, "\r\n") != nullptr || strpbrk(value, "\r\n") != nullptr) {
      check.fault = HttpRequestFault::kHeaderLineBreak;
      return check;
    }
  }
  check.header = 0;
  return check;
}

void HttpRequest::CloseStreams() {
  if ((streamOwnership & kHttpOwnsDownloadStream) != 0 && downloadStream != nullptr) {
    if (downloadStream->IsOpen()) downloadStream->Close();
    delete downloadStream;
    // Cleared so that a second call does nothing; streams the request does not own are left open.
    downloadStream = nullptr;
  }
  if ((streamOwnership & kHttpOwnsUploadStream) != 0 && uploadStream != nullptr) {
    if (uploadStream->IsOpen()) uploadStream->Close();
    delete uploadStream;
    uploadStream = nullptr;
  }
}

void HttpRequest::ReleaseResources() {
  CloseStreams();
  holdRef.Release();
}

// Takes over config, which must come from new: it is deleted when the thread cannot start,
// otherwise by the session job. Callers must not touch it afterwards. The result is null when the
// thread fails, else a state that receives whether curl started.
RefPtr<SharedState<bool>> HttpClient::Init(HttpClientConfig* config) {
  ClientState& state = State();
  state.stop.store(0, std::memory_order_release);
  state.log_flags = config->flags;
  state.info_log = config->infoLog != nullptr ? config->infoLog : &NoLog;
  state.error_log = config->errorLog != nullptr ? config->errorLog : &NoLog;
  state.alloc = config->alloc != nullptr ? config->alloc : &MemAlloc;
  state.free = config->free != nullptr ? config->free : &MemFree;
  state.realloc = config->realloc != nullptr ? config->realloc : &MemRealloc;

  if (config->submitJob != nullptr) {
    state.submit = config->submitJob;
    // A manager left from an earlier Init is used again.
    state.submit_context = config->submitContext;
  } else if (state.manager == nullptr) {
    auto* manager = new CThreadManager(0, 64);
    if (!manager->Start("tsrHttpClient", ThreadStartSettings{0, 2})) {
      state.error_log("error starting thread \n");
      delete manager;
      delete config;
      return nullptr;
    }
    state.manager = manager;
    state.submit = &SubmitJob;
    state.submit_context = manager;
  }
  // This work deletes config, so it may run only once; RunSessionJob runs it inline only after a
  // job was refused.
  return RunSessionJob<bool>(state, [config] {
    const bool ok = InitSession();
    delete config;
    return ok;
  });
}

void HttpClient::Request(HttpRequest& request) {
  ClientState& state = State();
  // A request made after Shutdown puts the client back to work, as the connection threads look at
  // this flag.
  state.stop.store(0, std::memory_order_release);
  HttpRequest* copy = CopyRequest(request);
  // The client now closes and deletes the streams it was given.
  request.streamOwnership = 0;
  void* user_data = request.userData;

  if (copy->url == nullptr || strlen(copy->url) < kUrlMinLength) {
    state.error_log("Http :: invalid URL %s \n", copy->url != nullptr ? copy->url : "(null)");
    FailUnqueued(copy, user_data, kHttpCreate);
    return;
  }
  // The host is a slice of the URL without a NUL of its own, so it is copied to get a C string.
  const LocalString<128> host(HostOfUrl(copy->url));
  if ((copy->flags & kHttpBlocking) != 0) {
    RequestBlocking(state, copy, host.c_str());
  } else {
    RequestAsync(state, copy, host.c_str());
  }
}

void HttpClient::Update() {
  ClientState& state = State();
  // Responses are moved out under the lock and delivered after it is released, so a callback may
  // itself call Update. One call takes at most a ring's worth, however fast new ones arrive.
  HttpResponse* taken[HttpResponseRing::kSlots];
  uint32_t count = 0;
  {
    CriticalSectionGuard guard(state.update_lock);
    while (count < HttpResponseRing::kSlots) {
      HttpResponse* response = state.completions.TryPop();
      if (response == nullptr) break;
      taken[count++] = response;
    }
  }
  for (uint32_t i = 0; i < count; ++i) DeliverCompletion(state, taken[i]);
  // Runs after the callbacks, so requests they have just submitted get their threads at once.
  StartIdleConnectionThreads();
}

RefPtr<SharedState<void>> HttpClient::Shutdown() {
  ClientState& state = State();
  // Must come before the connections are deleted: a thread waiting in PostResponse for room in the
  // ring leaves its loop only when it sees this flag.
  state.stop.store(1, std::memory_order_release);
  {
    CriticalSectionGuard guard(state.lock);
    for (CurlConnection* connection : state.connections) delete connection;
    state.connections.Clear();
  }
  DiscardCompletions(state);
  // Lets earlier jobs finish first, such as the one from Init, so curl is not cleaned up while it
  // is being set up.
  if (state.manager != nullptr) state.manager->WaitIdle();
  return RunSessionJob<void>(state, [] { CleanupSession(); });
}

void HttpClient::DestroyThread() {
  ClientState& state = State();
  delete state.manager;
  state.manager = nullptr;
  // Otherwise the context would still point to the deleted manager. A submitter given by the
  // caller stays.
  if (state.submit == &SubmitJob) {
    state.submit = nullptr;
    state.submit_context = nullptr;
  }
}

void HttpClient::NoLog(const char*, ...) {}

bool HttpClient::SubmitJob(void* context, void* user_data, HttpJobFunction job) {
  auto* manager = static_cast<CThreadManager*>(context);
  return manager->Submit(new HttpJob(job, user_data)).Accepted();
}

bool HttpClient::IsStopping() {
  return State().stop.load(std::memory_order_acquire) != 0;
}
int32_t HttpClient::LogFlags() {
  return State().log_flags;
}
HttpLogFunction HttpClient::InfoLog() {
  return State().info_log;
}
HttpLogFunction HttpClient::ErrorLog() {
  return State().error_log;
}
void* HttpClient::Alloc(uint64_t size) {
  return State().alloc(size);
}
void HttpClient::Free(void* block) {
  State().free(block);
}
void* HttpClient::Realloc(void* block, uint64_t size) {
  return State().realloc(block, size);
}

void HttpClient::PostResponse(HttpRequest* copy, HttpResponse* response) {
  ClientState& state = State();
  // The streams are closed before the response can be seen, so a callback finds the download
  // complete.
  copy->CloseStreams();
  if ((copy->flags & kHttpBlocking) != 0) {
    auto* waiter = static_cast<BlockingWaiter*>(copy->userData);
    {
      std::lock_guard<std::mutex> lock(state.event_mutex);
      waiter->response = response;
    }
    // Wakes every blocking caller, as they share the event; each looks at its own slot. The waiter
    // may already be gone here, so only the state is touched.
    state.event.notify_all();
  } else {
    // Wait for Update to make room rather than overwrite an unread response;
    // once stopping nobody reads them any more.
    while (!state.completions.TryPush(response)) {
      if (IsStopping()) {
        // The response never got into the ring, so nobody else would free it.
        FreeResponse(response);
        break;
      }
      SleepMs(kCompletionRetrySleepMs);
    }
  }
  FreeRequestCopy(copy);
}

void HttpClient::FreeRequestCopy(HttpRequest* copy) {
  copy->~HttpRequest();
  Free(copy);
}

// The body and the response are separate blocks from the client's allocator, so a response on the
// stack, as in FailUnqueued, must not come here.
void HttpClient::FreeResponse(HttpResponse* response) {
  if (response->body != nullptr) Free(response->body);
  Free(response);
}

uint32_t HttpClient::ConnectionCount() {
  ClientState& state = State();
  CriticalSectionGuard guard(state.lock);
  return state.connections.Count();
}

}  // namespace tsr
