#include "system/http/internal/http_connection.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/ca_store.h"
#include "system/log/log.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

constexpr long kPollMs = 100;

std::atomic<int64_t> g_idle_end_seconds{HttpConnectionTimings{}.idle_end_seconds};
std::atomic<int64_t> g_transfer_idle_seconds{HttpConnectionTimings{}.transfer_idle_seconds};
std::atomic<int64_t> g_upload_idle_seconds{HttpConnectionTimings{}.upload_idle_seconds};
std::atomic<void (*)()> g_idle_end_hook{nullptr};

// Credentials never reach a log line.
bool IsSecretHeader(const char* name) {
  static constexpr const char* kSecret[] = {"Token", "Authorization", "Proxy-Authorization",
                                            "Cookie", "Set-Cookie"};
  for (const char* secret : kSecret) {
    if (strcasecmp(name, secret) == 0) return true;
  }
  return false;
}

const char* LoggedValue(const char* name, const char* value) {
  return IsSecretHeader(name) ? "<redacted>" : value;
}

bool HasLogFlag(const HttpRequest& request, int32_t flag) {
  return ((request.flags | HttpClient::LogFlags()) & flag) != 0;
}

bool IsCanceled(const HttpRequest* request) {
  return request != nullptr && request->cancelFlag != nullptr &&
         request->cancelFlag->load(std::memory_order_acquire) != 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

const char* MultiCodeName(CURLMcode code) {
  static constexpr const char* kNames[] = {
      "CURLM_BAD_HANDLE",    "CURLM_BAD_EASY_HANDLE",    "CURLM_OUT_OF_MEMORY",
      "CURLM_INTERNAL_ERROR", "CURLM_BAD_SOCKET",        "CURLM_UNKNOWN_OPTION",
      "CURLM_ADDED_ALREADY", "CURLM_RECURSIVE_API_CALL", "CURLM_WAKEUP_FAILURE",
      "CURLM_BAD_FUNCTION_ARGUMENT"};
  const int index = static_cast<int>(code) - 1;
  return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : nullptr;
}

// Posts a response that carries only `error` for a request that never got a
// transfer.
void FailWithoutTransfer(HttpRequest* copy, int32_t error) {
  auto* response = static_cast<HttpResponse*>(HttpClient::Alloc(sizeof(HttpResponse)));
  *response = HttpResponse{};
  response->error = error;
  response->callback = copy->callback;
  response->userData = copy->userData;
  HttpClient::PostResponse(copy, response);
}

// A request that will not run: its blocking caller still gets an answer; an
// asynchronous one is dropped unanswered.
void DropRequest(HttpRequest* copy) {
  if ((copy->flags & kHttpBlocking) != 0) {
    FailWithoutTransfer(copy, kHttpCanceled);
  } else {
    HttpClient::FreeRequestCopy(copy);
  }
}

}  // namespace

int64_t HttpNowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

HeaderBlockResult ParseHttpHeaderBlock(char* text, uint64_t length, uint64_t* name_offsets,
                                       uint64_t* value_offsets, uint64_t* count) {
  *count = 0;
  uint64_t position = 0;
  while (position < length) {
    if (IsLineEnd(text[position])) {
      // The empty line must close the block exactly.
      const uint64_t end = position + 2 + (text[position] == '\r' ? 1 : 0);
      const bool closed = end == length && text[end - 2] == '\n' && text[end - 1] == '\0';
      return closed ? HeaderBlockResult::kOk : HeaderBlockResult::kMalformed;
    }
    if (*count == Transfer::kMaxHeaders) return HeaderBlockResult::kTooManyHeaders;

    const uint64_t name = position;
    uint64_t colon = name;
    while (colon < length && text[colon] != ':' && !IsLineEnd(text[colon]) && text[colon] != 0) {
      ++colon;
    }
    if (colon >= length || text[colon] != ':') return HeaderBlockResult::kMalformed;
    text[colon] = '\0';

    uint64_t value = colon + 1;
    while (value < length && IsBlank(text[value])) ++value;
    if (value >= length) return HeaderBlockResult::kMalformed;
    uint64_t line_end = value;
    while (line_end < length && !IsLineEnd(text[line_end])) ++line_end;
    if (line_end >= length) return HeaderBlockResult::kMalformed;

    const char end_char = text[line_end];
    uint64_t value_end = line_end;
    while (value_end > value && IsBlank(text[value_end - 1])) --value_end;
    text[value_end] = '\0';

    uint64_t next = line_end + 1;
    if (end_char == '\r') {
      if (next >= length || text[next] != '\n') return HeaderBlockResult::kMalformed;
      ++next;
    }
    if (next >= length) return HeaderBlockResult::kMalformed;

    name_offsets[*count] = name;
    value_offsets[*count] = value;
    ++*count;
    position = next;
  }
  return HeaderBlockResult::kMalformed;
}

