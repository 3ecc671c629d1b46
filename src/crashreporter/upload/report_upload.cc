/*
 * Turns a crash record into a multipart POST and sends it with retries, and does the same for the
 * smaller analytics JSON. SendCrashReport fills a payload, describes its JSON and archives as
 * parts, and passes them on to be framed, posted and logged. Both kinds of post end in one
 * blocking retry loop, where the request callback writes into a slot on the loop's stack and the
 * loop reads that slot to decide what comes next. Parts, headers and body pieces are views into
 * the callers' memory, so whatever they point at must stay alive and unmoved until the send
 * returns.
 */
#include "crashreporter/upload/report_upload.h"

#include <string.h>

#include <sys/types.h>

#include <algorithm>
#include <utility>

#include "crashreporter/log/report_history.h"
#include "crashreporter/log/reporter_log.h"
#include "crashreporter/upload/report_json.h"
#include "system/info/system_info.h"
#include "system/strings/fixed_string.h"
#include "system/strings/text.h"
#include "system/threads/thread.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

// The characters boundaries are made of; its prefixes are tried first.
constexpr char kBoundaryAlphabet[] =
    "eCr`~!@#$%^&*()-_=+\\|[{]};:'\",<.>/?BoUnD1234567890abcdfghijklmpqstuvwxyz"
    "AEFGHIJKLMOPQRSTVWXYZ";
constexpr uint32_t kBoundaryAlphabetSize = sizeof(kBoundaryAlphabet) - 1;
// The table size feeds the random index in MakeMultipartBoundary, and the table must hold at least
// the 70 characters of the longest prefix. The check makes an accidental edit of the literal fail
// to compile.
static_assert(kBoundaryAlphabetSize == 93);
constexpr uint32_t kShortestBoundary = 6;
constexpr uint32_t kLongestBoundary = 70;

constexpr int32_t kStatusOk = 200;
constexpr int32_t kStatusTooLarge = 413;
constexpr int32_t kStatusTooManyRequests = 429;

// Process-wide: the retry loop takes both its request function and its wait from here, so replaced
// hooks affect later sends until the returned set is installed again.
UploadHooks g_hooks;

void SleepForRetry(uint32_t milliseconds) {
  if (g_hooks.sleepMs != nullptr) {
    g_hooks.sleepMs(milliseconds);
  } else {
    SleepMs(milliseconds);
  }
}

// The parts are megabytes of archive: glibc's memmem scans them several times faster than a
// byte-at-a-time search, with the same answer.
bool OccursInSomePart(const GenericArray<MultipartPart>& parts, StringView candidate) {
  for (const MultipartPart& part : parts) {
    // A part without bytes cannot contain the candidate, and memmem must not be given a null
    // pointer.
    if (part.data.data == nullptr) continue;
    if (memmem(part.data.data, part.data.size, candidate.text, candidate.length) != nullptr) {
      return true;
    }
  }
  return false;
}

// RFC 2045 token characters; anything else needs a quoted parameter.
bool IsTokenChar(char c) {
  // Bytes from 0x80 up are refused whether char is signed or not: as negative values they fall
  // under the first test, as positive ones under the second.
  if (c <= ' ' || c >= 0x7F) return false;
  for (const char* special = "()<>@,;:\\\"/[]?="; *special; ++special) {
    if (c == *special) return false;
  }
  return true;
}

// The headers of one part, after the line end that closes the previous part.
void AppendPartHeaders(const MultipartPart& part, StringView boundary, DynStringBase* framing) {
  // Starts with the delimiter line and ends with the empty line that separates headers from
  // content, so the part's bytes can follow directly. Name, file name and content type are
  // inserted without escaping, so they must hold no quotes or line breaks.
  framing->Append("--");
  framing->Append(boundary);
  framing->Append("\r\n");
  framing->Append("Content-Disposition: form-data; name=\"");
  framing->Append(part.name);
  framing->Append("\"");
  if (part.kind == kMultipartFile) {
    framing->Append("; filename=\"");
    framing->Append(part.fileName);
    framing->Append("\"\r\nContent-Type: ");
    framing->Append(part.contentType);
    framing->Append("\r\n");
  } else if (part.kind == kMultipartJson) {
    framing->Append("\r\nContent-Type: application/json");
    framing->Append("\r\n");
  } else {
    framing->Append("\r\n");
  }
  framing->Append("\r\n");
}

