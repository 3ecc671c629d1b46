// Registrators of the cross-unit order test that live apart from the test:
// the high orders here, the low ones in class_registrator_test.cc.
#include "reflection/registrator_probes.h"

namespace tsr::test {
namespace {

ProbeRegistrator g_cross_unit_order_5(kCrossUnitModule, 5, 105);
ProbeRegistrator g_cross_unit_order_4(kCrossUnitModule, 4, 104);
ProbeRegistrator g_cross_unit_order_1(kCrossUnitModule, 1, 101);

}  // namespace
}  // namespace tsr::test
