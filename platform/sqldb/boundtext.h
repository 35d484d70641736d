// A script's text with parameters, made ready for its driver.
//
// The text comes with a "?" wherever ScanSQLParams found a parameter, read
// as its database reads it (sqllexer.h): never inside a literal, a quoted
// name or a comment. Nothing else of the text is touched on its way: the
// text reaches the driver that way, and no layer below reads it for
// parameters again (boundrun.h).
//
// On PostgreSQL (Qt's driver, or ODBC) the text is cut into its statements
// as the server's scanner ends them, and each value is written for its
// place:
// - where the server types the place (pgparamtypes.h), as the text that
//   type reads as the same value, or refused (pgparamvalues.h); money as a
//   numeric converted to money;
// - where it types it only by its fallback, an unknown that becomes text
//   (a select list, a VALUES list of its own, "coalesce($1, $2)"), a number
//   or a Boolean keeps its own kind, as a literal of it in the text would
//   ("5" an integer, "1.5" a numeric, "true" a Boolean): its placeholder is
//   cast to that type, where the statement takes it so (the server is
//   asked once, as for the types). A place that takes texts only
//   ("where name = $1") gets the number's text;
// - in a statement the server cannot prepare ahead (one with a place whose
//   type nothing tells, and every statement after one of the same text that
//   may change the types, pgparamtypes.h: it may use a table the earlier
//   one makes, or find another under the same name), every value keeps its
//   own kind: numbers and Booleans cast so, the others (texts, dates and
//   times, bytes) as their texts, which the server reads as their places
//   need when the statement runs.
#pragma once

#include "platform/sqldb/pgparamvalues.h"

#include <QString>
#include <QVariantList>
#include <vector>

class QSqlDriver;

namespace tamsel::sqldb {

// One statement of a text, its placeholders "$1", "$2", ...
struct TBoundStatement {
    QString text;
    QVariantList values;
};

struct TBoundText {
    QString text;        // the whole text, "?" for each value
    QVariantList values; // in order
    // On PostgreSQL: the statements of the text that hold more than
    // comments, in order (with or without values).
    std::vector<TBoundStatement> statements;
};

// The text (a "?" at each of offsets, one per param) bound for the driver.
// For a driver without a PostgreSQL session: the text and the values as
// they are. SqlError when a value cannot be stored as given, or the text
// cannot be sent (CheckStatementText).
TBoundText BindText(const QSqlDriver* driver, const QString& text, const std::vector<qsizetype>& offsets,
                    const std::vector<TPgParam>& params);

} // namespace tamsel::sqldb
