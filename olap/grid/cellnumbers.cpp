/*
 * Formats a cell value with RepFormatFloat, using the default locale's decimal separator and its
 * group separator, or a space when the locale has no group separator.
 */
#include "olap/grid/cellnumbers.h"

#include "base/numbertext.h"
#include "platform/report/repformat.h"

#include <QLocale>

namespace tamsel::olap {

QString CellValueText(const QString& formatString, double value) {
    const QLocale numbers;
    const QString group = numbers.groupSeparator();
    return report::RepFormatFloat(formatString, value, base::DecimalSeparator(numbers).at(0),
                                  group.isEmpty() ? QChar(u' ') : group.at(0));
}

} // namespace tamsel::olap
