/*
 * Sends crash reports and analytics to the backend and retries failed requests. For a crash,
 * SendCrashReport turns the record into JSON, adds the zip archives as further parts and passes
 * them to PostCrashMultipart, which picks a boundary, builds the body and calls SendWithRetries;
 * PostAnalytics reaches the same loop with a ready JSON body. The answer comes back through
 * HttpResultCallback into a slot on that loop's stack, so a request has to finish before its call
 * returns. Requests go out through g_hooks, which all sends share.
 */
#include "crashreporter/report_upload.h"

#include <string.h>

#include <sys/types.h>

#include <algorithm>
#include <utility>

#include "crashreporter/report_history.h"
#include "crashreporter/report_json.h"
#include "crashreporter/reporter_log.h"
#include "system/strings/fixed_string.h"
#include "system/info/system_info.h"
#include "system/strings/text.h"
#include "system/threads/thread.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

// The characters boundaries are made of; its prefixes are tried first.
constexpr char kBoundaryAlphabet[] =
    "eCr`~!@#$%^&*()-_=+\\|[{]};:'\",<.>/?BoUnD1234567890abcdfghijklmpqstuvwxyz"
    "AEFGHIJKLMOPQRSTVWXYZ";
// Leaves out the terminating zero, so the random pick in MakeMultipartBoundary cannot put a NUL
// into a boundary.
constexpr uint32_t kBoundaryAlphabetSize = sizeof(kBoundaryAlphabet) - 1;
static_assert(kBoundaryAlphabetSize == 93);
constexpr uint32_t kShortestBoundary = 6;
// RFC 2046 allows a boundary at most 70 characters.
constexpr uint32_t kLongestBoundary = 70;

// The one status that counts as success: SendWithRetries would repeat the request even after a
// 204.
constexpr int32_t kStatusOk = 200;
constexpr int32_t kStatusTooLarge = 413;
constexpr int32_t kStatusTooManyRequests = 429;

// Shared by every send and not guarded by a lock, so hooks must not be swapped while a request is
// running. A null sleepMs selects the real SleepMs.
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
    // A part without data cannot hold the candidate, and memmem needs a valid pointer.
    if (part.data.data == nullptr) continue;
    if (memmem(part.data.data, part.data.size, candidate.text, candidate.length) != nullptr) {
      return true;
    }
  }
  return false;
}

// RFC 2045 token characters; anything else needs a quoted parameter.
bool IsTokenChar(char c) {
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, the second test catches them.
  if (c <= ' ' || c >= 0x7F) return false;
  for (const char* special = "()<>@,;:\\\"/[]?="; *special; ++special) {
    if (c == *special) return false;
  }
  return true;
}

// Appends in pieces an int32_t count can carry.
bool AppendBytes(DynStringBase* text, const void* data, uint64_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // 0x40000000 bytes are 1 GiB: 2.5 GiB go in as 1, 1 and 0.5 GiB, and each count stays positive
    // as an int32_t.
    const uint64_t piece = std::min<uint64_t>(size, 0x40000000u);
    if (!text->Append(bytes, static_cast<int32_t>(piece))) return false;
    bytes += piece;
    size -= piece;
  }
  return true;
}

// Writes one part as delimiter line, headers, blank line and data. The && chains stop at the first
// append that fails, so after false the body holds a torn part and must not be sent.
bool AppendPart(const MultipartPart& part, StringView boundary, DynStringBase* body) {
  bool ok = body->Append("--") && body->Append(boundary) && body->Append("\r\n") &&
            body->Append("Content-Disposition: form-data; name=\"") && body->Append(part.name) &&
            body->Append("\"");
  if (part.kind == kMultipartFile) {
    ok = ok && body->Append("; filename=\"") && body->Append(part.fileName) &&
         body->Append("\"\r\nContent-Type: ") && body->Append(part.contentType) &&
         body->Append("\r\n");
  } else if (part.kind == kMultipartJson) {
    ok = ok && body->Append("\r\nContent-Type: application/json") && body->Append("\r\n");
  } else {
    ok = ok && body->Append("\r\n");
  }
  // This line break ends the headers as an empty line. The one after the data belongs to the next
  // delimiter, not to the part's content.
  return ok && body->Append("\r\n") &&
         AppendBytes(body, part.data.data, static_cast<uint32_t>(part.data.size)) &&
         body->Append("\r\n");
}

