/*
 * Reads the shared fixtures from the source tree and adapts the script by plain text replacement
 * of the section, user and password it stores.
 */
#include "support/orderscript.h"

#include "support/testfiles.h"

#include <QFile>

namespace tamsel::test {

namespace {

QString readFixture(const QString& name) {
    QFile f(sourceDir() + QStringLiteral("/tests/hostscripts/acc/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

QString OrderScript(const QString& section, const QString& user, const QString& password) {
    QString text = readFixture(QStringLiteral("acc.pas"));
    // The quotes are part of the match, so only the quoted literal is replaced, and the new name
    // is quoted again.
    text.replace(QStringLiteral("'SQLITE_ACC'"), QLatin1Char('\'') + section + QLatin1Char('\''));
    text.replace(QStringLiteral("Connect(c, 'acc', 'x')"),
                 QStringLiteral("Connect(c, '%1', '%2')").arg(user, password));
    return text;
}

QStringList OrderScriptLines() {
    QString text = readFixture(QStringLiteral("acc.out"));
    // Without the final newline, split gives the lines a and b for text "a", newline, "b",
    // newline, not a trailing empty one; a missing fixture gives a single empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace tamsel::test
