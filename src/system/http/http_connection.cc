/*
 * Runs the HTTP transfers of one host on a single thread over a libcurl multi handle.
 * ProcessTransfers is the thread's loop: each pass moves request copies from the ring into
 * transfer slots, lets libcurl work and wait, then ends transfers that finished, stalled or were
 * cancelled. The thread claim keeps the ring to one consumer, so it is held while the loop runs
 * and given up on each way out. Other threads reach the multi handle only through Wake, and the
 * lock guards that pointer. The timings are process-wide atomics.
 */
#include "system/http/internal/http_connection.h"

#include <chrono>
#include <iterator>
#include <utility>

namespace tsr {
namespace {

// The longest wait in one pass, in milliseconds. Setting a cancel flag doesn't wake the thread, so
// this also bounds how long a quiet connection takes to notice one.
constexpr long kPollMs = 100;

std::atomic<int64_t> g_idle_end_seconds{HttpConnectionTimings{}.idle_end_seconds};
std::atomic<int64_t> g_transfer_idle_seconds{HttpConnectionTimings{}.transfer_idle_seconds};
std::atomic<int64_t> g_upload_idle_seconds{HttpConnectionTimings{}.upload_idle_seconds};
std::atomic<int64_t> g_low_speed_bytes{HttpConnectionTimings{}.low_speed_bytes};
std::atomic<int64_t> g_low_speed_seconds{HttpConnectionTimings{}.low_speed_seconds};
std::atomic<void (*)()> g_idle_end_hook{nullptr};

// Null for CURLM_OK, for negative codes and for codes past the table, so a non-null name doubles
// as the error test in PerformAndWait. Code 1 maps to index 0, CURLM_BAD_HANDLE; the names must
// stay in libcurl's numeric order.
const char* MultiCodeName(CURLMcode code) {
  static constexpr const char* kNames[] = {"CURLM_BAD_HANDLE",     "CURLM_BAD_EASY_HANDLE",
                                           "CURLM_OUT_OF_MEMORY",  "CURLM_INTERNAL_ERROR",
                                           "CURLM_BAD_SOCKET",     "CURLM_UNKNOWN_OPTION",
                                           "CURLM_ADDED_ALREADY",  "CURLM_RECURSIVE_API_CALL",
                                           "CURLM_WAKEUP_FAILURE", "CURLM_BAD_FUNCTION_ARGUMENT"};
  const int index = static_cast<int>(code) - 1;
  return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : nullptr;
}

}  // namespace

// Steady clock, so changes to the wall clock neither trigger nor delay the idle limits. Only
// differences between two results mean anything.
int64_t HttpNowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

HttpConnection::HttpConnection(uint32_t host_hash, const char* host)
    : host_hash_(host_hash), host_(host) {}

HttpConnection::~HttpConnection() {
  Join();
}

CurlConnection* CurlConnection::Create(uint32_t host_hash, const char* host) {
  return new CurlConnection(host_hash, host);
}

CurlConnection::CurlConnection(uint32_t host_hash, const char* host)
    : HttpConnection(host_hash, host) {}

CurlConnection::~CurlConnection() {
  // The thread must have ended before the slots, the ring and the multi handle are touched here
  // without a lock. The base destructor's own Join would come too late, after this class's members
  // are gone.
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

// True for one caller at a time, until ReleaseThreadClaim. The sequentially consistent order pairs
// with HttpRing::HasQueued, which EndWhenIdle relies on.
bool CurlConnection::TryClaimThread() {
  bool expected = false;
  return thread_claimed_.compare_exchange_strong(expected, true, std::memory_order_seq_cst);
}

void CurlConnection::ReleaseThreadClaim() {
  thread_claimed_.store(false, std::memory_order_seq_cst);
}

void CurlConnection::Wake() {
  // Held across the test and the wakeup, so EndWhenIdle cannot free the handle in between.
  std::lock_guard<std::mutex> lock(multi_lock_);
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

HttpConnectionTimings CurlConnection::GetTimings() {
  HttpConnectionTimings timings;
  timings.idle_end_seconds = g_idle_end_seconds.load();
  timings.transfer_idle_seconds = g_transfer_idle_seconds.load();
  timings.upload_idle_seconds = g_upload_idle_seconds.load();
  timings.low_speed_bytes = g_low_speed_bytes.load();
  timings.low_speed_seconds = g_low_speed_seconds.load();
  return timings;
}

// Each value is stored on its own, so a concurrent reader may see a mix of old and new. The loop
// rereads the idle limits on each pass, so running threads pick up changes.
void CurlConnection::SetTimings(const HttpConnectionTimings& timings) {
  g_idle_end_seconds.store(timings.idle_end_seconds);
  g_transfer_idle_seconds.store(timings.transfer_idle_seconds);
  g_upload_idle_seconds.store(timings.upload_idle_seconds);
  g_low_speed_bytes.store(timings.low_speed_bytes);
  g_low_speed_seconds.store(timings.low_speed_seconds);
}

void CurlConnection::SetIdleEndHookForTesting(void (*hook)()) {
  g_idle_end_hook.store(hook);
}

void CurlConnection::ProcessTransfers() {
  active_count_ = 0;
  if (multi_ == nullptr) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr ||
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX) != CURLM_OK) {
      HttpClient::ErrorLog()("error curl_multi_init \n");
      if (multi != nullptr) curl_multi_cleanup(multi);
      // The ring is emptied while the claim is still held, because it allows only one consumer.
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
    // Once stopping, no more requests are taken. This pass still reaches CancelOrDrop, which
    // empties the slots, and the next one returns.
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
        // False means the thread has claimed itself again for a late request, which the next pass
        // takes.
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
  // Requests beyond the slot limit stay in the ring until a transfer finishes.
  while (active_count_ < kMaxTransfers) {
    HttpRequest* copy = ring_.TryPop();
    if (copy == nullptr) return;
    if (IsRequestCanceled(copy)) {
      FailWithoutTransfer(copy, kHttpCanceled);
      continue;
    }
    Transfer* transfer = StartTransfer(copy);
    if (transfer == nullptr) continue;
    if (curl_multi_add_handle(multi_, transfer->easy()) != CURLM_OK) {
      transfer->Fail(kHttpCreate);
      // The handle never joined the multi handle, so it needs no removal. The new transfer is
      // always in the last active slot.
      FinishSlot(active_count_ - 1);
    }
  }
}

Transfer* CurlConnection::StartTransfer(HttpRequest* copy) {
  // Transfer objects stay in their slots after use and are reused, so one is allocated only the
  // first time a slot is reached.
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
  // The ring is tested first: a claim taken with nothing queued would stay set after this thread
  // ends and block the next one.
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
    // Both values are copied out first, since removing the easy handle invalidates the message.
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
  // The last running transfer fills the gap. With three running, finishing slot 0 leaves a count
  // of 2 and swaps slots 0 and 2, parking the finished object in slot 2 for reuse.
  std::swap(transfers_[index], transfers_[active_count_]);
}

void CurlConnection::TimeOutIdleTransfers() {
  const int64_t now = HttpNowSeconds();
  for (int32_t i = 0; i < active_count_; ++i) {
    Transfer* transfer = transfers_[i];
    const int64_t limit =
        transfer->HasUploadStream() ? g_upload_idle_seconds.load() : g_transfer_idle_seconds.load();
    if (now - transfer->last_activity() >= limit) {
      // Nothing is removed here: the one-millisecond limit makes libcurl itself end the transfer,
      // and the result then arrives through ReadMessages like any other.
      curl_easy_setopt(transfer->easy(), CURLOPT_TIMEOUT_MS, 1L);
    }
  }
}

void CurlConnection::CancelOrDrop() {
  const bool stopping = HttpClient::IsStopping();
  // Runs downwards because FinishSlot moves the last running transfer into the freed slot; that
  // one has already been looked at, so none is skipped.
  for (int32_t i = active_count_ - 1; i >= 0; --i) {
    Transfer* transfer = transfers_[i];
    if (!stopping && (transfer->done || !IsRequestCanceled(transfer->request))) continue;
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

// Consumes the ring, so the caller must hold the thread claim.
void CurlConnection::FailQueuedRequests(int32_t error) {
  while (HttpRequest* copy = ring_.TryPop()) FailWithoutTransfer(copy, error);
}

}  // namespace tsr
