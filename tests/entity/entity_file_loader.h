#pragma once
// Reads entity files of tests/data/entity the way an entity file loader
// does: every object of an entity class becomes a source of an EntityData,
// its stored ID taken from a list the test gives (then counting on from
// `first_id`); other objects are made as usual.

#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "entity/sources/entity_data.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/class_registry.h"
#include "support/files/resource_names.h"
#include "support/files/test_paths.h"
#include "system/io/stream.h"
#include "system/strings/dyn_string.h"

namespace tsr::test {

inline std::string ReadEntityDataFile(const char* file) {
  std::ifstream in(test::TestDataDir() + "/entity/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in.good() || in.eof()) << file;
  return text.str();
}

class EntityFileLoader : public ContainerSerializeInputAdapter {
 public:
  EntityFileLoader(EntityData& data, std::set<BaseClass*> entity_classes,
                   std::deque<uint64_t> ids = {}, uint64_t first_id = 1000)
      : ContainerSerializeInputAdapter(data.allocator, nullptr, nullptr),
        data_(data),
        entity_classes_(std::move(entity_classes)),
        ids_(std::move(ids)),
        next_id_(first_id) {}

  RefPtr<BaseContainer> CreateObject(int32_t depth, const ResourceName& name,
                                     BaseClass* container_class, BaseContainer* parent,
                                     BaseContainer* ancestor) override {
    if (entity_classes_.count(container_class) == 0) {
      return ContainerSerializeInputAdapter::CreateObject(depth, name, container_class, parent,
                                                          ancestor);
    }
    uint64_t id = next_id_++;
    if (!ids_.empty()) {
      id = ids_.front();
      ids_.pop_front();
    }
    return RefPtr<BaseContainer>(data_.CreateSource(container_class, name, id, ancestor).Get());
  }

  // Reads the file; every top-level object goes to `created`.
  bool Load(const char* file, ClassRegistry* registry,
            GenericArray<RefPtr<BaseContainer>>* created = nullptr) {
    const std::string text = ReadEntityDataFile(file);
    CBufferInputStream in(text.data(), text.size());
    RefPtr<BaseContainer> first;
    LoadContainer(this, first, MakeName(0, file), &in, registry, created);
    return Succeeded();
  }
  uint64_t next_id() const { return next_id_; }

 private:
  EntityData& data_;
  std::set<BaseClass*> entity_classes_;
  std::deque<uint64_t> ids_;
  uint64_t next_id_;
};

}  // namespace tsr::test