// ---------------------------------------------------------------------------
// HttpConnection

HttpConnection::HttpConnection(uint32_t host_hash, const char* host)
    : host_hash_(host_hash), host_(host) {}

HttpConnection::~HttpConnection() { Join(); }

// ---------------------------------------------------------------------------
// Transfer

Transfer::~Transfer() {
  Cleanup();
  ReleaseResponseBuffer();
}

void Transfer::Cleanup() {
  if (header_list_ != nullptr) curl_slist_free_all(header_list_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  header_list_ = nullptr;
  easy_ = nullptr;
}

void Transfer::Reset() {
  BaseTransfer::Reset();
  easy_ = nullptr;
  header_list_ = nullptr;
}

bool Transfer::Setup(HttpRequest* copy, CurlConnection* connection) {
  request = copy;
  connection_ = connection;
  error_buffer_[0] = '\0';
  easy_ = curl_easy_init();
  if (easy_ == nullptr) {
    HttpClient::ErrorLog()("error curl_easy_init \n");
    Fail(kHttpCreate);
    return false;
  }
  return SetOptions();
}

bool Transfer::SetOptions() {
  const platform::CaStoreLocations ca = platform::GetCaStoreLocations();
  const uint64_t upload_size =
      request->bodySize != 0 ? request->bodySize
      : request->uploadStream != nullptr ? request->uploadStream->GetRemaining()
                                         : 0;
  CURLcode code = CURLE_OK;
  auto set = [this, &code](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy_, option, value);
  };

  set(CURLOPT_URL, request->url);
  // Peers are always verified: against the system store, or the bundle and
  // folder the environment names.
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (ca.file != nullptr) set(CURLOPT_CAINFO, ca.file);
  if (ca.directory != nullptr) set(CURLOPT_CAPATH, ca.directory);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2_0));
  set(CURLOPT_PIPEWAIT, 1L);
  set(CURLOPT_ERRORBUFFER, error_buffer_);
  if (code != CURLE_OK) {
    HttpClient::ErrorLog()("error setting up cUrl request, code: %i \n", static_cast<int>(code));
    Fail(kHttpCreate);
    return false;
  }
  if (!SetMethodOptions(upload_size)) return false;
  const bool sends_body = request->method != kHttpGet;
  if (!AppendHeaderLines(sends_body ? upload_size : 0)) return false;
  last_activity_ = HttpNowSeconds();

  set(CURLOPT_HTTPHEADER, header_list_);
  set(CURLOPT_WRITEFUNCTION,
      request->downloadStream != nullptr ? &Transfer::WriteToStream : &Transfer::WriteToMemory);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeaderLine);
  set(CURLOPT_HEADERDATA, this);
  const int32_t method = request->method;
  if (method == kHttpPost || method == kHttpPut || method == kHttpUploadAsPost) {
    if (method == kHttpPost && request->uploadStream != nullptr) {
      set(CURLOPT_UPLOAD, 1L);
      set(CURLOPT_CUSTOMREQUEST, "POST");
      set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_size));
    }
    if (method != kHttpPost || request->uploadStream != nullptr) {
      set(CURLOPT_READFUNCTION, request->uploadStream != nullptr ? &Transfer::ReadFromStream
                                                                 : &Transfer::ReadFromMemory);
      set(CURLOPT_READDATA, this);
    }
  }
  set(CURLOPT_HTTPHEADER, header_list_);
  if (code != CURLE_OK) {
    HttpClient::ErrorLog()("error setting up cUrl request, code: %i \n", static_cast<int>(code));
    Fail(kHttpCreate);
    return false;
  }
  return StartResponseBuffer();
}

