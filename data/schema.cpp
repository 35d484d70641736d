/*
 * Builds the program tables from schema SQL embedded as strings for SQLite and PostgreSQL,
 * choosing the dialect from the Qt driver name. The schema text is split into statements and run
 * in one transaction, which is rolled back on the first failure. Ids are drawn by filling the
 * dialect's get-id statement with a generator name that has passed an identifier check and reading
 * the single value it returns.
 */
#include "data/schema.h"

#include "data/strutils.h"
#include "platform/sqldb/rowfetch.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

namespace tamsel::data {

namespace {

// The included file supplies the string literal, and the semicolon closes the declaration.
const char* const kSqliteSchema =
#include "data/sql/mx_tables_sqlite.sql.inc"
    ;

const char* const kPgSchema =
#include "data/sql/mx_tables_pgsql.sql.inc"
    ;

} // namespace

std::optional<SchemaDialect> SchemaDialectOf(const QSqlDatabase& db) {
    const QString driver = db.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return SchemaDialect::SQLite;
    if (driver == QLatin1String("QPSQL"))
        return SchemaDialect::PostgreSQL;
    return std::nullopt;
}

QString ProgramSchemaText(SchemaDialect dialect) {
    // Any dialect other than SQLite gets the PostgreSQL text.
    return QString::fromUtf8(dialect == SchemaDialect::SQLite ? kSqliteSchema : kPgSchema);
}

QStringList SplitSchemaStatements(const QString& text) {
    QStringList out;
    QString current;
    bool inTrigger = false;
    // A statement ends at a line ending in ";". A trigger instead runs until a line that is
    // exactly "end;" (ignoring case), so the semicolons in its body do not split it.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        // Trigger mode is decided by each statement's first line only.
        if (current.isEmpty())
            inTrigger = line.startsWith(QLatin1String("create trigger"), Qt::CaseInsensitive);
        // Raw lines keep their indentation; blank and "--" lines are dropped, even inside a
        // trigger.
        current += (current.isEmpty() ? QString() : QStringLiteral("\n")) + raw;
        const bool ends = inTrigger ? line.compare(QLatin1String("end;"), Qt::CaseInsensitive) == 0
                                    : line.endsWith(QLatin1Char(';'));
        if (ends) {
            QString statement = current.trimmed();
            // A trigger keeps its final semicolon.
            if (!inTrigger)
                statement.chop(1); // the closing ";"
            out << statement;
            current.clear();
        }
    }
    // Text after the last terminator becomes a final statement without one.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QStringList ProgramTableNames() {
    return {QStringLiteral("MX_SCR"),  QStringLiteral("MX_SQL"),   QStringLiteral("MX_INI"),
            QStringLiteral("MX_VAR"),  QStringLiteral("MX_MENU"),  QStringLiteral("MX_USGR"),
            QStringLiteral("MX_US"),   QStringLiteral("MX_USGRU"), QStringLiteral("MX_PERM"),
            QStringLiteral("MX_PERMS"), QStringLiteral("MX_LOG"),  QStringLiteral("MX_REP"),
            QStringLiteral("MX_REPP"), QStringLiteral("MX_REPPT"), QStringLiteral("MX_CUBE"),
            QStringLiteral("MX_STR")};
}

QStringList IdGeneratorNames() {
    return {QStringLiteral("MX_SCRID"), QStringLiteral("MX_REPID"), QStringLiteral("MX_MENUID"),
            QStringLiteral("MX_MNUID"), QStringLiteral("MX_VARID"), QStringLiteral("MX_INIID"),
            QStringLiteral("MX_USID"),  QStringLiteral("MX_LOGID"), QStringLiteral("MX_TREEID")};
}

bool CreateProgramTables(QSqlDatabase db, QString* error) {
    const std::optional<SchemaDialect> dialect = SchemaDialectOf(db);
    // Sets *error only when error is non-null, and yields false.
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!dialect)
        return fail(QStringLiteral("no program schema for the driver %1").arg(db.driverName()));
    if (!db.transaction())
        return fail(db.lastError().text());
    for (const QString& statement : SplitSchemaStatements(ProgramSchemaText(*dialect))) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            const QString text = q.lastError().text() + QStringLiteral("\n") + statement;
            // The query is finished before the rollback.
            q.finish();
            db.rollback();
            return fail(text);
        }
    }
    if (!db.commit())
        return fail(db.lastError().text());
    return true;
}

QString ProgramGetIdSQL(SchemaDialect dialect) {
    if (dialect == SchemaDialect::PostgreSQL)
        return QStringLiteral("select nextval('#GETID') as ID");
    // On SQLite, one upsert into MX_GEN advances VAL and returns it, with the name upper-cased;
    // PostgreSQL uses a sequence named after the generator.
    return QStringLiteral("insert into MX_GEN (NAME, VAL) values (upper('#GETID'), -1) "
                          "on conflict (NAME) do update set VAL = VAL + 1 returning VAL as ID");
}

// Empty for both dialects, because the get statement already advances the generator.
QString ProgramUpdateIdSQL(SchemaDialect) { return QString(); }

qint64 NextProgramId(QSqlDatabase db, const QString& generator) {
    const std::optional<SchemaDialect> dialect = SchemaDialectOf(db);
    if (!dialect)
        throw std::runtime_error("no id generators for the driver " + db.driverName().toStdString());
    // The name is pasted into the statement: only plain identifiers pass.
    if (!IsSqlIdentifier(generator))
        throw std::runtime_error("invalid id generator name: " + generator.toStdString());
    QString sql = ProgramGetIdSQL(*dialect);
    ReplaceMacroText(sql, QStringLiteral("GETID"), generator);
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error("id generator " + generator.toStdString() + ": " +
                                 q.lastError().text().toStdString());
    // A statement that returns no row throws rather than yielding an id.
    if (!sqldb::NextRow(q))
        throw std::runtime_error("id generator " + generator.toStdString() + " gave no id");
    bool ok = false;
    const qint64 id = q.value(0).toLongLong(&ok);
    // Ends the statement, so SQLite commits the advanced generator at once.
    q.finish();
    // The check comes after finish, so the statement is ended even when the value is not a number.
    if (!ok)
        throw std::runtime_error("id generator " + generator.toStdString() + " gave no number");
    return id;
}

} // namespace tamsel::data
