#pragma once
// The declaration dump moved to tests/support, where the entity suites use it
// too; the configuration tests keep including it by this name.
#include "support/declaration_dump.h"  // IWYU pragma: export