// Sizes go to libcurl in full 64 bits: a body is never sent with a length
// cut to 32 bits.
bool Transfer::SetMethodOptions(uint64_t upload_size) {
  const auto body_size = static_cast<curl_off_t>(request->bodySize);
  CURLcode code = CURLE_OK;
  auto set = [this, &code](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy_, option, value);
  };
  switch (request->method) {
    case kHttpPost:
      set(CURLOPT_POST, 1L);
      if (request->bodySize != 0) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, body_size);
        set(CURLOPT_POSTFIELDS, request->body);
      } else if (request->uploadStream == nullptr) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      }
      break;
    case kHttpGet:
      set(CURLOPT_HTTPGET, 1L);
      break;
    case kHttpPut:
      set(CURLOPT_UPLOAD, 1L);
      set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_size));
      break;
    case kHttpUploadAsPost:
      // Sent like an upload of the body, so libcurl never falls back to
      // reading standard input.
      set(CURLOPT_UPLOAD, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, body_size);
      set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_size));
      break;
    case kHttpDelete:
      set(CURLOPT_CUSTOMREQUEST, "DELETE");
      if (request->bodySize != 0) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, body_size);
        set(CURLOPT_POSTFIELDS, request->body);
      }
      break;
    default:
      HttpClient::ErrorLog()("unsupported method \n");
      Fail(kHttpBadRequest);
      return false;
  }
  if (code != CURLE_OK) {
    HttpClient::ErrorLog()("error setting up cUrl request, code: %i \n", static_cast<int>(code));
    Fail(kHttpCreate);
    return false;
  }
  return true;
}

bool Transfer::AppendHeaderLines(uint64_t content_length) {
  const bool log = HasLogFlag(*request, kHttpLogRequestHeaders);
  char line[kMaxHeaderLine + 2];
  for (uint64_t i = 0; i < request->headerCount; ++i) {
    const HttpHeader& header = request->headers[i];
    if (strlen(header.name) + 2 + strlen(header.value) > kMaxHeaderLine) {
      HttpClient::ErrorLog()("error header too long: %s %s \n", header.name,
                             LoggedValue(header.name, header.value));
      Fail(kHttpBadRequest);
      return false;
    }
    // A line break inside a header would smuggle further header lines in.
    if (strpbrk(header.name, "\r\n") != nullptr || strpbrk(header.value, "\r\n") != nullptr) {
      HttpClient::ErrorLog()("error header has a line break: %s \n", header.name);
      Fail(kHttpBadRequest);
      return false;
    }
    snprintf(line, sizeof(line), "%s: %s", header.name, header.value);
    if (log) {
      HttpClient::InfoLog()("Header[%u]: %s: %s\n", static_cast<unsigned>(i), header.name,
                            LoggedValue(header.name, header.value));
    }
    curl_slist* list = curl_slist_append(header_list_, line);
    if (list == nullptr) {
      HttpClient::ErrorLog()("error adding header \n");
      Fail(kHttpCreate);
      return false;
    }
    header_list_ = list;
  }
  if (content_length == 0) return true;
  snprintf(line, sizeof(line), "Content-Length: %" PRIu64, content_length);
  if (log) {
    HttpClient::InfoLog()("Header[%u]: %s: %" PRIu64 " \n",
                          static_cast<unsigned>(request->headerCount), "Content-Length",
                          content_length);
  }
  curl_slist* list = curl_slist_append(header_list_, line);
  if (list == nullptr) {
    HttpClient::ErrorLog()("error adding header \n");
    Fail(kHttpCreate);
    return false;
  }
  header_list_ = list;
  return true;
}