// Logs why the client would refuse the request; false when it would. Names
// the header, never its value: the token stays out of the log.
bool CheckSendable(const HttpRequest& request) {
  // The check result carries the index of the offending header, which is how the log can name it.
  // The index is used just for the two header faults.
  const HttpRequestCheck check = CheckHttpRequest(request);
  switch (check.fault) {
    case HttpRequestFault::kNone:
      return true;
    case HttpRequestFault::kBadUrl:
      ReporterLog("Error: Request not sent: the backend URL holds a control character");
      break;
    case HttpRequestFault::kHeaderLineBreak:
      ReporterLog("Error: Request not sent: the %s header holds a line break",
                  request.headers[check.header].name);
      break;
    case HttpRequestFault::kHeaderTooLong:
      ReporterLog("Error: Request not sent: the %s header is longer than the client allows",
                  request.headers[check.header].name);
      break;
  }
  return false;
}

// The client's limit errors: the answer arrived but could not be taken.
bool IsUnreadableAnswer(int32_t error) {
  return error == kHttpResponseBodySize || error == kHttpResponseHeadersSize ||
         error == kHttpResponseHeadersCount;
}

// Runs the attempts for both SendWithRetries overloads, which have already set the URL, headers
// and body. The slot lives on this stack frame; that works because the request hook blocks until
// the callback has run. The decisions rest on the status, with the error code used only to word
// the log.
HttpResult SendRequestWithRetries(HttpRequest& request, int32_t attempt_limit) {
  HttpResultSlot slot;
  request.flags = kHttpBlocking;
  request.method = kHttpPost;
  request.callback = HttpResultCallback;
  request.userData = &slot;

  ReporterLog("Sending Request...");
  // Checked once before the loop, since the request does not change between attempts and a refusal
  // would repeat each time.
  if (!CheckSendable(request)) {
    slot.result.error = kHttpBadRequest;
    // The explicit move is required: the result is a member of a local, which is not moved
    // implicitly, and a rapidjson document cannot be copied.
    return std::move(slot.result);
  }
  for (int32_t attempt = 1;; ++attempt) {
    // An earlier attempt's answer must not speak for this one.
    slot.done = false;
    slot.result.Init();
    g_hooks.request(request);
    const int32_t status = slot.result.status;
    // Tested before the error, because StoreHttpResult can report 200 together with an error when
    // the answer was over the client's limits.
    if (status == kStatusOk) break;
    if (slot.result.error == kHttpTimeout) {
      ReporterLog("Error: Request failed: %s", "TIMEOUT");
    } else {
      ReporterLog("Error: Request failed: %d", status);
    }
    // The same body would be too large again, so the loop gives up at once and leaves it to
    // SendCrashReport to shrink the report.
    if (status == kStatusTooLarge) break;
    // The test comes after the send, so a limit of 0 or less still makes one attempt. With a limit
    // of 5 and a 429 each time there are four waits of 15 seconds, one minute in total.
    const bool last = attempt >= attempt_limit;
    // Nothing follows the last attempt to wait for.
    if (status == kStatusTooManyRequests && !last) SleepForRetry(kTooManyRequestsWaitMs);
    ReporterLog("Repeating Request... [%d/%d]", attempt, attempt_limit);
    if (last) break;
  }
  request.ReleaseResources();
  return std::move(slot.result);
}

// Joins the two texts without adding a slash, so the record's base URL has to end with its own.
DynStringBase ServiceUrl(const ReportInputRecord& record, const char* path) {
  DynStringBase url(record.backendUrl);
  url.Append(path);
  return url;
}

// Status 0 with an error set, the same shape as a failed attempt, so callers need no separate case
// for a request that was not made.
HttpResult NotSent(int32_t error) {
  HttpResult result;
  result.error = error;
  return result;
}

