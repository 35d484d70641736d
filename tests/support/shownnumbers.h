// Numbers as the system shows them, for tests that compare a displayed
// number: the expected text is written with a point, and ShownNumber puts
// the system's decimal separator in its place (the default QLocale's, which
// under LANG=ru_RU.UTF-8 is a comma). Texts with group separators are not
// for this helper.
#pragma once

#include <QLocale>
#include <QString>

namespace tamsel::test {

inline QString ShownNumber(QString pointText) {
    const QString separator = QLocale().decimalPoint();
    return pointText.replace(QLatin1Char('.'), separator.isEmpty() ? QStringLiteral(".") : separator);
}

} // namespace tamsel::test