bool Transfer::StartResponseBuffer() {
  ReleaseResponseBuffer();
  response_buffer_ = static_cast<char*>(HttpClient::Alloc(kInitialBodyCapacity));
  memset(response_buffer_, 0, kInitialBodyCapacity);
  body_length_ = 0;
  body_capacity_ = kInitialBodyCapacity;
  header_block_complete_ = false;
  status_line_seen_ = false;
  header_text_[0] = '\0';
  header_length_ = 0;
  header_count_ = 0;
  stored_error_ = 0;
  body_cursor_ = static_cast<const uint8_t*>(request->body);
  body_left_ = request->bodySize;
  return true;
}

void Transfer::ReleaseResponseBuffer() {
  if (response_buffer_ != nullptr) HttpClient::Free(response_buffer_);
  response_buffer_ = nullptr;
  body_length_ = 0;
  body_capacity_ = 0;
}

// Every body callback counts as activity, and ends the transfer soon once the client stops.
Transfer* Transfer::FromBodyCallback(void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  transfer->last_activity_ = HttpNowSeconds();
  if (HttpClient::IsStopping()) curl_easy_setopt(transfer->easy_, CURLOPT_TIMEOUT_MS, 1L);
  return transfer;
}

size_t Transfer::WriteToMemory(char* data, size_t size, size_t count, void* context) {
  Transfer* transfer = FromBodyCallback(context);
  const uint64_t n = static_cast<uint64_t>(size) * count;
  const uint64_t end = transfer->body_length_ + n;
  if (end >= kMaxBodySize || transfer->response_buffer_ == nullptr) {
    HttpClient::ErrorLog()("error response body larger than: %u \n",
                           static_cast<unsigned>(kMaxBodySize));
    transfer->ReleaseResponseBuffer();
    return 0;
  }
  if (end >= transfer->body_capacity_) {
    const uint64_t grown = transfer->body_capacity_ + transfer->body_capacity_ / 2;
    const uint64_t capacity = std::min(std::max(grown, end + 1), kMaxBodySize);
    transfer->response_buffer_ =
        static_cast<char*>(HttpClient::Realloc(transfer->response_buffer_, capacity));
    memset(transfer->response_buffer_ + transfer->body_length_, 0,
           capacity - transfer->body_length_);
    transfer->body_capacity_ = capacity;
  }
  memcpy(transfer->response_buffer_ + transfer->body_length_, data, n);
  transfer->body_length_ = end;
  return n;
}

size_t Transfer::WriteToStream(char* data, size_t size, size_t count, void* context) {
  Transfer* transfer = FromBodyCallback(context);
  COutputStream* stream = transfer->request->downloadStream;
  if (!stream->IsOpen()) return 0;
  const uint64_t written = stream->Write(data, static_cast<uint64_t>(size) * count);
  if (transfer->request->downloadedBytes != nullptr) {
    transfer->request->downloadedBytes->fetch_add(static_cast<int64_t>(written));
  }
  return written;
}

size_t Transfer::ReadFromMemory(char* data, size_t size, size_t count, void* context) {
  Transfer* transfer = FromBodyCallback(context);
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size) * count, transfer->body_left_);
  if (n != 0) memcpy(data, transfer->body_cursor_, n);
  transfer->body_cursor_ += n;
  transfer->body_left_ -= n;
  return n;
}

size_t Transfer::ReadFromStream(char* data, size_t size, size_t count, void* context) {
  Transfer* transfer = FromBodyCallback(context);
  CInputStream* stream = transfer->request->uploadStream;
  if (!stream->IsOpen()) return 0;
  const uint64_t read = stream->Read(data, static_cast<uint64_t>(size) * count);
  if (transfer->request->uploadedBytes != nullptr) {
    transfer->request->uploadedBytes->fetch_add(static_cast<int64_t>(read));
  }
  return read;
}