DynStringBase ServiceUrl(const ReportInputRecord& record, const char* path) {
  // Nothing is put between the two pieces and the paths passed in start without a slash, so
  // backendUrl has to bring its own trailing one.
  DynStringBase url(record.backendUrl);
  url.Append(path);
  return url;
}

HttpResult NotSent(int32_t error) {
  HttpResult result;
  result.error = error;
  return result;
}

// The part only points at the archive's bytes, so these must outlive the parts list. sizeFormat
// must hold exactly one %zd, matching the ssize_t passed below.
void AddArchivePart(GenericArray<MultipartPart>* parts, ReportBytes archive, const char* name,
                    const char* fileName, const char* missingLine, const char* sizeFormat) {
  // An archive no larger than an empty zip has no files in it, so the part is left out and the
  // report goes on without it.
  if (archive.size <= kEmptyZipSize) {
    ReporterLog("%s", missingLine);
    return;
  }
  MultipartPart part;
  part.kind = kMultipartFile;
  part.name = name;
  part.data = archive;
  part.fileName = fileName;
  part.contentType = "application/zip";
  parts->Push(part);
  // Counted in thousands of bytes and rounded down: 2,500,999 bytes are logged as 2500 kb.
  ReporterLog(sizeFormat, static_cast<ssize_t>(archive.size / 1000));
}

