/*
 * Carries one HTTP request through a libcurl easy handle and turns its outcome into a response.
 * Setup checks the request and builds the handle, libcurl then moves body and header lines through
 * the static callbacks, and OnComplete maps the result to a parsed response or an error. The
 * request pointer marks ownership of the copy: posting, failing or dropping hands it on and leaves
 * null behind. A setup step that returns false has already failed the request, so its caller must
 * not call Fail again.
 */
#include "system/http/internal/http_transfer.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/ca_store.h"
#include "system/http/internal/http_connection.h"
#include "system/io/stream.h"
#include "system/log/log.h"

namespace tsr {
namespace {

constexpr uint32_t kMaxHeaderLine = 4095;

// Credentials never reach a log line.
bool IsSecretHeader(const char* name) {
  // Names are compared without regard to case, as HTTP header names are. The list covers both
  // directions, since response headers are logged through the same check.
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

// Callback and user data are copied out of the request here, because the request copy is handed
// away together with this response. The whole struct is assigned first, so fields not named below
// hold their defaults.
HttpResponse* AllocFailure(const HttpRequest& copy, int32_t error, int32_t answered_status) {
  auto* response = static_cast<HttpResponse*>(HttpClient::Alloc(sizeof(HttpResponse)));
  *response = HttpResponse{};
  response->error = error;
  response->callback = copy.callback;
  response->userData = copy.userData;
  response->answeredStatus = answered_status;
  return response;
}

}  // namespace

bool IsRequestCanceled(const HttpRequest* request) {
  return request != nullptr && request->cancelFlag != nullptr &&
         request->cancelFlag->load(std::memory_order_acquire) != 0;
}

void FailWithoutTransfer(HttpRequest* copy, int32_t error) {
  HttpClient::PostResponse(copy, AllocFailure(*copy, error, 0));
}

// A blocking caller is still waiting for an answer, so it gets kHttpCanceled; an asynchronous
// request is freed without a response.
void DropRequest(HttpRequest* copy) {
  if ((copy->flags & kHttpBlocking) != 0) {
    FailWithoutTransfer(copy, kHttpCanceled);
  } else {
    HttpClient::FreeRequestCopy(copy);
  }
}

Transfer::~Transfer() {
  Cleanup();
  ReleaseResponseBuffer();
}

// Both pointers are cleared so that a second call, from the destructor after Fail for instance,
// frees nothing twice.
void Transfer::Cleanup() {
  if (header_list_ != nullptr) curl_slist_free_all(header_list_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  header_list_ = nullptr;
  easy_ = nullptr;
}

// Only forgets the handle and the header list without freeing them, so Cleanup has to run first or
// both leak.
void Transfer::Reset() {
  BaseTransfer::Reset();
  easy_ = nullptr;
  header_list_ = nullptr;
}

bool Transfer::Setup(HttpRequest* copy, CurlConnection* connection) {
  request = copy;
  connection_ = connection;
  // libcurl writes here only when it has an error to describe, so text from an earlier use of this
  // transfer is cleared.
  error_buffer_[0] = '\0';
  // Refused before any handle is made: the caller learns why from the log.
  const HttpRequestCheck check = CheckHttpRequest(*copy);
  switch (check.fault) {
    case HttpRequestFault::kNone:
      break;
    case HttpRequestFault::kBadUrl:
      HttpClient::ErrorLog()("error URL holds a control character \n");
      Fail(kHttpBadRequest);
      return false;
    case HttpRequestFault::kHeaderTooLong: {
      const HttpHeader& header = copy->headers[check.header];
      HttpClient::ErrorLog()("error header too long: %s %s \n", header.name,
                             LoggedValue(header.name, header.value));
      Fail(kHttpBadRequest);
      return false;
    }
    case HttpRequestFault::kHeaderLineBreak:
      // A line break inside a header would smuggle further header lines in.
      HttpClient::ErrorLog()("error header has a line break: %s \n",
                             copy->headers[check.header].name);
      Fail(kHttpBadRequest);
      return false;
  }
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
  const HttpConnectionTimings timings = CurlConnection::GetTimings();
  const uint64_t upload_size = request->bodySize != 0 ? request->bodySize
                               : request->uploadStream != nullptr
                                   ? request->uploadStream->GetRemaining()
                                   : 0;
  // The first failing option stops the rest: code keeps that error and later calls of set do
  // nothing, so one check after a run of calls is enough.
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
  set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(timings.low_speed_bytes));
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(timings.low_speed_seconds));
  if (code != CURLE_OK) {
    HttpClient::ErrorLog()("error setting up cUrl request, code: %i \n", static_cast<int>(code));
    Fail(kHttpCreate);
    return false;
  }
  if (!SetMethodOptions(upload_size)) return false;
  // A GET passes 0, so it gets no Content-Length line even if the request carries a body size.
  const bool sends_body = request->method != kHttpGet;
  if (!AppendHeaderLines(sends_body ? upload_size : 0)) return false;
  last_activity_ = HttpNowSeconds();