size_t Transfer::OnHeaderLine(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  transfer->last_activity_ = HttpNowSeconds();
  const uint64_t n = static_cast<uint64_t>(size) * count;
  if (transfer->header_block_complete_) {
    // After an interim response, only the final response's headers are kept.
    if (n >= 5 && memcmp(data, "HTTP/", 5) == 0) {
      transfer->header_block_complete_ = false;
      transfer->status_line_seen_ = true;
      transfer->header_length_ = 0;
      transfer->header_text_[0] = '\0';
    }
    return n;
  }
  if (!transfer->status_line_seen_ && transfer->header_length_ == 0) {
    transfer->status_line_seen_ = true;
    return n;
  }
  if (n == 2 && data[0] == '\r' && data[1] == '\n') transfer->header_block_complete_ = true;
  if (transfer->header_length_ + n >= kHeaderTextSize) {
    HttpClient::ErrorLog()("error headers length over: %u \n",
                           static_cast<unsigned>(kHeaderTextSize));
    transfer->stored_error_ = kHttpResponseHeadersSize;
    return 0;
  }
  memcpy(transfer->header_text_ + transfer->header_length_, data, n);
  transfer->header_length_ += n;
  transfer->header_text_[transfer->header_length_] = '\0';
  return n;
}

void Transfer::OnComplete(int32_t result) {
  if (done) return;
  done = true;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  const bool canceled = IsCanceled(request);
  if (result != CURLE_OK && result != CURLE_HTTP_RETURNED_ERROR && !canceled) {
    LogPrintf(ERROR, BACKEND, "Curl error=%s", curl_easy_strerror(static_cast<CURLcode>(result)));
  }
  auto stored_or = [this](int32_t fallback) {
    return stored_error_ != 0 ? stored_error_ : fallback;
  };
  switch (result) {
    case CURLE_OK:
      ParseAndPost(static_cast<int32_t>(status));
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      Fail(kHttpSend);
      break;
    case CURLE_OPERATION_TIMEDOUT:
      Fail(canceled ? kHttpCanceled : kHttpTimeout);
      break;
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
      HttpClient::ErrorLog()("error curl_easy_perform, code: %i \n", result);
      // A header block over the limit is refused by the header callback,
      // which libcurl reports as a write error: the stored error says why.
      const int32_t fallback = result == CURLE_HTTP_RETURNED_ERROR ? kHttpBadResponse
                               : result == CURLE_WRITE_ERROR       ? kHttpResponseBodySize
                               : result == CURLE_SEND_ERROR        ? kHttpSend
                                                                   : kHttpRecv;
      Fail(stored_or(fallback));
      break;
    }
    default:
      Fail(kHttpBadRequest);
      break;
  }
  Reset();
}

void Transfer::ParseAndPost(int32_t status) {
  const bool log = HasLogFlag(*request, kHttpLogResponse);
  if (log) HttpClient::InfoLog()("STATUS: %u \n", static_cast<unsigned>(status));
  const uint64_t text_length = header_length_ + 1;
  switch (ParseHttpHeaderBlock(header_text_, text_length, name_offsets_, value_offsets_,
                               &header_count_)) {
    case HeaderBlockResult::kOk:
      break;
    case HeaderBlockResult::kTooManyHeaders:
      HttpClient::ErrorLog()("error header count above: %u \n", kMaxHeaders);
      Fail(kHttpResponseHeadersCount);
      HttpClient::ErrorLog()("CURL error: %s", error_buffer_);
      return;
    case HeaderBlockResult::kMalformed:
      HttpClient::ErrorLog()("error bad headers: %s \n", header_text_);
      Fail(kHttpBadResponse);
      HttpClient::ErrorLog()("CURL error: %s", error_buffer_);
      return;
  }
  if (log) {
    for (uint64_t i = 0; i < header_count_; ++i) {
      const char* name = header_text_ + name_offsets_[i];
      HttpClient::InfoLog()("Header[%u]: %s: %s\n", static_cast<unsigned>(i), name,
                            LoggedValue(name, header_text_ + value_offsets_[i]));
    }
  }
  const uint64_t pairs_size = header_count_ * sizeof(HttpHeader);
  char* block =
      static_cast<char*>(HttpClient::Alloc(sizeof(HttpResponse) + pairs_size + text_length));
  auto* response = reinterpret_cast<HttpResponse*>(block);
  auto* pairs = reinterpret_cast<HttpHeader*>(block + sizeof(HttpResponse));
  char* text = block + sizeof(HttpResponse) + pairs_size;
  memcpy(text, header_text_, text_length);
  for (uint64_t i = 0; i < header_count_; ++i) {
    pairs[i].name = text + name_offsets_[i];
    pairs[i].value = text + value_offsets_[i];
  }
  *response = HttpResponse{};
  response->status = status;
  response->headers = header_count_ != 0 ? pairs : nullptr;
  response->headerCount = header_count_;
  response->body = std::exchange(response_buffer_, nullptr);
  response->bodySize = body_length_;
  response->error = kHttpOk;
  response->callback = request->callback;
  response->userData = request->userData;
  body_length_ = 0;
  body_capacity_ = 0;
  Cleanup();
  PostResponse(response);
}

