// How a statement with parameters reaches each driver, its text as it was
// written: no layer below the program reads it for placeholders again.
//
// Qt's SQL layer would. QSqlQuery::prepare takes every ":name" outside
// '...' and "..." for a placeholder of its own (the ":30" of $$at 12:30$$
// or of a comment among them; an E'it\'s ...' ends early for it), and Qt's
// PostgreSQL driver then writes each "?" outside those quotes as "$n" (a
// "?" in a dollar-quoted body or a comment among them) and prepares with
// the SQL command PREPARE, which takes one statement only. So:
// - on Qt's PostgreSQL driver the session runs each statement of a
//   script's text itself, its values apart from it (ExecPgBound, pgbound.h);
//   a text of several statements runs in one transaction where none is
//   under way and the text controls none itself (so the server runs a
//   text of several statements sent whole: all of it or nothing);
// - every other driver (ODBC, SQLite) prepares the text itself
//   (PrepareAsWritten): the ODBC driver of PostgreSQL finds its "?" by the
//   server's lexical rules (but for an escape literal written with a small
//   e: TextForDriver), and runs a text of several statements whole; SQLite
//   finds them by its own.
// The program's own statements (those it writes, whose literals hold no
// such characters) may still go through Qt's PostgreSQL driver as before.
#pragma once

#include "platform/sqldb/boundtext.h"

#include <QSqlQuery>
#include <functional>

class QSqlDriver;

namespace tamsel::sqldb {

class PgResultPart;

// The text as the driver is to be given it. The ODBC driver of PostgreSQL,
// which reads every text for "?" placeholders by the server's rules, knows
// an escape literal by a capital E only: in e'\'?' it would take the quote
// after the backslash for the literal's end and the "?" for a placeholder,
// and refuse the statement. The server reads e'...' and E'...' alike, so
// there the small e is written capital; nothing else of the text changes,
// and every other driver gets it as it is.
QString TextForDriver(const QSqlDriver* driver, const QString& text);

// Qt's PostgreSQL driver (not ODBC, whatever server that reaches).
bool IsQtPostgres(const QSqlDriver* driver);

// Makes q a query of a statement the driver prepared from text as it is
// (Qt's reading of the text for ":name" placeholders left out), positioned
// as q was (forward only or not); its values are then bound by position
// (QSqlQuery::addBindValue) and it runs with QSqlQuery::exec(). False, with
// the driver's error in q.lastError(), when the driver refuses the text.
bool PrepareAsWritten(QSqlQuery& q, const QString& text);

// Runs the statements of a bound text (boundtext.h) on the session of Qt's
// PostgreSQL driver, one after another; rows, when given, gets the result
// of the first statement as it arrives (ExecPgBound), and what it raises is
// raised once every statement has run. SqlError when a statement fails
// (in a transaction of the text's own, nothing of the text is stored).
void RunPgStatements(const QSqlDriver* driver, const TBoundText& bound,
                     const std::function<void(const PgResultPart&)>& rows = {});

} // namespace tamsel::sqldb
