#pragma once
// LoadContainer: the one entry for reading a container file. The first bytes
// choose the reader: "TBIN" the binary reader, anything else the text reader
// from the start of the stream.
//
//   ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
//   RefPtr<BaseContainer> root;
//   LoadContainer(&adapter, root, file_name, &stream, &registry, nullptr);
//   bool ok = adapter.Succeeded();

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;
class CInputStream;
class ClassRegistry;
class ContainerSerializeInputAdapter;

// The four bytes "TBIN" read as a little-endian 32-bit word.
inline constexpr uint32_t kTbinMagic = 0x4E494254u;

// Reads one file into containers: `out` receives the first object read, or
// null. `resolver` is asked first for classes; every object made at depth 0
// is appended to `created` when given. Success is the adapter's success byte.
RefPtr<BaseContainer>& LoadContainer(ContainerSerializeInputAdapter* adapter,
                                     RefPtr<BaseContainer>& out, const ResourceName& file_name,
                                     CInputStream* stream, ClassRegistry* resolver,
                                     GenericArray<RefPtr<BaseContainer>>* created);

}  // namespace tsr