void Transfer::Fail(int32_t error) {
  Cleanup();
  ReleaseResponseBuffer();
  FailWithoutTransfer(std::exchange(request, nullptr), error);
}

void Transfer::Drop() {
  Cleanup();
  ReleaseResponseBuffer();
  DropRequest(std::exchange(request, nullptr));
  Reset();
}

void Transfer::PostResponse(HttpResponse* response) {
  HttpClient::PostResponse(std::exchange(request, nullptr), response);
}

// ---------------------------------------------------------------------------
// CurlConnection

CurlConnection* CurlConnection::Create(uint32_t host_hash, const char* host) {
  return new CurlConnection(host_hash, host);
}

CurlConnection::CurlConnection(uint32_t host_hash, const char* host)
    : HttpConnection(host_hash, host) {}

CurlConnection::~CurlConnection() {
  Join();
  for (int32_t i = active_count_ - 1; i >= 0; --i) {
    curl_multi_remove_handle(multi_, transfers_[i]->easy());
    transfers_[i]->Drop();
  }
  active_count_ = 0;
  while (HttpRequest* copy = ring_.TryPop()) DropRequest(copy);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  multi_ = nullptr;
  for (Transfer*& transfer : transfers_) {
    delete transfer;
    transfer = nullptr;
  }
}

bool CurlConnection::TryClaimThread() {
  bool expected = false;
  return thread_claimed_.compare_exchange_strong(expected, true, std::memory_order_seq_cst);
}

void CurlConnection::ReleaseThreadClaim() {
  thread_claimed_.store(false, std::memory_order_seq_cst);
}

void CurlConnection::Wake() {
  std::lock_guard<std::mutex> lock(multi_lock_);
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

HttpConnectionTimings CurlConnection::GetTimings() {
  HttpConnectionTimings timings;
  timings.idle_end_seconds = g_idle_end_seconds.load();
  timings.transfer_idle_seconds = g_transfer_idle_seconds.load();
  timings.upload_idle_seconds = g_upload_idle_seconds.load();
  return timings;
}

void CurlConnection::SetTimings(const HttpConnectionTimings& timings) {
  g_idle_end_seconds.store(timings.idle_end_seconds);
  g_transfer_idle_seconds.store(timings.transfer_idle_seconds);
  g_upload_idle_seconds.store(timings.upload_idle_seconds);
}

void CurlConnection::SetIdleEndHookForTesting(void (*hook)()) { g_idle_end_hook.store(hook); }

void CurlConnection::ProcessTransfers() {
  active_count_ = 0;
  if (multi_ == nullptr) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr ||
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX) != CURLM_OK) {
      HttpClient::ErrorLog()("error curl_multi_init \n");
      if (multi != nullptr) curl_multi_cleanup(multi);
      FailQueuedRequests(kHttpCreate);
      ReleaseThreadClaim();
      return;
    }
    std::lock_guard<std::mutex> lock(multi_lock_);
    multi_ = multi;
  }
  // A new thread lives for the idle time even when its first request is
  // answered without a transfer.
  last_activity_ = HttpNowSeconds();
  for (;;) {
    if (HttpClient::IsStopping()) {
      if (active_count_ == 0) {
        ReleaseThreadClaim();
        return;  // the multi handle stays for the destructor
      }
    } else {
      TakeRequests();
      const int64_t now = HttpNowSeconds();
      if (active_count_ > 0) {
        last_activity_ = now;
      } else if (now - last_activity_ > g_idle_end_seconds.load()) {
        if (EndWhenIdle()) return;
        continue;
      }
    }
    bool read_messages = true;
    PerformAndWait(&read_messages);
    if (read_messages) ReadMessages();
    TimeOutIdleTransfers();
    CancelOrDrop();
  }
}

