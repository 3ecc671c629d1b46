#pragma once
// Registrators that record their own order and a sequence id, for the tests of
// the registrator list. Each test group uses its own group key.

#include "reflection/classes/class_registrator.h"

namespace tsr::test {

inline constexpr const char* kProbeModule = "TestProbeModule";
inline constexpr const char* kCrossUnitModule = "TestCrossUnitModule";

class ProbeRegistrator final : public BaseClassRegistrator {
 public:
  ProbeRegistrator(const char* module, uint32_t order, int id)
      : BaseClassRegistrator(ClassHash(module), order), order_(order), id_(id) {}
  BaseClass* CreateClass() const override { return nullptr; }
  uint32_t GetOrder() const override { return order_; }
  int id() const { return id_; }

 private:
  uint32_t order_;
  int id_;
};

}  // namespace tsr::test
