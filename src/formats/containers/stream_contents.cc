/*
 * Loads what remains of a stream into one owned, NUL-terminated block, reading until the announced
 * bytes have come or a read gives none.
 */
#include "formats/containers/stream_contents.h"

#include "system/io/stream.h"
#include "system/memory/memory.h"

namespace tsr {

StreamContents::StreamContents(CInputStream* stream) {
  const uint64_t remaining = stream->GetRemaining();
  if (remaining > kMaxSize) return;
  data_ = static_cast<char*>(MemAlloc(remaining + 1));
  uint64_t loaded = 0;
  while (loaded < remaining) {
    const uint64_t got = stream->Read(data_ + loaded, remaining - loaded);
    if (got == 0) break;
    loaded += got;
  }
  // Less than was allocated when the stream ends early.
  size_ = static_cast<uint32_t>(loaded);
  data_[size_] = '\0';
}

StreamContents::~StreamContents() {
  MemFree(data_);
}

}  // namespace tsr
