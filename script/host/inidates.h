// Dates and times in ini values: "yyyy-mm-dd", "hh:mm:ss" with ".zzz" when
// there are milliseconds, and both separated by a blank. They read back the
// same whatever the short date format is.
#pragma once

#include <QString>

namespace tamsel::host {

// A date-time (days since 30 December 1899) as ini text; a value outside
// years 1..9999 raises "Недопустимая дата".
QString IniDateText(double value);
QString IniTimeText(double value);
QString IniDateTimeText(double value);

// The ini texts back; false when the text has not that form.
bool ParseIniDate(const QString& text, double& out);
bool ParseIniTime(const QString& text, double& out);
// A date, or a date, a blank and a time.
bool ParseIniDateTime(const QString& text, double& out);

} // namespace tamsel::host
