/*
 * Builds table DDL from dataset field definitions, drops and lists tables, and reads a table's
 * indexes back as dataset index definitions. Table names pass CheckObjectName before they are
 * spliced into statement text, since an identifier cannot be bound as a parameter. Column names
 * are left bare only when they are plain identifiers. The index queries return one row per indexed
 * column, ordered by index and then by column position, and TableIndexes folds those rows into one
 * definition per index.
 */
#include "platform/sqldb/tablesql.h"

#include "platform/sqldb/pgrows.h"
#include "platform/sqldb/rowfetch.h"
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/sqlprovider.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

namespace tamsel::sqldb {

using namespace tamsel::dataset;

QString ColumnTypeFor(const Connection& c, int fieldType, int size) {
    const bool pg = c.isPostgres();
    switch (fieldType) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid:
        // A string type without a positive size gets 255: size 0 gives varchar(255), size 40 gives
        // varchar(40).
        return QStringLiteral("varchar(%1)").arg(size > 0 ? size : 255);
    case ftSmallint: return QStringLiteral("smallint");
    case ftInteger: case ftWord: case ftAutoInc: return QStringLiteral("integer");
    case ftLargeint: return QStringLiteral("bigint");
    case ftBoolean: return QStringLiteral("boolean");
    case ftFloat: return pg ? QStringLiteral("double precision") : QStringLiteral("double");
    case ftCurrency: return pg ? QStringLiteral("numeric(19,4)") : QStringLiteral("currency");
    case ftBCD: case ftFMTBcd: return QStringLiteral("numeric(18,4)");
    case ftDate: return QStringLiteral("date");
    case ftTime: return QStringLiteral("time");
    case ftDateTime: case ftTimeStamp: return pg ? QStringLiteral("timestamp") : QStringLiteral("datetime");
    case ftMemo: case ftFmtMemo: case ftOraClob: return QStringLiteral("text");
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob:
        return pg ? QStringLiteral("bytea") : QStringLiteral("blob");
    // Any field type not listed becomes text.
    default: return QStringLiteral("text");
    }
}

namespace {

QString ColumnName(const Connection& c, const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A name of ASCII letters, digits and underscores that does not start with a digit is written
    // as it is; any other, such as "Order Date", goes through the driver's identifier quoting.
    if (plain.match(name).hasMatch())
        return name;
    return c.database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

} // namespace

void CreateTable(Connection& c, const QString& table, const TFieldDefs& defs) {
    QString t = CheckObjectName(table);
    // A table with no fields is refused before any statement is sent.
    if (defs.count() == 0)
        throw SqlError(QStringLiteral("Table \"%1\" has no fields").arg(t));
    QStringList cols;
    for (const TFieldDef& d : defs.list())
        cols << ColumnName(c, d.name) + ' ' + ColumnTypeFor(c, d.dataType, d.size) +
                    (d.required ? QStringLiteral(" not null") : QString());
    QSqlQuery q(c.database());
    // With no values, ExecBound runs the text without preparing it.
    ExecBound(q, QStringLiteral("create table %1 (%2)").arg(t, cols.join(QStringLiteral(", "))), {});
}

void DropTable(Connection& c, const QString& table) {
    QSqlQuery q(c.database());
    ExecBound(q, QStringLiteral("drop table ") + CheckObjectName(table), {});
}

QStringList ListTables(const Connection& c) { return c.database().tables(QSql::Tables); }

std::vector<TIndexDef> TableIndexes(Connection& c, const QString& table) {
    std::vector<TIndexDef> out;
    QString t = CheckObjectName(table);
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (c.isSqlite()) {
        ExecBound(q, QStringLiteral("select il.name, ii.name from pragma_index_list(?) il "
                                    "join pragma_index_info(il.name) ii order by il.seq, ii.seqno"),
                  {t});
    } else if (c.isPostgres()) {
        // The catalog stores unquoted names folded to lower case and without their schema, so
        // "Sales.Orders" is looked up as "orders"; pg_table_is_visible keeps only the table the
        // search path would find, and array_position orders each index's columns as the index
        // lists them.
        ExecBound(q, QStringLiteral("select i.relname, a.attname from pg_index x "
                                    "join pg_class i on i.oid = x.indexrelid "
                                    "join pg_class r on r.oid = x.indrelid "
                                    "join pg_attribute a on a.attrelid = r.oid and a.attnum = any (x.indkey) "
                                    "where r.relname = ? and pg_table_is_visible(r.oid) "
                                    "order by i.relname, array_position(x.indkey::int2[], a.attnum)"),
                  {t.contains('.') ? t.section('.', 1).toLower() : t.toLower()});
    } else {
        // Other databases report no indexes: the list stays empty.
        return out;
    }
    const PgTextCheck texts(q.driver());
    while (NextRow(q)) {
        QString index = PgQueryValue(q, 0, texts).toString(), field = PgQueryValue(q, 1, texts).toString();
        // A row whose index name differs from the last one starts a new definition; rows (ix_a,
        // x), (ix_a, y), (ix_b, z) give ix_a with "x;y" and ix_b with "z".
        if (out.empty() || out.back().name != index) {
            TIndexDef d;
            d.name = index;
            d.fields = field;
            out.push_back(d);
        } else {
            out.back().fields += ';' + field;
        }
    }
    return out;
}

} // namespace tamsel::sqldb
