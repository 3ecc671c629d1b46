/*
 * Defines the registrator object that declares the script class "Obsolete".
 */
#include "scriptapi/basic_types/obsolete_class.h"

namespace tsr::API {

ObsoleteClassRegistration ObsoleteClassRegistrator("Obsolete");

}  // namespace tsr::API
