#include "entity/sources/entity_write.h"

#include "reflection/containers/base_container.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"

namespace tsr {

EntitySerializeOutputAdapter::EntitySerializeOutputAdapter(COutputStream* stream,
                                                           const ResourceName& file_name,
                                                           const ContainerChildFilter* filter,
                                                           bool binary)
    : ContainerSerializeOutputAdapter(stream, file_name, filter, binary) {
  SetFlags(0xFFFFFFFFu);
}

bool EntityWriteToStream(const BaseContainer* source, COutputStream* stream) {
  if (stream == nullptr || !stream->IsOpen() || source == nullptr) return false;
  MemoryBuffer buffer;
  buffer.Init(kEntityWriteBufferBytes);
  bool written = false;
  {
    CMemoryOutputStream memory(buffer);
    EntitySerializeOutputAdapter adapter(&memory, source->GetName(), nullptr, false);
    written = adapter.WriteContainer(source);
  }
  // Nothing of a text the writer gave up on reaches the file.
  if (!written) return false;
  // A short write leaves a truncated prefab: that is no success.
  return stream->Write(buffer.Data(), buffer.Size()) == buffer.Size();
}

}  // namespace tsr