void AddArchivePart(GenericArray<MultipartPart>* parts, ReportBytes archive, const char* name,
                    const char* file_name, const char* missing_line, const char* size_format) {
  // A missing archive has size 0 and is caught here along with an empty one. The part is then left
  // out altogether, so later code cannot rely on fixed part positions.
  if (archive.size <= kEmptyZipSize) {
    ReporterLog("%s", missing_line);
    return;
  }
  MultipartPart part;
  part.kind = kMultipartFile;
  part.name = name;
  part.data = archive;
  part.fileName = file_name;
  part.contentType = "application/zip";
  parts->Push(part);
  // Counts in thousands of bytes, rounded down: 1,234,567 bytes are logged as 1234. The cast
  // matches the %zd in both callers' formats.
  ReporterLog(size_format, static_cast<ssize_t>(archive.size / 1000));
}

// Mixes borrowed and owned data: the view members point into the record, the names and the
// message, which must outlive the payload, while the position strings are moved out of the
// temporary parse result.
void FillPayload(StringView user_name, const ReportInputRecord& record, StringView computer_name,
                 StringView message, ReportPayload* payload) {
  payload->modeId = ParseModeId(record.mode);
  payload->user = user_name;
  payload->pc = computer_name;
  payload->commandLine = record.commandLine;
  payload->reason = record.exceptionType;
  payload->content = record.crashContent.content;
  payload->variables = record.crashContent.variables;
  FourStringRecord position = ParseLastKnownPos(record.lastKnownPos);
  payload->xPos = std::move(position.xPos);
  payload->yPos = std::move(position.yPos);
  payload->zPos = std::move(position.zPos);
  payload->world = std::move(position.world);
  payload->message = message;
  payload->groupId = static_cast<int32_t>(record.errorType);
  payload->addons = record.addons;
  payload->identity = record.clientIdentity;
  payload->roomId = record.serverRoomId;
  payload->serverId = record.serverId;
  payload->sessionId = record.sessionId;
  payload->environment = record.backendEnv;
  payload->build = record.build;
  payload->engineRevision = record.engineRevision;
  payload->gamecodeRevision = record.gamecodeRevision;
  payload->version = record.versionText;
  payload->branch = record.branch;
  payload->systemInfo = record.systemInfo;
}

