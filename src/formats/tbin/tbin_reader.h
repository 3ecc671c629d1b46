#pragma once
// ReadContainerBinary: reads a TBIN file into containers, with the frames and
// creation rules of the text reader. LoadContainer calls it once it has read
// the 8-byte header and found the magic. Every count, length, size and index
// of the input is checked against the tables and the scope that holds it: a
// damaged or hostile file gives an ERROR and a failed load.

#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;
class CInputStream;
class ContainerSerializeInputAdapter;

// Reads the rest of `stream` (after the header). `out`, when given, receives
// the first object read, or null. Returns true; success is the adapter's.
bool ReadContainerBinary(ContainerSerializeInputAdapter* adapter, CInputStream* stream,
                         RefPtr<BaseContainer>* out, const ResourceName& file_name);

}  // namespace tsr
