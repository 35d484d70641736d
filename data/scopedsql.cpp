/*
 * Builds the error text for a SQL object that could not be created. It picks one of three causes:
 * no live connection, a refused name or full slots for a named object, or full slots for a
 * nameless one.
 */
#include "data/scopedsql.h"

#include "data/connection.h"

namespace tamsel::data {

QString CreateSQLFailureText(int connection, const QString& name) {
    if (!IsDatabaseConnected(connection))
        return QStringLiteral("Нет соединения с базой данных (соединение %1): объект SQL не создан.").arg(connection);
    if (!name.isEmpty())
        return QStringLiteral("Не удалось создать объект SQL %1: имя занято или недопустимо, или заняты все места "
                              "для объектов SQL.")
            .arg(name);
    return QStringLiteral("Не удалось создать объект SQL на соединении %1: заняты все места для объектов SQL.")
        .arg(connection);
}

} // namespace tamsel::data
