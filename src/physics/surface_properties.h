#pragma once
// SurfaceProperties: the physical surface a trace hit, named after its
// physics material.

#include <string>
#include <utility>

#include "system/core/base_item.h"

namespace tsr {

class SurfaceProperties : public SharedItem {
  TSR_TYPED_ITEM(SurfaceProperties, SharedItem);

 public:
  explicit SurfaceProperties(std::string name) : name_(std::move(name)) {}

  const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};

}  // namespace tsr
