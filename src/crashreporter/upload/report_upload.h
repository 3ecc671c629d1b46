#pragma once
// Talking to the crash-collection backend: the analytics post, the crash
// report as multipart/form-data with its two ZIP archives, the retries, and
// the result line for the reporter log and the report history.
//
// Requests go only to "https://" base URLs: the token, the user name, the
// command line and the dump never travel in the clear.

#include <rapidjson/document.h>

#include <cstdint>

#include "crashreporter/input/input_record.h"
#include "system/containers/generic_array.h"
#include "system/http/http_client.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

// Where a failed report can still be filed by hand.
inline constexpr const char kFeedbackTrackerUrl[] = "https://feedback.tessaryn.com/";

inline constexpr int32_t kReportAttemptLimit = 5;
inline constexpr uint32_t kTooManyRequestsWaitMs = 15000;
// An archive this small has no entries.
inline constexpr uint64_t kEmptyZipSize = 22;

// The outcome of a send: the last attempt's error, status (0 when it failed)
// and body parsed as JSON (null when it was empty or not JSON).
struct HttpResult {
  int32_t error = kHttpOk;
  int32_t status = 0;
  rapidjson::Document answer;

  void Init();
};

// What HttpResultCallback writes into while one attempt runs.
struct HttpResultSlot {
  bool done = false;
  HttpResult result;
};

enum MultipartKind : uint32_t {
  kMultipartFile = 1,
  kMultipartJson = 2,
  // Any other value: a plain part.
};

struct ReportBytes {
  const void* data = nullptr;
  uint64_t size = 0;
};

// One part of the crash report. The bytes belong to the caller.
struct MultipartPart {
  uint32_t kind = 0;
  StringView name;
  ReportBytes data;  // only the low 32 bits of the size are used
  StringView fileName;
  StringView contentType;
};

// The outside world of a send, replaceable by tests: one blocking request
// (it must have run the request's callback when it returns) and the wait
// after a 429 answer.
struct UploadHooks {
  void (*request)(HttpRequest& request) = HttpClient::Request;
  void (*sleepMs)(uint32_t milliseconds) = nullptr;  // null: SleepMs
};
// Installs `hooks` and returns the ones they replace.
UploadHooks SetUploadHooks(const UploadHooks& hooks);

// True for an "https://" URL (scheme compared without case) with a host.
bool IsSecureBackendUrl(StringView url);
// IsSecureBackendUrl of the record's backend URL; when it is not, logs why nothing is sent.
bool CheckBackendUrl(const ReportInputRecord& record);

// POSTs the analytics body to <base>api/v2/reports. A base URL that is not
// https sends nothing and comes back as kHttpSend.
HttpResult PostAnalytics(const ReportInputRecord& record, const DynStringBase& body,
                         int32_t attempt_limit);

// Builds the crash report from the record and the message, sends it with its
// archives (dropping the logs archive once when the backend answers 413),
// logs the result line and adds it to the report history. Returns the final
// HTTP status (0 when nothing could be sent).
int32_t SendCrashReport(StringView user_name, const ReportInputRecord& record, ReportBytes dump,
                        ReportBytes logs, StringView message);

// POSTs the parts as multipart/form-data to <base>api/v2/crashes.
HttpResult PostCrashMultipart(GenericArray<MultipartPart> parts, const ReportInputRecord& record,
                              int32_t attempt_limit);

// The shortest prefix (6 to 70 characters) of the boundary alphabet that
// occurs in no part; past 70, random 70-character texts from the alphabet.
DynStringBase MakeMultipartBoundary(const GenericArray<MultipartPart>& parts);

// "multipart/form-data; boundary=" and the boundary, quoted when it holds a
// character that an unquoted parameter cannot.
DynStringBase MakeMultipartContentType(StringView boundary);

// The request body as pieces in wire order: each part's headers between
// boundary lines, its bytes where they lie, then the closing delimiter. Only
// the framing text is held here; the parts' bytes are not copied, so the
// parts must outlive the body. Not copyable: the pieces point into framing.
struct MultipartBody {
  MultipartBody() = default;
  MultipartBody(const MultipartBody&) = delete;
  MultipartBody& operator=(const MultipartBody&) = delete;

  uint64_t Size() const;

  DynStringBase framing;
  GenericArray<HttpBodyPiece> pieces;
};
void BuildMultipartBody(const GenericArray<MultipartPart>& parts, StringView boundary,
                        MultipartBody* body);

// Up to `attempt_limit` blocking POSTs (at least one); stops on 200 and 413,
// waits after a 429 that is not the last attempt. Each attempt starts from an
// empty result, so what comes back belongs to the last attempt alone. A
// request the client would refuse before sending is not sent at all: the
// reason is logged and the result carries kHttpBadRequest.
HttpResult SendWithRetries(const char* url, const HttpHeader* headers, uint64_t header_count,
                           const DynStringBase& body, int32_t attempt_limit);
// The same with the body in pieces, sent where they lie.
HttpResult SendWithRetries(const char* url, const HttpHeader* headers, uint64_t header_count,
                           const HttpBodyPiece* pieces, uint64_t pieceCount, int32_t attempt_limit);

// The request callback: `userData` is an HttpResultSlot.
void HttpResultCallback(void* userData, HttpResponse* response, int32_t error);
// Copies the error and status and parses the body (a byte-order mark is
// skipped; nesting depth is bounded by the body size, not the stack). A 200
// answer that was too large to read still counts as 200: the backend took
// the request, and sending it again would deliver it twice.
void StoreHttpResult(HttpResultSlot* slot, const HttpResponse* response, int32_t error);

// A GUID that may go into the reporter log and the report history: 1 to 64
// characters of [0-9A-Za-z-{}].
bool IsWritableCrashGuid(StringView guid);

// "Report Result: - SUCCESS [- Crash GUID: <guid>]" for 200, else the
// failure text with the feedback tracker's address. A GUID that is not
// writable is logged as invalid and left out.
DynStringBase MakeReportResultLine(int32_t status, const rapidjson::Document& answer);

}  // namespace tsr
