#pragma once
// Container files of the user interface (layouts, string tables, image sets), read whole through
// the engine's file system and parsed with the container text format.
//
//   GenericArray<RefPtr<BaseContainer>> created;
//   RefPtr<BaseContainer> root = ReadContainerFile(name, &classes, &created, "image set ");

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;
class ClassRegistry;

// The first container of the file; the objects made at the top level go to `created`. Null on
// any failure, logged as "Cannot open <kind>\"path\"" or "Cannot read <kind>\"path\"" (`kind`
// is empty or ends with a space).
RefPtr<BaseContainer> ReadContainerFile(const ResourceName& name, ClassRegistry* resolver,
                                        GenericArray<RefPtr<BaseContainer>>* created,
                                        const char* kind);

}  // namespace tsr
