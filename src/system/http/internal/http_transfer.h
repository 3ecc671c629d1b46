#pragma once
// One request's libcurl easy transfer: its options, the body and header
// callbacks with their limits, and the response it builds (or the error it
// fails with) for the waiting caller.

#include <curl/curl.h>

#include <cstdint>

#include "system/http/http_client.h"
#include "system/http/internal/http_header_block.h"

namespace tsr {

class CurlConnection;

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
  static constexpr uint32_t kMaxHeaders = kMaxResponseHeaders;
  static constexpr uint32_t kHeaderTextSize = 4096;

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
  // Posts a response that carries only `error` (and the status the server
  // answered with, when one arrived).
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
  static int SeekInMemory(void* context, curl_off_t offset, int origin);
  static size_t OnHeaderLine(char* data, size_t size, size_t count, void* context);

 private:
  bool SetOptions();
  bool SetMethodOptions(uint64_t upload_size);
  bool SetBodyReader(uint64_t upload_size);
  bool AppendHeaderLines(uint64_t content_length);
  bool StartResponseBuffer();
  void ReleaseResponseBuffer();
  void RewindBody();
  int32_t AnsweredStatus() const;
  void ParseAndPost(int32_t status);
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
  char error_buffer_[CURL_ERROR_SIZE] = {};
  CurlConnection* connection_ = nullptr;
  // The request body as pieces (one piece for a plain body), read where they
  // lie: the next piece and the offset in it.
  HttpBodyPiece single_piece_ = {};
  const HttpBodyPiece* pieces_ = nullptr;
  uint64_t piece_count_ = 0;
  uint64_t piece_index_ = 0;
  uint64_t piece_offset_ = 0;
  bool header_block_complete_ = false;
  bool status_line_seen_ = false;
  char header_text_[kHeaderTextSize] = {};
  uint64_t header_length_ = 0;
  int32_t stored_error_ = 0;
  int64_t last_activity_ = 0;
};

// True when the request's cancel flag is set.
bool IsRequestCanceled(const HttpRequest* request);
// Posts a response that carries only `error` for a request that never got a
// transfer.
void FailWithoutTransfer(HttpRequest* copy, int32_t error);
// A request that will not run: its blocking caller still gets an answer
// (kHttpCanceled); an asynchronous one is dropped unanswered.
void DropRequest(HttpRequest* copy);

}  // namespace tsr
