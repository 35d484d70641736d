// Feeding in-memory datasets from Qt SQL and writing their changes back.
//
// SqlProvider runs a dataset's statement when it opens (every row is read,
// then the statement is released) or executes. The statement is the
// dataset's command text with its ":NAME" parameters bound by position (on
// PostgreSQL each value written for the type the server gives its place,
// or refused, boundtext.h; the text reaches the driver as it was written,
// boundrun.h), a
// table read whole, or a stored procedure called with its parameters (on
// PostgreSQL a function is read with SELECT and a procedure run with CALL,
// the values bound apart from the statement (pgbound.h), its OUT values
// written back to the parameters; SQLite has none).
//
// SqlWriter writes one change of a dataset with generated SQL on the
// table's key: the key fields the dataset names, else the table's primary
// key, else every field's old value. An update also matches the old values
// of the fields it changes (Null as "is null"), so that a change another
// session made to one of them since the row was read leaves no row to
// update. Each change runs atomically (its own transaction, or a savepoint
// inside an open one), and an update or delete that touches another number
// of rows than exactly one is undone and refused: a record changed by
// someone else is never overwritten blindly, and a key that matches several
// rows changes none of them. An insert writes the fields the row was given
// a value (Null too); the others take the column's default. The changes of
// one applyUpdates run as one batch: all of them or none. Custom texts may
// replace the generated ones (":NAME" is the new value of a field,
// ":OLD_NAME" its old value).
//
// Values are written as the server reads them back (on PostgreSQL, also
// through ODBC: date-times with their offset, times with their fraction,
// money as a numeric whatever the server's lc_monetary, and through ODBC
// reals with the digits that give them back), and old values are matched
// as they were read (on PostgreSQL a text of a type without equality by the
// text the server writes for it, a time or date kept as the server's text
// by that text).
//
// Field types come from the driver; on SQLite they are refined from the
// declared column types, and columns without one take the type of their
// first value; the rows of PostgreSQL are read from the server's texts,
// through its own driver (pgrows.h) and through ODBC (odbcpgrows.h).
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/sqldb/connection.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <array>
#include <functional>
#include <optional>

namespace tamsel::sqldb {

// The connection a dataset runs on; raises when it is gone.
using ConnectionResolver = std::function<Connection&()>;

enum class SourceKind { Query, Table, StoredProc };

class SqlProvider : public dataset::TDataSetProvider {
public:
    SqlProvider(ConnectionResolver resolver, SourceKind kind) : resolve_(std::move(resolver)), kind_(kind) {}
    SourceKind kind() const { return kind_; }
    void setKind(SourceKind k) { kind_ = k; }

    void openDataSet(dataset::TDataSet& ds) override;
    void executeDataSet(dataset::TDataSet& ds) override;

private:
    void open(Connection& c, dataset::TDataSet& ds, QSqlQuery& q);
    void execute(Connection& c, dataset::TDataSet& ds, QSqlQuery& q);
    // The script's SQL the dataset runs (a query's text; none for a table
    // or a procedure's name).
    QString scriptText(const dataset::TDataSet& ds) const;

    ConnectionResolver resolve_;
    SourceKind kind_;
};

// Reads a stored procedure's parameters from the server into params (names
// and directions, values of surviving names kept). SqlError on SQLite and
// for an unknown procedure.
void DescribeProcedure(Connection& c, const QString& name, dataset::TParams& params);

// Checks a table or procedure name: letters, digits, "_", "$" and "." only,
// not beginning with a digit; SqlError otherwise.
QString CheckObjectName(const QString& name);

// The single table of "select ... from TABLE ..." (no join, no comma); empty
// when the text names none or several.
QString TableOfSelect(const QString& sql);

class SqlWriter : public dataset::TDataSetWriter {
public:
    // tableName is asked at every change (the text may have changed).
    SqlWriter(ConnectionResolver resolver, std::function<QString()> tableName)
        : resolve_(std::move(resolver)), tableName_(std::move(tableName)) {}

    // Custom texts by update kind (modify, insert, delete); empty = generated.
    void setCustomText(dataset::TUpdateKind kind, const QString& text) { custom_[size_t(kind)] = text; }
    const QString& customText(dataset::TUpdateKind kind) const { return custom_[size_t(kind)]; }

    void applyUpdate(dataset::TDataSet& ds, dataset::TRowUpdate& update) override;
    void beginBatch() override;
    void commitBatch() override;
    void rollbackBatch() noexcept override;

private:
    void write(Connection& c, const dataset::TDataSet& ds, dataset::TRowUpdate& u, QSqlQuery& q);
    void applyCustom(const QString& text, const dataset::TRowUpdate& u, QSqlQuery& q);

    ConnectionResolver resolve_;
    std::function<QString()> tableName_;
    std::array<QString, 3> custom_;
    std::optional<Connection::AtomicScope> batch_;
};

// Prepares (when there are values) and runs a statement; SqlError on failure,
// and before anything is sent when the session would read the text or a
// value otherwise than it was written (CheckStatementText and
// CheckTextBinding, pgsession.h). Qt's PostgreSQL driver rewrites the "?"
// of the text itself: it is given only the program's own texts, a script's
// go their way (boundrun.h).
void ExecBound(QSqlQuery& q, const QString& text, const QVariantList& values);

} // namespace tamsel::sqldb
