#pragma once
// Saving an entity prefab: the source and everything nested in it, in the
// container text format, reaching the stream in one write.
//
//   CFileOutputStream file;
//   file.OpenPath(path);
//   if (!EntityWriteToStream(prefab, &file)) Report(path);

#include <cstdint>

#include "formats/containers/container_output_adapter.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;
class COutputStream;

// The writer context of entity sources: a text or binary container writer
// whose flag word has every bit set.
class EntitySerializeOutputAdapter : public ContainerSerializeOutputAdapter {
 public:
  EntitySerializeOutputAdapter(COutputStream* stream, const ResourceName& file_name,
                               const ContainerChildFilter* filter, bool binary);
};

// The text is gathered in memory first, starting with this much room.
inline constexpr uint64_t kEntityWriteBufferBytes = 0x200000;

// Writes the source, unnamed when its own resource name is the file's, and
// its nested containers as container text. False, with nothing written, when
// the stream is not open or the writer failed; false also when the stream
// took fewer bytes than the text.
bool EntityWriteToStream(const BaseContainer* source, COutputStream* stream);

}  // namespace tsr