  set(CURLOPT_HTTPHEADER, header_list_);
  set(CURLOPT_WRITEFUNCTION,
      request->downloadStream != nullptr ? &Transfer::WriteToStream : &Transfer::WriteToMemory);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeaderLine);
  set(CURLOPT_HEADERDATA, this);
  if (code == CURLE_OK && !SetBodyReader(upload_size)) return false;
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
  const bool in_pieces = request->bodyPieces != nullptr;
  CURLcode code = CURLE_OK;
  auto set = [this, &code](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy_, option, value);
  };
  switch (request->method) {
    case kHttpPost:
      set(CURLOPT_POST, 1L);
      // libcurl does not copy post fields, so the body has to stay in place until the transfer
      // ends. A POST with only an upload stream gets no size here, as SetBodyReader sets it, while
      // one without any body states a size of 0 so that libcurl does not wait for data.
      if (in_pieces) {
        // The read callback hands the pieces over where they lie.
        set(CURLOPT_POSTFIELDSIZE_LARGE, body_size);
      } else if (request->bodySize != 0) {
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
    // The custom name replaces only the method word of the request line; the post options are what
    // make libcurl send a body with it. A DELETE without a body sets none of them.
    case kHttpDelete:
      set(CURLOPT_CUSTOMREQUEST, "DELETE");
      if (in_pieces) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, body_size);
      } else if (request->bodySize != 0) {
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

// The body comes from the upload stream, or from memory through the read
// callback (a body in pieces, and uploads); a plain POST body goes as post
// fields.
bool Transfer::SetBodyReader(uint64_t upload_size) {
  const int32_t method = request->method;
  const bool streams = request->uploadStream != nullptr &&
                       (method == kHttpPost || method == kHttpPut || method == kHttpUploadAsPost);
  // A POST or DELETE body in one block is left out, since libcurl already has it as post fields.
  // Without an upload stream this and the case above exclude each other.
  const bool reads_memory =
      request->uploadStream == nullptr &&
      (method == kHttpPut || method == kHttpUploadAsPost ||
       (request->bodyPieces != nullptr && (method == kHttpPost || method == kHttpDelete)));
  CURLcode code = CURLE_OK;
  auto set = [this, &code](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy_, option, value);
  };
  if (streams) {
    // Upload mode makes libcurl send PUT, so the method name is put back to POST by hand.
    if (method == kHttpPost) {
      set(CURLOPT_UPLOAD, 1L);
      set(CURLOPT_CUSTOMREQUEST, "POST");
      set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_size));
    }
    set(CURLOPT_READFUNCTION, &Transfer::ReadFromStream);
    set(CURLOPT_READDATA, this);
  } else if (reads_memory) {
    set(CURLOPT_READFUNCTION, &Transfer::ReadFromMemory);
    set(CURLOPT_READDATA, this);
    // libcurl rewinds a body it has to send again (a refused HTTP/2 stream).
    set(CURLOPT_SEEKFUNCTION, &Transfer::SeekInMemory);
    set(CURLOPT_SEEKDATA, this);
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
  // One buffer serves all lines because curl_slist_append copies the string. With 4097 bytes,
  // snprintf keeps at most 4096 characters of a line and its NUL.
  char line[kMaxHeaderLine + 2];
  for (uint64_t i = 0; i < request->headerCount; ++i) {
    const HttpHeader& header = request->headers[i];
    snprintf(line, sizeof(line), "%s: %s", header.name, header.value);
    if (log) {
      HttpClient::InfoLog()("Header[%u]: %s: %s\n", static_cast<unsigned>(i), header.name,
                            LoggedValue(header.name, header.value));
    }
    curl_slist* list = curl_slist_append(header_list_, line);
    // The old list is still intact when an append fails, so header_list_ changes only on success
    // and Cleanup can free what was built so far.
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

// Puts the receiving state back to its start, so a transfer used again carries over no headers,
// body bytes or stored error from the request before.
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
  // A body in one block is presented as a list of one piece, so ReadFromMemory has a single way to
  // walk. pieces_ then points into this object, which must not move during the transfer. A null
  // body gives zero pieces and reads as empty at once.
  if (request->bodyPieces != nullptr) {
    pieces_ = request->bodyPieces;
    piece_count_ = request->bodyPieceCount;
  } else {
    single_piece_ = HttpBodyPiece{request->body, request->bodySize};
    pieces_ = &single_piece_;
    piece_count_ = request->body != nullptr ? 1 : 0;
  }
  RewindBody();
  return true;
}

void Transfer::ReleaseResponseBuffer() {
  if (response_buffer_ != nullptr) HttpClient::Free(response_buffer_);
  response_buffer_ = nullptr;
  body_length_ = 0;
  body_capacity_ = 0;
}

void Transfer::RewindBody() {
  piece_index_ = 0;
  piece_offset_ = 0;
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
  // Reaching the limit is refused too, which leaves room for a zero byte after the longest
  // accepted body. Returning 0 for offered data makes libcurl stop with a write error, and the
  // missing buffer makes later calls refuse as well.
  if (end >= kMaxBodySize || transfer->response_buffer_ == nullptr) {
    HttpClient::ErrorLog()("error response body larger than: %u \n",
                           static_cast<unsigned>(kMaxBodySize));
    transfer->ReleaseResponseBuffer();
    return 0;
  }
  // Growth is by half or to what is needed, whichever is larger. With 1000 bytes of capacity and
  // 900 in use, 200 more give end 1100 and capacity 1500, while 1000 more give end 1900 and
  // capacity 1901, if kMaxBodySize allows it. That limit cannot cut below end + 1, because end is
  // smaller than it.
  if (end >= transfer->body_capacity_) {
    const uint64_t grown = transfer->body_capacity_ + transfer->body_capacity_ / 2;
    const uint64_t capacity = std::min(std::max(grown, end + 1), kMaxBodySize);
    transfer->response_buffer_ =
        static_cast<char*>(HttpClient::Realloc(transfer->response_buffer_, capacity));
    // Realloc does not promise zeroed memory. Clearing all after the old data keeps a zero byte
    // behind the body after each write, without a separate step to terminate it.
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
  // A closed stream or a short write returns less than libcurl offered, which ends the transfer
  // with a write error. The counter below gets the bytes the stream took, not those offered.
  if (!stream->IsOpen()) return 0;
  const uint64_t written = stream->Write(data, static_cast<uint64_t>(size) * count);
  if (transfer->request->downloadedBytes != nullptr) {
    transfer->request->downloadedBytes->fetch_add(static_cast<int64_t>(written));
  }
  return written;
}

size_t Transfer::ReadFromMemory(char* data, size_t size, size_t count, void* context) {
  Transfer* transfer = FromBodyCallback(context);
  uint64_t room = static_cast<uint64_t>(size) * count;
  uint64_t given = 0;
  // One call may cross several pieces, and the position survives between calls. With pieces of 3
  // and 5 bytes and room for 4, the first call copies 3 + 1 and stops at offset 1 of the second
  // piece; the next copies the remaining 4, and the one after returns 0, which libcurl takes as
  // the end of the body.
  while (room > 0 && transfer->piece_index_ < transfer->piece_count_) {
    const HttpBodyPiece& piece = transfer->pieces_[transfer->piece_index_];
    const uint64_t n = std::min(room, piece.size - transfer->piece_offset_);
    // An empty piece may come with a null pointer, which memcpy must not get even for zero bytes.
    // The test below then steps past the piece, since its offset 0 equals its size.
    if (n != 0) {
      memcpy(data + given, static_cast<const char*>(piece.data) + transfer->piece_offset_, n);
    }
    given += n;
    room -= n;
    transfer->piece_offset_ += n;
    if (transfer->piece_offset_ == piece.size) {
      ++transfer->piece_index_;
      transfer->piece_offset_ = 0;
    }
  }
  return given;
}

int Transfer::SeekInMemory(void* context, curl_off_t offset, int origin) {
  auto* transfer = static_cast<Transfer*>(context);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  transfer->RewindBody();
  auto left = static_cast<uint64_t>(offset);
  while (transfer->piece_index_ < transfer->piece_count_) {
    const uint64_t size = transfer->pieces_[transfer->piece_index_].size;
    if (left < size) break;
    left -= size;
    ++transfer->piece_index_;
  }
  if (left != 0) return CURL_SEEKFUNC_FAIL;  // past the end of the body
  transfer->piece_offset_ = left;
  return CURL_SEEKFUNC_OK;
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
      // This line is itself the status line, so it is marked as seen and not stored; the next line
      // starts a fresh block. Other lines that arrive after the empty line, such as trailers, are
      // ignored.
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
  // The empty line is also stored below, because ParseHttpHeaderBlock needs it to accept the
  // block.
  if (n == 2 && data[0] == '\r' && data[1] == '\n') transfer->header_block_complete_ = true;
  // Equality is refused too, which keeps one byte for the NUL added after each line.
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
  // A second completion is ignored, since the first has already given the request away.
  if (done) return;
  done = true;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  // Read while the request is still held, because Fail sets it to null. Cancellation silences the
  // log line and turns a time-out into kHttpCanceled, but an answer that arrived in full is still
  // posted.
  const bool canceled = IsRequestCanceled(request);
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
      // After Fail the request is gone, but error_buffer_ belongs to the transfer and outlives the
      // easy handle, so it can still be logged.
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
  // One allocation holds the response, then the pairs, then the text, so the headers live as long
  // as the response. The text comes last because characters need no alignment. With 2 headers, it
  // starts 2 * sizeof(HttpHeader) bytes after the response struct.
  const uint64_t pairs_size = header_count_ * sizeof(HttpHeader);
  char* block =
      static_cast<char*>(HttpClient::Alloc(sizeof(HttpResponse) + pairs_size + text_length));
  auto* response = reinterpret_cast<HttpResponse*>(block);
  auto* pairs = reinterpret_cast<HttpHeader*>(block + sizeof(HttpResponse));
  char* text = block + sizeof(HttpResponse) + pairs_size;
  // The parser has already cut the text with NULs, and because it reports offsets rather than
  // pointers, the same numbers address the copy.
  memcpy(text, header_text_, text_length);
  for (uint64_t i = 0; i < header_count_; ++i) {
    pairs[i].name = text + name_offsets_[i];
    pairs[i].value = text + value_offsets_[i];
  }
  *response = HttpResponse{};
  response->status = status;
  response->headers = header_count_ != 0 ? pairs : nullptr;
  response->headerCount = header_count_;
  // The buffer now belongs to the response; with the member null, neither the destructor nor the
  // next StartResponseBuffer frees it. For a download into a stream the size stays 0.
  response->body = std::exchange(response_buffer_, nullptr);
  response->bodySize = body_length_;
  response->error = kHttpOk;
  response->callback = request->callback;
  response->userData = request->userData;
  response->answeredStatus = status;
  body_length_ = 0;
  body_capacity_ = 0;
  Cleanup();
  PostResponse(response);
}

// Gives 0 when no handle was made or no status has arrived, so a failure during Setup does not
// look like an answer from the server.
int32_t Transfer::AnsweredStatus() const {
  long status = 0;
  if (easy_ != nullptr) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int32_t>(status);
}

void Transfer::Fail(int32_t error) {
  // Read before the handle goes: a caller may need to know the server did
  // answer, even though its answer could not be taken.
  const int32_t answered_status = AnsweredStatus();
  Cleanup();
  ReleaseResponseBuffer();
  HttpRequest* copy = std::exchange(request, nullptr);
  HttpClient::PostResponse(copy, AllocFailure(*copy, error, answered_status));
}

// Unlike Fail, this gives an asynchronous caller no response, and it also resets the transfer,
// which Fail does not do.
void Transfer::Drop() {
  Cleanup();
  ReleaseResponseBuffer();
  DropRequest(std::exchange(request, nullptr));
  Reset();
}

// The member is cleared before the client is called, so this object can no longer reach the copy
// once it is handed over.
void Transfer::PostResponse(HttpResponse* response) {
  HttpClient::PostResponse(std::exchange(request, nullptr), response);
}

}  // namespace tsr
