// Reading a template from a database field.
#pragma once

#include "platform/report/reptemplate.h"

#include <QString>

namespace tamsel::reports {

// Loads the template held in the blob field of the SQL object's current
// record. An empty field is an error ("The report template is empty"),
// unless allowEmpty, which leaves an empty report (a new template in the
// designer). A field that holds no template of ours is refused.
void LoadReportFromSQLField(int slot, const QString& fieldName, report::TRepReport& report, bool allowEmpty = false);

} // namespace tamsel::reports