// Returns the index of the first part with that name, or -1, which is why the result is signed and
// must be tested before it is used with RemoveAt.
int32_t FindPart(const GenericArray<MultipartPart>& parts, StringView name) {
  for (uint32_t i = 0; i < parts.Count(); ++i) {
    if (parts[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

// The retry loop reuses one slot, so the document is replaced too: a leftover answer could
// otherwise lend an old GUID to a later attempt whose body is empty or does not parse.
void HttpResult::Init() {
  error = kHttpOk;
  status = 0;
  answer = rapidjson::Document();
}

UploadHooks SetUploadHooks(const UploadHooks& hooks) {
  return std::exchange(g_hooks, hooks);
}

bool CheckBackendUrl(const ReportInputRecord& record) {
  if (IsSecureBackendUrl(record.backendUrl)) return true;
  ReporterLog("Error: Backend URL is not an https:// address; nothing is sent.");
  return false;
}

bool IsSecureBackendUrl(StringView url) {
  constexpr uint32_t kSchemeLength = 8;  // "https://"
  return url.length > kSchemeLength && StrNICmp(url.text, "https://", kSchemeLength) == 0 &&
         url.text[kSchemeLength] != '/';
}

HttpResult PostAnalytics(const ReportInputRecord& record, const DynStringBase& body,
                         int32_t attempt_limit) {
  if (!CheckBackendUrl(record)) return NotSent(kHttpSend);
  const DynStringBase url = ServiceUrl(record, "api/v2/reports");
  // Copied to get terminated text for the header array, which stores bare pointers. The copy has
  // to live until SendWithRetries returns.
  const DynStringBase token(record.backendToken);
  const HttpHeader headers[] = {{"Content-Type", "application/json"}, {"Token", token.c_str()}};
  return SendWithRetries(url.c_str(), headers, 2, body, attempt_limit);
}

int32_t SendCrashReport(StringView user_name, const ReportInputRecord& record, ReportBytes dump,
                        ReportBytes logs, StringView message) {
  // Declared before the payload because the payload keeps a view of it.
  FixedString32 computer_name;
  GetComputerNameString(computer_name);
  ReportPayload payload;
  FillPayload(user_name, record, computer_name.view(), message, &payload);
  DynStringBase json = WriteCrashJson(payload);

  GenericArray<MultipartPart> parts;
  MultipartPart json_part;
  json_part.kind = kMultipartJson;
  json_part.name = "dto";
  // The part points into the json string, which therefore stays unchanged until the second post,
  // if there is one, is over.
  json_part.data = {json.c_str(), json.Length()};
  parts.Push(json_part);
  AddArchivePart(&parts, dump, "dmp", "crash-minidump.zip", "Warning: Missing memory dump!",
                 "Memory dump Size: %zd kb");
  AddArchivePart(&parts, logs, "log", "crash-logs.zip", "Warning: Missing log files!",
                 "Logs Size: %zd kb");

  HttpResult result;
  // PostCrashMultipart checks the URL itself as well; checking here keeps the sending line out of
  // the log when nothing goes out. The result then keeps status 0, and the failure is still
  // recorded below.
  if (CheckBackendUrl(record)) {
    ReporterLog("Sending Crash Report!");
    result = PostCrashMultipart(parts, record, kReportAttemptLimit);
    // The log part is at index 2 when the dump was added, at 1 when it was not, and absent when
    // its archive was empty, so it is looked up by name.
    const int32_t logPart = FindPart(parts, "log");
    if (result.status == kStatusTooLarge && logPart >= 0) {
      parts.RemoveAt(static_cast<uint32_t>(logPart));
      ReporterLog(
          "Error: Attached files exceeded size limit! Dropping logs and repeating Crash Report.");
      // Starts over with a full set of attempts and a boundary chosen for the remaining parts. If
      // the first 413 came on the fifth attempt, up to ten requests are made in all. A second 413
      // is final.
      result = PostCrashMultipart(parts, record, kReportAttemptLimit);
    }
  }

  // Made for failures as well as successes, so the history gets a line for each report, sent or
  // not.
  const DynStringBase line = MakeReportResultLine(result.status, result.answer);
  ReporterLog("%s", line.c_str());
  AppendCrashReportsLog(record, line);
  return result.status;
}

HttpResult PostCrashMultipart(GenericArray<MultipartPart> parts, const ReportInputRecord& record,
                              int32_t attempt_limit) {
  if (!CheckBackendUrl(record)) return NotSent(kHttpSend);
  const DynStringBase url = ServiceUrl(record, "api/v2/crashes");
  // The boundary comes first because the Content-Type header and the body framing must carry the
  // same one. All these locals are only pointed at by the request, so they must outlive the call
  // at the end.
  const DynStringBase boundary = MakeMultipartBoundary(parts);
  const DynStringBase content_type = MakeMultipartContentType(boundary.view());
  const DynStringBase token(record.backendToken);
  const HttpHeader headers[] = {{"Content-Type", content_type.c_str()}, {"Token", token.c_str()}};
  MultipartBody body;
  BuildMultipartBody(parts, boundary.view(), &body);
  return SendWithRetries(url.c_str(), headers, 2, body.pieces.begin(), body.pieces.Count(),
                         attempt_limit);
}

DynStringBase MakeMultipartBoundary(const GenericArray<MultipartPart>& parts) {
  // Extends the candidate by one character until it is absent from the parts. If some part holds
  // the first six characters but none holds the first seven, the boundary has length 7. Going
  // upwards finds the shortest, and most reports should stop at the first try.
  for (uint32_t length = kShortestBoundary; length <= kLongestBoundary; ++length) {
    const StringView candidate(kBoundaryAlphabet, length);
    if (!OccursInSomePart(parts, candidate)) return DynStringBase(candidate);
  }
  // Only a part holding the whole 70-character prefix gets here.
  uint32_t x = static_cast<uint32_t>(GetPerfTicks());
  char candidate[kLongestBoundary];
  do {
    for (char& c : candidate) {
      x = x * 214013u + 2531011u;
      // Uses 15 bits from the upper half of the generator state and scales them to the table
      // without a division. The largest value gives 32767 * 93 >> 15 = 92, the last index, so the
      // terminating null is not picked.
      c = kBoundaryAlphabet[(((x >> 16) & 0x7FFFu) * kBoundaryAlphabetSize) >> 15];
    }
  } while (OccursInSomePart(parts, StringView(candidate, kLongestBoundary)));
  return DynStringBase(StringView(candidate, kLongestBoundary));
}

DynStringBase MakeMultipartContentType(StringView boundary) {
  DynStringBase content_type("multipart/form-data; boundary=");
  // The shortest prefix is all token characters and goes unquoted; the seventh character is an @,
  // so prefixes of 7 or more need quotes.
  const bool needs_quotes = std::any_of(boundary.text, boundary.text + boundary.length,
                                        [](char c) { return !IsTokenChar(c); });
  if (!needs_quotes) {
    content_type.Append(boundary);
    return content_type;
  }
  content_type.AppendChar('"');
  for (uint32_t i = 0; i < boundary.length; ++i) {
    const char c = boundary.text[i];
    // A quote or backslash inside the quotes gets a backslash before it. The receiver removes it
    // again and ends up with the raw boundary used in the body.
    if (c == '"' || c == '\\') content_type.AppendChar('\\');
    content_type.AppendChar(c);
  }
  content_type.AppendChar('"');
  return content_type;
}

uint64_t MultipartBody::Size() const {
  uint64_t size = 0;
  for (const HttpBodyPiece& piece : pieces) size += piece.size;
  return size;
}

// Works in two passes: the first writes the framing text and notes offsets, the second turns
// offsets into pointers and puts the parts' bytes in between. Three non-empty parts give seven
// pieces: three pairs of headers and bytes, then the closing delimiter. The framing must not be
// changed afterwards.
void BuildMultipartBody(const GenericArray<MultipartPart>& parts, StringView boundary,
                        MultipartBody* body) {
  // The framing segments go into one text first; the pieces point into it
  // only once it no longer grows.
  struct Segment {
    uint32_t start;
    uint32_t length;
  };
  GenericArray<Segment> segments;
  DynStringBase& framing = body->framing;
  // Emptying the framing here and the pieces below lets a body be built again without leftovers.
  framing.Assign(nullptr, 0);
  for (uint32_t i = 0; i < parts.Count(); ++i) {
    const uint32_t start = framing.Length();
    if (i > 0) framing.Append("\r\n");  // ends the previous part's bytes
    AppendPartHeaders(parts[i], boundary, &framing);
    segments.Push({start, framing.Length() - start});
  }
  const uint32_t start = framing.Length();
  // The line end belongs to the delimiter after a part's bytes. With no parts there is nothing to
  // end, and the body is just the closing delimiter.
  if (!parts.IsEmpty()) framing.Append("\r\n");
  framing.Append("--");
  framing.Append(boundary);
  framing.Append("--");
  segments.Push({start, framing.Length() - start});

  body->pieces.Clear();
  for (uint32_t i = 0; i < parts.Count(); ++i) {
    body->pieces.Push({framing.c_str() + segments[i].start, segments[i].length});
    // Only the low 32 bits of a part's size are used.
    const uint32_t size = static_cast<uint32_t>(parts[i].data.size);
    // An empty part still has its headers sent; only the piece for its bytes is skipped.
    if (size != 0) body->pieces.Push({parts[i].data.data, size});
  }
  // The first pass pushed one segment per part and then the closing one, so its index equals the
  // part count.
  const Segment& closing = segments[parts.Count()];
  body->pieces.Push({framing.c_str() + closing.start, closing.length});
}

// Stores pointers to the URL, headers and body text without copying them. They are read again on
// each attempt, so the caller keeps them alive until this returns.
HttpResult SendWithRetries(const char* url, const HttpHeader* headers, uint64_t header_count,
                           const DynStringBase& body, int32_t attempt_limit) {
  HttpRequest request;
  request.url = url;
  request.headers = headers;
  request.headerCount = header_count;
  request.body = body.c_str();
  request.bodySize = body.Length();
  return SendRequestWithRetries(request, attempt_limit);
}

HttpResult SendWithRetries(const char* url, const HttpHeader* headers, uint64_t header_count,
                           const HttpBodyPiece* pieces, uint64_t pieceCount,
                           int32_t attempt_limit) {
  HttpRequest request;
  request.url = url;
  request.headers = headers;
  request.headerCount = header_count;
  request.bodyPieces = pieces;
  request.bodyPieceCount = pieceCount;
  return SendRequestWithRetries(request, attempt_limit);
}

// Gives StoreHttpResult the signature the client calls; the pointer is the slot that
// SendRequestWithRetries put into userData.
void HttpResultCallback(void* userData, HttpResponse* response, int32_t error) {
  StoreHttpResult(static_cast<HttpResultSlot*>(userData), response, error);
}

void StoreHttpResult(HttpResultSlot* slot, const HttpResponse* response, int32_t error) {
  slot->result.error = error;
  // No response counts as status 0, which the retry loop treats as a failed attempt.
  slot->result.status = response != nullptr ? response->status : 0;
  if (response != nullptr && IsUnreadableAnswer(error) && response->answeredStatus == kStatusOk) {
    // The backend took the request; only its answer was over the client's
    // limits. Counting that as a failure would deliver the request again.
    ReporterLog("Warning: Request delivered, but its answer could not be read: %s",
                GetHttpErrorName(error));
    slot->result.status = kStatusOk;
  }
  if (response != nullptr && response->body != nullptr && response->bodySize > 0) {
    // Iterative: a deeply nested answer must not exhaust the stack.
    rapidjson::Document parsed;
    parsed.Parse<rapidjson::kParseIterativeFlag>(response->body,
                                                 static_cast<size_t>(response->bodySize));
    // Swap hands over the parsed values together with the allocator that owns them. After a parse
    // error the answer stays as Init left it, null, and the send itself is not counted as failed.
    if (!parsed.HasParseError()) slot->result.answer.Swap(parsed);
  }
  slot->done = true;
}

bool IsWritableCrashGuid(StringView guid) {
  constexpr uint32_t kMaxGuidLength = 64;
  // Leaves room for the usual forms, 36 characters with hyphens or 38 with braces.
  if (guid.length == 0 || guid.length > kMaxGuidLength) return false;
  for (uint32_t i = 0; i < guid.length; ++i) {
    const char c = guid.text[i];
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                         (c >= 'A' && c <= 'Z') || c == '-' || c == '{' || c == '}';
    if (!allowed) return false;
  }
  return true;
}

DynStringBase MakeReportResultLine(int32_t status, const rapidjson::Document& answer) {
  DynStringBase line("Report Result: ");
  if (status != kStatusOk) {
    line.Append("FAILED to send automatic Crash Report. You can report it on Feedback Tracker: ");
    line.Append(kFeedbackTrackerUrl);
    return line;
  }
  line.Append("- SUCCESS ");
  // FindMember may only be called on an object, and the answer is null when the body was empty or
  // not JSON. Success is still reported then, without a GUID.
  if (answer.IsObject()) {
    const auto member = answer.FindMember("guid");
    if (member != answer.MemberEnd() && member->value.IsString()) {
      // Takes the stored length instead of stopping at a null character, so a GUID with one
      // embedded is seen whole and refused.
      const StringView guid(member->value.GetString(), member->value.GetStringLength());
      // The line goes to the reporter log and to the history the game reads:
      // whatever the backend sent must not forge lines there.
      if (IsWritableCrashGuid(guid)) {
        line.Append("- Crash GUID: ");
        line.Append(guid);
      } else {
        ReporterLog("Warning: The backend's Crash GUID is not valid and is not recorded.");
      }
    }
  }
  return line;
}

}  // namespace tsr
