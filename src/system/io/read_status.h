#pragma once
// How a reader of outside input stopped. "The input ended" (every required part was read and
// nothing follows) and "the input ended early" (a chunk, a length or a count runs past what is
// there) are different answers: a cut file must never load as a shorter valid one.

#include <cstdint>

namespace tsr {

enum class ReadStatus : uint8_t {
  kOk,          // a part was read; more may follow
  kEnded,       // the input ended where a part could end
  kEndedEarly,  // the input ended inside a part
  kMalformed,   // the bytes contradict the format (a size past its parent, a bad tag)
};

// "ok", "ended", "ended early", "malformed": for log lines.
constexpr const char* ReadStatusText(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk:
      return "ok";
    case ReadStatus::kEnded:
      return "ended";
    case ReadStatus::kEndedEarly:
      return "ended early";
    case ReadStatus::kMalformed:
      return "malformed";
  }
  return "malformed";
}

}  // namespace tsr
