/*
 * Quotes a text as an SQL literal and handles backslashes according to the server type the driver
 * reports.
 */
#include "platform/sqldb/textliteral.h"

#include "platform/sqldb/sqlerror.h"

#include <QSqlDriver>

namespace tamsel::sqldb {

QString QuotedTextLiteral(const QSqlDriver* driver, const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString plain = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    // Without a driver or a backslash, doubling the quotes is enough: O'Brien gives 'O''Brien'.
    if (!driver || !text.contains(QLatin1Char('\\')))
        return plain;
    switch (driver->dbmsType()) {
    case QSqlDriver::PostgreSQL:
        // For example, a\b becomes E'a\\b'.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return QStringLiteral("E'") + quoted + QLatin1Char('\'');
    case QSqlDriver::MySqlServer:
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    case QSqlDriver::UnknownDbms:
        // ODBC learns which server it reaches when it logs on.
        if (!driver->isOpen())
            throw SqlError(QStringLiteral("Текст с обратной косой чертой нельзя подставить в запрос до подключения: "
                                          "пока соединение не открыто, неизвестно, как сервер читает обратную "
                                          "косую черту."));
        return plain;
    default:
        return plain;
    }
}

} // namespace tamsel::sqldb