void CurlConnection::TakeRequests() {
  while (active_count_ < kMaxTransfers) {
    HttpRequest* copy = ring_.TryPop();
    if (copy == nullptr) return;
    if (IsCanceled(copy)) {
      FailWithoutTransfer(copy, kHttpCanceled);
      continue;
    }
    Transfer* transfer = StartTransfer(copy);
    if (transfer == nullptr) continue;
    if (curl_multi_add_handle(multi_, transfer->easy()) != CURLM_OK) {
      transfer->Fail(kHttpCreate);
      FinishSlot(active_count_ - 1);
    }
  }
}

Transfer* CurlConnection::StartTransfer(HttpRequest* copy) {
  Transfer*& slot = transfers_[active_count_++];
  if (slot == nullptr) slot = new Transfer;
  slot->Reset();
  if (!slot->Setup(copy, this)) {
    --active_count_;
    return nullptr;
  }
  return slot;
}

// The thread gives its claim up, then looks at the ring once more: a request
// queued meanwhile either sees the claim free and starts a new thread, or is
// seen here and keeps this thread going.
bool CurlConnection::EndWhenIdle() {
  ReleaseThreadClaim();
  if (void (*hook)() = g_idle_end_hook.load()) hook();
  if (ring_.HasQueued() && TryClaimThread()) {
    last_activity_ = HttpNowSeconds();
    return false;
  }
  std::lock_guard<std::mutex> lock(multi_lock_);
  curl_multi_cleanup(multi_);
  multi_ = nullptr;
  return true;
}

void CurlConnection::PerformAndWait(bool* read_messages) {
  int running = 0;
  CURLMcode code = curl_multi_perform(multi_, &running);
  // Waits also while nothing runs, so an idle thread sleeps rather than spins;
  // Wake cuts the wait short. Finished transfers are read without waiting.
  if (code == CURLM_OK && (running > 0 || active_count_ == 0)) {
    code = curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
  }
  if (const char* name = MultiCodeName(code)) {
    HttpClient::ErrorLog()("Unexpected curl error: %s", name);
    *read_messages = false;
  }
}

void CurlConnection::ReadMessages() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    for (int32_t i = active_count_ - 1; i >= 0; --i) {
      if (transfers_[i]->easy() != easy) continue;
      curl_multi_remove_handle(multi_, easy);
      transfers_[i]->OnComplete(result);
      FinishSlot(i);
      break;
    }
  }
}

// Keeps the running transfers in slots 0 .. active count - 1.
void CurlConnection::FinishSlot(int32_t index) {
  transfers_[index]->Reset();
  --active_count_;
  transfers_[index]->done = true;
  std::swap(transfers_[index], transfers_[active_count_]);
}

void CurlConnection::TimeOutIdleTransfers() {
  const int64_t now = HttpNowSeconds();
  for (int32_t i = 0; i < active_count_; ++i) {
    Transfer* transfer = transfers_[i];
    const int64_t limit = transfer->HasUploadStream() ? g_upload_idle_seconds.load()
                                                      : g_transfer_idle_seconds.load();
    if (now - transfer->last_activity() >= limit) {
      curl_easy_setopt(transfer->easy(), CURLOPT_TIMEOUT_MS, 1L);
    }
  }
}

void CurlConnection::CancelOrDrop() {
  const bool stopping = HttpClient::IsStopping();
  for (int32_t i = active_count_ - 1; i >= 0; --i) {
    Transfer* transfer = transfers_[i];
    if (!stopping && (transfer->done || !IsCanceled(transfer->request))) continue;
    curl_multi_remove_handle(multi_, transfer->easy());
    if (stopping) {
      transfer->Drop();
    } else {
      transfer->done = true;
      transfer->Fail(kHttpCanceled);
    }
    FinishSlot(i);
  }
}

void CurlConnection::FailQueuedRequests(int32_t error) {
  while (HttpRequest* copy = ring_.TryPop()) FailWithoutTransfer(copy, error);
}

}  // namespace tsr