void FillPayload(StringView userName, const ReportInputRecord& record, StringView computerName,
                 StringView message, ReportPayload* payload) {
  payload->modeId = ParseModeId(record.mode);
  payload->user = userName;
  payload->pc = computerName;
  payload->commandLine = record.commandLine;
  payload->reason = record.exceptionType;
  payload->content = record.crashContent.content;
  payload->variables = record.crashContent.variables;
  // The position arrives as one text and is split into four; the pieces are moved out because the
  // local record is not needed afterwards.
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

// Gives -1 when no part has the name, which is the normal case for an archive that AddArchivePart
// left out. Test for it before using the result as an index.
int32_t FindPart(const GenericArray<MultipartPart>& parts, StringView name) {
  for (uint32_t i = 0; i < parts.Count(); ++i) {
    if (parts[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

// The new Document drops the earlier answer together with the memory it was parsed into, so a slot
// can be used for one attempt after another.
void HttpResult::Init() {
  error = kHttpOk;
  status = 0;
  answer = rapidjson::Document();
}

// Replaces the whole set, not single hooks, and returns the previous one so that the caller can
// put it back.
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
                         int32_t attemptLimit) {
  if (!CheckBackendUrl(record)) return NotSent(kHttpSend);
  const DynStringBase url = ServiceUrl(record, "api/v2/reports");
  // The headers hold bare pointers, so this copy and the URL must live until SendWithRetries
  // returns.
  const DynStringBase token(record.backendToken);
  const HttpHeader headers[] = {{"Content-Type", "application/json"}, {"Token", token.c_str()}};
  return SendWithRetries(url.c_str(), headers, 2, body, attemptLimit);
}

// Returns the HTTP status of the last post. Failure to reach the backend is not raised in another
// way, and the result line is logged and added to the history whether the report went out or not.
int32_t SendCrashReport(StringView userName, const ReportInputRecord& record, ReportBytes dump,
                        ReportBytes logs, StringView message) {
  FixedString32 computerName;
  GetComputerNameString(computerName);
  ReportPayload payload;
  FillPayload(userName, record, computerName.view(), message, &payload);
  DynStringBase json = WriteCrashJson(payload);

  GenericArray<MultipartPart> parts;
  MultipartPart jsonPart;
  jsonPart.kind = kMultipartJson;
  jsonPart.name = "dto";
  // Points into json, which therefore must stay alive and unchanged until the last post below.
  jsonPart.data = {json.c_str(), json.Length()};
  parts.Push(jsonPart);
  AddArchivePart(&parts, dump, "dmp", "crash-minidump.zip", "Warning: Missing memory dump!",
                 "Memory dump Size: %zd kb");
  AddArchivePart(&parts, logs, "log", "crash-logs.zip", "Warning: Missing log files!",
                 "Logs Size: %zd kb");

  HttpResult result;
  if (CheckBackendUrl(record)) {
    ReporterLog("Sending Crash Report!");
    result = PostCrashMultipart(parts, record, kReportAttemptLimit);
    const int32_t logPart = FindPart(parts, "log");
    // SendWithRetries gives up at once on 413, so the size is dealt with here: the logs are
    // dropped and the rest gets a fresh set of attempts. Without a log part there is nothing to
    // drop and the 413 stands. This happens once; a second 413 is final.
    if (result.status == kStatusTooLarge && logPart >= 0) {
      parts.RemoveAt(static_cast<uint32_t>(logPart));
      ReporterLog(
          "Error: Attached files exceeded size limit! Dropping logs and repeating Crash Report.");
      result = PostCrashMultipart(parts, record, kReportAttemptLimit);
    }
  }

  const DynStringBase line = MakeReportResultLine(result.status, result.answer);
  ReporterLog("%s", line.c_str());
  AppendCrashReportsLog(record, line);
  return result.status;
}

HttpResult PostCrashMultipart(GenericArray<MultipartPart> parts, const ReportInputRecord& record,
                              int32_t attemptLimit) {
  if (!CheckBackendUrl(record)) return NotSent(kHttpSend);
  const DynStringBase url = ServiceUrl(record, "api/v2/crashes");
  // Chosen anew on each call, because it must not occur in the very parts being sent and the list
  // may have lost its logs since the last call.
  const DynStringBase boundary = MakeMultipartBoundary(parts);
  const DynStringBase contentType = MakeMultipartContentType(boundary.view());
  const DynStringBase token(record.backendToken);
  const HttpHeader headers[] = {{"Content-Type", contentType.c_str()}, {"Token", token.c_str()}};
  DynStringBase body;
  if (!BuildMultipartBody(parts, boundary.view(), &body)) {
    ReporterLog("Error: Crash Report is too large to send.");
    return NotSent(kHttpCreate);
  }
  return SendWithRetries(url.c_str(), headers, 2, body, attemptLimit);
}

// Tries the alphabet's prefixes from 6 to 70 characters and takes the first that no part contains.
// A part's data holding the boundary would be cut there by the receiver.
DynStringBase MakeMultipartBoundary(const GenericArray<MultipartPart>& parts) {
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
      // The masked value runs from 0 to 32767, and multiplying by 93 and shifting by 15 scales it
      // to an index from 0 to 92: 16384 gives 46 and 32767 gives 92.
      c = kBoundaryAlphabet[(((x >> 16) & 0x7FFFu) * kBoundaryAlphabetSize) >> 15];
    }
  } while (OccursInSomePart(parts, StringView(candidate, kLongestBoundary)));
  return DynStringBase(StringView(candidate, kLongestBoundary));
}

DynStringBase MakeMultipartContentType(StringView boundary) {
  DynStringBase contentType("multipart/form-data; boundary=");
  // The 6-character prefix eCr`~! consists of token characters and goes in bare; the 7-character
  // one adds @ and has to be quoted.
  const bool needsQuotes = std::any_of(boundary.text, boundary.text + boundary.length,
                                       [](char c) { return !IsTokenChar(c); });
  if (!needsQuotes) {
    contentType.Append(boundary);
    return contentType;
  }
  contentType.AppendChar('"');
  for (uint32_t i = 0; i < boundary.length; ++i) {
    const char c = boundary.text[i];
    // Quotes and backslashes are escaped in the header alone. The body carries the boundary raw,
    // since the receiver removes the escapes before it compares.
    if (c == '"' || c == '\\') contentType.AppendChar('\\');
    contentType.AppendChar(c);
  }
  contentType.AppendChar('"');
  return contentType;
}

bool BuildMultipartBody(const GenericArray<MultipartPart>& parts, StringView boundary,
                        DynStringBase* body) {
  // Room for the framing and every part at once instead of regrowing per part.
  uint64_t size = 2049 + 2 * uint64_t{boundary.length};
  for (const MultipartPart& part : parts) {
    // The fixed text around a file part comes to 78 characters, well within the 256 allowed for
    // it. Longer framing in AppendPart has to stay under that figure.
    size += 256 + part.name.length + part.fileName.length + part.contentType.length +
            boundary.length + static_cast<uint32_t>(part.data.size);
  }
  // The sum is kept in 64 bits so that several large parts cannot wrap it; a total that 32 bits
  // cannot hold is refused before anything is written.
  if (size >= 0xFFFFFFFFu || !body->Reserve(static_cast<uint32_t>(size), 0, false)) return false;
  for (const MultipartPart& part : parts) {
    if (!AppendPart(part, boundary, body)) return false;
  }
  // The closing delimiter has a second "--", which tells the receiver that no part follows.
  return body->Append("--") && body->Append(boundary) && body->Append("--");
}

// Returns the result of the last attempt. The limit is tested at the end of a round, so one
// request goes out even with a limit of 0.
HttpResult SendWithRetries(const char* url, const HttpHeader* headers, uint64_t headerCount,
                           const DynStringBase& body, int32_t attemptLimit) {
  HttpResultSlot slot;
  HttpRequest request;
  // The callback writes into the slot on this stack and the status is read right after the call,
  // so the request must be a blocking one.
  request.flags = kHttpBlocking;
  request.method = kHttpPost;
  request.url = url;
  request.headers = headers;
  request.headerCount = headerCount;
  request.body = body.c_str();
  request.bodySize = body.Length();
  request.callback = HttpResultCallback;
  request.userData = &slot;

  ReporterLog("Sending Request...");
  for (int32_t attempt = 1;; ++attempt) {
    // An earlier attempt's answer must not speak for this one.
    slot.done = false;
    slot.result.Init();
    g_hooks.request(request);
    const int32_t status = slot.result.status;
    if (status == kStatusOk) break;
    if (slot.result.error == kHttpTimeout) {
      ReporterLog("Error: Request failed: %s", "TIMEOUT");
    } else {
      ReporterLog("Error: Request failed: %d", status);
    }
    // The same body would be refused again, so the caller has to shrink it first.
    if (status == kStatusTooLarge) break;
    // Only 429 asks for a pause; after other failures the next attempt starts at once.
    if (status == kStatusTooManyRequests) SleepForRetry(kTooManyRequestsWaitMs);
    ReporterLog("Repeating Request... [%d/%d]", attempt, attemptLimit);
    if (attempt >= attemptLimit) break;
  }
  request.ReleaseResources();
  // Moved because a rapidjson document cannot be copied.
  return std::move(slot.result);
}

void HttpResultCallback(void* userData, HttpResponse* response, int32_t error) {
  StoreHttpResult(static_cast<HttpResultSlot*>(userData), response, error);
}

// A missing response gives status 0, which SendWithRetries treats as a failure. A body that does
// not parse leaves the answer as it was, so a 200 with an unreadable body still counts as sent.
void StoreHttpResult(HttpResultSlot* slot, const HttpResponse* response, int32_t error) {
  slot->result.error = error;
  slot->result.status = response != nullptr ? response->status : 0;
  if (response != nullptr && response->body != nullptr && response->bodySize > 0) {
    // Iterative: a deeply nested answer must not exhaust the stack.
    rapidjson::Document parsed;
    parsed.Parse<rapidjson::kParseIterativeFlag>(response->body,
                                                 static_cast<size_t>(response->bodySize));
    if (!parsed.HasParseError()) slot->result.answer.Swap(parsed);
  }
  slot->done = true;
}

DynStringBase MakeReportResultLine(int32_t status, const rapidjson::Document& answer) {
  DynStringBase line("Report Result: ");
  if (status != kStatusOk) {
    line.Append("FAILED to send automatic Crash Report. You can report it on Feedback Tracker: ");
    line.Append(kFeedbackTrackerUrl);
    return line;
  }
  line.Append("- SUCCESS ");
  // FindMember may only be called on an object, and after a failed parse the answer is null.
  // Success is then reported without the GUID.
  if (answer.IsObject()) {
    const auto guid = answer.FindMember("guid");
    if (guid != answer.MemberEnd() && guid->value.IsString()) {
      line.Append("- Crash GUID: ");
      line.Append(StringView(guid->value.GetString(), guid->value.GetStringLength()));
    }
  }
  return line;
}

}  // namespace tsr
