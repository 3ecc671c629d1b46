#pragma once
// ReadContainerText: reads one file of the container text format into
// containers. LoadContainer calls it for every input that does not start
// with the TBIN magic; problems are reported through the adapter, which the
// read leaves unsuccessful, and reading goes on where it can.

#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;
class CInputStream;
class ContainerSerializeInputAdapter;

// Reads the rest of `stream`. `out`, when given, receives the first object
// read, or null. Returns the adapter's success byte.
bool ReadContainerText(ContainerSerializeInputAdapter* adapter, CInputStream* stream,
                       RefPtr<BaseContainer>* out, const ResourceName& file_name);

}  // namespace tsr
