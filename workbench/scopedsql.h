// The workbench's name for the data layer's scoped SQL object.
#pragma once

#include "data/scopedsql.h"

namespace tamsel::workbench {

using data::TScopedSQL;

} // namespace tamsel::workbench
