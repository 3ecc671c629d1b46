/*
 * Lets the first word of a stream pick the binary or the text reader, and returns the caller's own
 * `out`, which is emptied before anything is read.
 */
#include "formats/containers/load_container.h"

#include <cstring>

#include "formats/containers/container_input_adapter.h"
#include "formats/tbin/tbin_reader.h"
#include "formats/text/container_text_reader.h"
#include "reflection/containers/base_container.h"
#include "system/io/stream.h"

namespace tsr {

RefPtr<BaseContainer>& LoadContainer(ContainerSerializeInputAdapter* adapter,
                                     RefPtr<BaseContainer>& out, const ResourceName& file_name,
                                     CInputStream* stream, ClassRegistry* resolver,
                                     GenericArray<RefPtr<BaseContainer>>* created) {
  adapter->SetClassResolver(resolver);
  adapter->SetCreatedObjects(created);
  out.Release();
  // A stream of fewer bytes leaves the rest as prepared: no magic.
  uint32_t header[2] = {0, 1};
  // Eight bytes are consumed here: the binary reader starts behind them, and only the text reader
  // gets the stream rewound.
  stream->Read(header, sizeof(header));
  if (header[0] == kTbinMagic) {
    ReadContainerBinary(adapter, stream, &out, file_name);
  } else {
    stream->Seek(0);
    ReadContainerText(adapter, stream, &out, file_name);
  }
  return out;
}

}  // namespace tsr
