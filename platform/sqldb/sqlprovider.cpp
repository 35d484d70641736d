#include "platform/sqldb/sqlprovider.h"

#include "platform/dataset/datetimevalues.h"
#include "platform/dataset/param.h"
#include "platform/dataset/rowloader.h"
#include "platform/sqldb/boundrun.h"
#include "platform/sqldb/boundtext.h"
#include "platform/sqldb/odbcpgrows.h"
#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgparamvalues.h"
#include "platform/sqldb/pgreadcheck.h"
#include "platform/sqldb/pgrows.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/pgtextcheck.h"
#include "platform/sqldb/rowfetch.h"
#include "platform/sqldb/sqldialect.h"
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/sqliteapi.h"
#include "platform/sqldb/sqlitecells.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlResult>
#include <climits>
#include <sqlite3.h>

namespace tamsel::sqldb {

using namespace tamsel::dataset;

void ExecBound(QSqlQuery& q, const QString& text, const QVariantList& values) {
    bool ok;
    CheckStatementText(q.driver(), text);
    CheckTextBinding(q.driver(), values);
    const TClientCopyWatch copyWatch(q.driver());
    if (values.isEmpty()) {
        ok = q.exec(TextForDriver(q.driver(), text));
    } else {
        // Qt's PostgreSQL driver rewrites the text's "?" itself whatever
        // way it is prepared: it is given only the program's own texts
        // (boundrun.h).
        ok = IsQtPostgres(q.driver()) ? q.prepare(text) : PrepareAsWritten(q, text);
        if (ok) {
            // Qt's SQLite driver would write date-times in its own "T" form;
            // Qt's PostgreSQL driver would send a local clock's reading
            // carried in UTC (one the zone skips, datetimevalues.h) as that
            // point in time in UTC; Qt's ODBC driver sends a date-time as
            // its reading alone, which stands for the later of two instants
            // the clock shows it at: the earlier goes as the text of that
            // instant.
            const bool sqlite = q.driver() && q.driver()->dbmsType() == QSqlDriver::SQLite;
            const bool postgres = q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
            const bool odbc = IsOdbcToPostgres(q.driver());
            for (const QVariant& v : values) {
                const bool dateTime = v.typeId() == QMetaType::QDateTime;
                if (sqlite)
                    q.addBindValue(SqliteBindable(v));
                else if (dateTime && ((postgres && v.toDateTime().timeSpec() == Qt::UTC) ||
                                      (odbc && IsEarlierInstant(v.toDateTime()))))
                    q.addBindValue(PgDateTimeText(v.toDateTime()));
                else
                    q.addBindValue(v);
            }
            ok = q.exec();
        }
    }
    copyWatch.check();
    if (!ok)
        throw DriverError(q.lastError(),
                          q.driver() && !q.driver()->isOpen()
                              ? QStringLiteral("Соединение с базой данных не открыто (возможно, оно потеряно)")
                              : QStringLiteral("Statement failed"),
                          q.driver());
}

QString CheckObjectName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    QString n = name.trimmed();
    if (!re.match(n).hasMatch())
        throw SqlError(QStringLiteral("Недопустимое имя таблицы или процедуры: \"%1\"").arg(n));
    return n;
}

QString TableOfSelect(const QString& sql) {
    static const QRegularExpression from(
        QStringLiteral("^\\s*select\\b.*?\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*(?:\\.[A-Za-z_][A-Za-z0-9_$]*)?)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tailEnd(QStringLiteral("\\b(where|order|group|having|limit|union)\\b|;"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression join(QStringLiteral("\\bjoin\\b|,"), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = from.match(sql);
    if (!m.hasMatch())
        return {};
    QString rest = m.captured(2);
    QRegularExpressionMatch e = tailEnd.match(rest);
    if (e.hasMatch())
        rest = rest.left(e.capturedStart());
    if (join.match(rest).hasMatch())
        return {};
    return m.captured(1);
}

namespace {

// ---- field types --------------------------------------------------------

struct ColumnType {
    TFieldDataType type = ftUnknown;
    int size = 0;
    unsigned serverType = 0; // TFieldDef::serverType
};

int sizeInParens(const QString& decl) {
    int open = decl.indexOf('(');
    if (open < 0)
        return 0;
    return decl.mid(open + 1).section(QRegularExpression(QStringLiteral("[,)]")), 0, 0).trimmed().toInt();
}

ColumnType fromSqliteDecl(const QString& declared) {
    QString d = declared.toUpper();
    ColumnType c;
    if (d.isEmpty())
        return c;
    if (d.contains(QLatin1String("BOOL")))
        c.type = ftBoolean;
    else if (d.contains(QLatin1String("BIGINT")) || d.contains(QLatin1String("INT8")))
        c.type = ftLargeint;
    else if (d.contains(QLatin1String("SMALLINT")))
        c.type = ftSmallint;
    else if (d.contains(QLatin1String("INT")))
        c.type = ftInteger;
    else if (d.contains(QLatin1String("DATETIME")) || d.contains(QLatin1String("TIMESTAMP")))
        c.type = ftDateTime;
    else if (d.contains(QLatin1String("DATE")))
        c.type = ftDate;
    else if (d.contains(QLatin1String("TIME")))
        c.type = ftTime;
    else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("VARCHAR")))
        c.type = ftString, c.size = sizeInParens(d);
    else if (d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("MEMO")))
        c.type = ftMemo;
    else if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BINARY")) || d.contains(QLatin1String("BYTEA")))
        c.type = ftBlob;
    else if (d.contains(QLatin1String("MONEY")) || d.contains(QLatin1String("CURRENCY")))
        c.type = ftCurrency;
    else if (d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")))
        c.type = ftBCD;
    else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        c.type = ftFloat;
    else
        c.type = ftString;
    return c;
}

ColumnType fromPgOid(int oid, int length) {
    switch (oid) {
    case 16: return {ftBoolean, 0};
    case 17: return {ftBlob, 0};
    case 20: return {ftLargeint, 0};
    case 21: return {ftSmallint, 0};
    case 23: case 24: case 26: case 28: case 29: return {ftInteger, 0}; // regproc, xid, cid: as Qt's driver
    case 25: return {ftMemo, 0};
    case 700: case 701: return {ftFloat, 0};
    case 790: return {ftCurrency, 0};
    case 1042: return {ftFixedChar, length > 0 ? length : 0};
    case 1043: return {ftString, length > 0 ? length : 0};
    case 1082: return {ftDate, 0};
    case 1083: case 1266: return {ftTime, 0};
    case 1114: case 1184: return {ftDateTime, 0};
    case 1700: return {ftBCD, 0};
    case 2950: return {ftGuid, 0};
    default: return {ftUnknown, 0};
    }
}

ColumnType fromMetaType(const QSqlField& f) {
    switch (f.metaType().id()) {
    case QMetaType::Bool: return {ftBoolean, 0};
    case QMetaType::Short: case QMetaType::UShort: return {ftSmallint, 0};
    case QMetaType::Int: case QMetaType::UInt: return {ftInteger, 0};
    case QMetaType::LongLong: case QMetaType::ULongLong: return {ftLargeint, 0};
    case QMetaType::Double: case QMetaType::Float: return {ftFloat, 0};
    case QMetaType::QDate: return {ftDate, 0};
    case QMetaType::QTime: return {ftTime, 0};
    case QMetaType::QDateTime: return {ftDateTime, 0};
    case QMetaType::QByteArray: return {ftBlob, 0};
    case QMetaType::QString: return {ftString, f.length() > 0 ? f.length() : 0};
    default: return {ftUnknown, 0};
    }
}

// The type a column without a declared type takes from its first value.
TFieldDataType typeOfValue(const QVariant& v) {
    if (IsNullValue(v))
        return ftString;
    switch (v.typeId()) {
    case QMetaType::LongLong: case QMetaType::Int: return ftLargeint;
    case QMetaType::Double: return ftFloat;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftString;
    }
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& q) {
    const QSqlResult* r = q.result();
    if (!r)
        return nullptr;
    QVariant h = r->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.constData());
}

// An ISO text of a date or time field, read through Qt's SQLite driver, as
// the date or time it writes.
void refineIsoValue(QVariant& v, TFieldDataType type) {
    if (v.typeId() != QMetaType::QString)
        return;
    const QString s = v.toString();
    QDate d;
    QTime t;
    if (!ParseSqliteIsoValue(s.constData(), s.size(), type, &d, &t))
        return;
    if (type == ftDate)
        v = d;
    else if (type == ftTime)
        v = t;
    else
        v = LocalClock(d, t);
}

void declareFields(TDataSet& ds, const QStringList& names, const std::vector<ColumnType>& cols);

// Declares the fields of a result and loads every row.
void loadRows(QSqlQuery& q, TDataSet& ds, const Connection& c) {
    const PgTextCheck texts(q.driver());
    QSqlRecord rec = q.record();
    const int n = rec.count();
    std::vector<ColumnType> cols(static_cast<size_t>(n));
    sqlite3_stmt* st = c.isSqlite() ? sqliteStatement(q) : nullptr;
    OdbcPgRows odbc(q);
    for (int i = 0; i < n; ++i) {
        QSqlField f = rec.field(i);
        if (c.isSqlite()) {
            const char* decl = st ? sqlite3_column_decltype(st, i) : nullptr;
            cols[size_t(i)] = fromSqliteDecl(decl ? QString::fromUtf8(decl) : QString());
        } else if (c.isPostgres()) {
            cols[size_t(i)] = fromPgOid(f.typeID(), f.length());
            cols[size_t(i)].serverType = unsigned(f.typeID());
        } else if (odbc.available()) {
            cols[size_t(i)] = {odbc.fieldType(i), odbc.fieldSize(i), odbc.serverType(i)};
        }
        if (cols[size_t(i)].type == ftUnknown && !c.isSqlite()) {
            const unsigned serverType = cols[size_t(i)].serverType;
            cols[size_t(i)] = fromMetaType(f);
            cols[size_t(i)].serverType = serverType;
        }
    }
    bool hasRow = NextRow(q);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        ColumnType& ct = cols[size_t(i)];
        if (ct.type == ftUnknown)
            ct.type = hasRow ? typeOfValue(q.value(i)) : ftString;
        names << rec.fieldName(i);
        texts.checkDecoded(names.back());
    }
    declareFields(ds, names, cols);
    ds.beginLoad();
    if (!hasRow)
        return;
    std::vector<bool> temporal(size_t(n), false);
    if (c.isSqlite())
        for (int i = 0; i < n; ++i)
            temporal[size_t(i)] = cols[size_t(i)].type == ftDate || cols[size_t(i)].type == ftTime ||
                                  cols[size_t(i)].type == ftDateTime;
    TRowLoader load(ds);
    // A PostgreSQL session's rows are read from the server's texts.
    const auto loadAll = [&](auto& rows) {
        do {
            load.addRow();
            rows.loadRow(q, load);
        } while (NextRow(q));
    };
    if (odbc.available()) {
        loadAll(odbc);
        return;
    }
    if (c.isPostgres()) {
        const PgRows pg(q);
        if (pg.available()) {
            loadAll(pg);
            return;
        }
    }
    do {
        load.addRow();
        for (int i = 0; i < n; ++i) {
            QVariant v = PgQueryValue(q, i, texts);
            if (temporal[size_t(i)])
                refineIsoValue(v, cols[size_t(i)].type);
            load.setValue(i, v);
        }
    } while (NextRow(q));
}

// Unique field definitions for the column names of a result.
void declareFields(TDataSet& ds, const QStringList& names, const std::vector<ColumnType>& cols) {
    TFieldDefs& defs = ds.fieldDefs();
    defs.clear();
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i].isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1) : names[i];
        QString unique = name;
        for (int k = 1; defs.indexOf(unique) >= 0; ++k)
            unique = QStringLiteral("%1_%2").arg(name).arg(k);
        defs.add(unique, cols[size_t(i)].type, cols[size_t(i)].size).serverType = cols[size_t(i)].serverType;
    }
}

TFieldDataType typeOfSqliteValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return ftLargeint;
    case SQLITE_FLOAT: return ftFloat;
    case SQLITE_BLOB: return ftBlob;
    default: return ftString;
    }
}

// Reads a whole SQLite result through the SQLite API: the statement is
// prepared, bound by position, stepped to its end and finalized. A text
// that returns no columns is not run at all.
void loadSqliteDirect(Connection& c, const QString& text, const QVariantList& values, TDataSet& ds) {
    sqlite3* h = SqliteHandle(c.database());
    if (!h)
        throw SqlError(QStringLiteral("The connection is not an open SQLite database"));
    QByteArray sql = text.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw SqliteError(h);
    if (!st)
        throw SqlError(QStringLiteral("SQL text is empty"));
    struct Finalize {
        sqlite3_stmt* st;
        ~Finalize() { sqlite3_finalize(st); }
    } finalize{st};
    if (sqlite3_bind_parameter_count(st) != values.size())
        throw SqlError(QStringLiteral("The statement has %1 parameters, %2 values given")
                           .arg(sqlite3_bind_parameter_count(st)).arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        BindSqliteValue(st, i + 1, values[i]);
    const int n = sqlite3_column_count(st);
    if (n == 0)
        throw SqlError(QStringLiteral("The statement returned no result set"));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw SqliteError(h);
    std::vector<ColumnType> cols(static_cast<size_t>(n));
    QStringList names;
    for (int i = 0; i < n; ++i) {
        names << QString::fromUtf8(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        cols[size_t(i)] = fromSqliteDecl(decl ? QString::fromUtf8(decl) : QString());
        if (cols[size_t(i)].type == ftUnknown)
            cols[size_t(i)].type = rc == SQLITE_ROW ? typeOfSqliteValue(st, i) : ftString;
    }
    declareFields(ds, names, cols);
    ds.beginLoad();
    TRowLoader load(ds);
    while (rc == SQLITE_ROW) {
        load.addRow();
        for (int i = 0; i < n; ++i)
            LoadSqliteCell(load, st, i, cols[size_t(i)].type);
        rc = sqlite3_step(st);
    }
    if (rc != SQLITE_DONE)
        throw SqliteError(h);
}

QVariant paramValue(const TParam& p) {
    if (p.isNull()) {
        QMetaType mt = FieldStorageType(p.dataType());
        return mt.isValid() ? QVariant(mt) : QVariant();
    }
    return p.value();
}

// The text with parameters bound for the connection (boundtext.h): on
// PostgreSQL each value written for the place the server gives it.
TBoundText boundText(const Connection& c, const TDataSet& ds, const TSQLParamScan& scan) {
    std::vector<TPgParam> params;
    params.reserve(scan.placeholderParams.size());
    for (int idx : scan.placeholderParams) {
        const QString& name = scan.names.at(idx);
        const TParam* p = ds.params().findParam(name);
        if (!p)
            throw SqlError(QStringLiteral("Параметр '%1' не найден").arg(name));
        params.push_back({paramValue(*p), p->dataType(), name});
    }
    return BindText(c.database().driver(), scan.positionalText, scan.placeholderOffsets, params);
}

// Runs a bound text that gives no rows the driver's way (boundrun.h).
void execBoundText(QSqlQuery& q, const TBoundText& st) {
    if (IsQtPostgres(q.driver()))
        RunPgStatements(q.driver(), st);
    else
        ExecBound(q, st.text, st.values);
}

// ---- stored procedures --------------------------------------------------

struct ProcParam {
    QString name;
    QString mode; // IN, OUT, INOUT
    QString type;
    unsigned typeOid = 0; // a domain's base type; 0: not known
};

struct ProcInfo {
    bool isProcedure = false;
    std::vector<ProcParam> params;
};

TFieldDataType pgTypeName(const QString& t) {
    QString s = t.toLower();
    if (s == QLatin1String("integer")) return ftInteger;
    if (s == QLatin1String("smallint")) return ftSmallint;
    if (s == QLatin1String("bigint")) return ftLargeint;
    if (s == QLatin1String("boolean")) return ftBoolean;
    if (s == QLatin1String("real") || s == QLatin1String("double precision")) return ftFloat;
    if (s == QLatin1String("numeric")) return ftBCD;
    if (s == QLatin1String("money")) return ftCurrency;
    if (s == QLatin1String("date")) return ftDate;
    if (s.startsWith(QLatin1String("time without")) || s.startsWith(QLatin1String("time with"))) return ftTime;
    if (s.startsWith(QLatin1String("timestamp"))) return ftDateTime;
    if (s == QLatin1String("bytea")) return ftBlob;
    if (s == QLatin1String("text")) return ftMemo;
    return ftString;
}

// Runs what reads the result of a statement that has run on the server: a
// failure there is that of a statement whose changes stand where no
// transaction undoes them (Connection::statement says so). Rows that stopped
// coming part way are the statement's own failure (rowfetch.h).
template <class Read> void readResultOfRun(Read&& read) {
    try {
        read();
    } catch (const RowFetchError&) {
        throw;
    } catch (SqlError& e) {
        e.markResultUnread();
        throw;
    }
}

ProcInfo describe(Connection& c, const QString& rawName) {
    if (c.isSqlite())
        throw SqlError(QStringLiteral("Хранимые процедуры недоступны в SQLite"));
    if (!c.isPostgres())
        throw SqlError(QStringLiteral("Хранимые процедуры недоступны в этой базе данных"));
    QString name = CheckObjectName(rawName);
    QString schema;
    if (name.contains('.')) {
        schema = name.section('.', 0, 0).toLower();
        name = name.section('.', 1);
    }
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    QString sql = QStringLiteral(
        "select r.specific_name, r.routine_type, p.parameter_name, p.parameter_mode, p.data_type, "
        "coalesce(nullif(t.typbasetype, 0), t.oid) "
        "from information_schema.routines r left join information_schema.parameters p "
        "on p.specific_schema = r.specific_schema and p.specific_name = r.specific_name "
        "left join pg_catalog.pg_namespace tn on tn.nspname = p.udt_schema "
        "left join pg_catalog.pg_type t on t.typnamespace = tn.oid and t.typname = p.udt_name "
        "where r.routine_name = ? and r.routine_schema %1 "
        "order by r.specific_name, p.ordinal_position");
    if (schema.isEmpty())
        ExecBound(q, sql.arg(QStringLiteral("= any (current_schemas(false))")), {name.toLower()});
    else
        ExecBound(q, sql.arg(QStringLiteral("= ?")), {name.toLower(), schema});
    ProcInfo info;
    QString specific;
    bool found = false;
    const PgTextCheck texts(q.driver());
    const auto value = [&](int i) { return PgQueryValue(q, i, texts); };
    try {
        while (NextRow(q)) {
            if (found && value(0).toString() != specific)
                break; // overloads: the first one serves
            found = true;
            specific = value(0).toString();
            info.isProcedure = value(1).toString().compare(QLatin1String("PROCEDURE"), Qt::CaseInsensitive) == 0;
            if (!value(2).isNull() || !value(3).isNull())
                info.params.push_back({value(2).toString(), value(3).toString().toUpper(), value(4).toString(),
                                       value(5).toUInt()});
        }
    } catch (const SqlError& e) {
        // Only the catalogue has been read: the procedure has not run.
        throw SqlError(QStringLiteral("Процедура \"%1\" не вызвана: ее описание в каталоге сервера прочесть нельзя. ")
                               .arg(rawName.trimmed()) +
                           e.message(),
                       e.nativeCode());
    }
    if (!found)
        throw SqlError(QStringLiteral("Stored procedure \"%1\" not found").arg(rawName.trimmed()));
    return info;
}

// Calls the procedure or function of the dataset's text, its values bound
// apart from the statement: a function is read with SELECT, a procedure run
// with CALL, its out parameters given as Null (the server answers with
// their values). onPart gets the result as it arrives (pgbound.h).
void callProcedure(Connection& c, TDataSet& ds, const std::function<void(const PgResultPart&)>& onPart) {
    ProcInfo info = describe(c, ds.commandText());
    std::vector<TPgParam> args;
    std::vector<unsigned> types;
    for (const ProcParam& pp : info.params) {
        bool out = pp.mode == QLatin1String("OUT");
        if (out && !info.isProcedure)
            continue;
        const TParam* p = ds.params().findParam(pp.name);
        args.push_back({out || !p ? QVariant() : paramValue(*p), p ? p->dataType() : ftUnknown, pp.name});
        types.push_back(pp.typeOid);
    }
    const TPgCall call = PgCallArguments(c.database().driver(), args, types);
    const QString name = CheckObjectName(ds.commandText());
    const QString text = info.isProcedure ? QStringLiteral("call %1(%2)") : QStringLiteral("select * from %1(%2)");
    ExecPgBound(c.database().driver(), text.arg(name, call.placeholders.join(QLatin1Char(','))), call.values, onPart);
}

// Reads the result of a procedure or function into the dataset: the fields
// declared from its columns, then its rows loaded as they arrive, typed as
// the rows of a query are.
class TBoundRowsLoader {
public:
    explicit TBoundRowsLoader(TDataSet& ds) : ds_(ds) {}

    void operator()(const PgResultPart& part) {
        readResultOfRun([&] { load(part); });
    }

private:
    void load(const PgResultPart& part) {
        if (!load_) {
            declare(part);
            ds_.beginLoad();
            load_.emplace(ds_);
            rows_.emplace(part.get(), part.moneyDecimals(), part.texts());
        }
        for (int row = 0; row < part.rowCount(); ++row) {
            load_->addRow();
            rows_->loadRow(part.get(), row, *load_);
        }
    }

    void declare(const PgResultPart& part) {
        const int n = part.columnCount();
        if (n == 0)
            throw SqlError(QStringLiteral("The statement returned no result set"));
        std::vector<ColumnType> cols(static_cast<size_t>(n));
        QStringList names;
        for (int i = 0; i < n; ++i) {
            ColumnType& ct = cols[size_t(i)];
            ct = fromPgOid(part.columnType(i), part.columnLength(i));
            if (ct.type == ftUnknown)
                ct = {ftString, part.columnLength(i)}; // the driver gives such values as texts
            ct.serverType = unsigned(part.columnType(i));
            names << part.columnName(i);
        }
        declareFields(ds_, names, cols);
    }

    TDataSet& ds_;
    std::optional<TRowLoader> load_;
    std::optional<PgRows> rows_;
};

} // namespace

void DescribeProcedure(Connection& c, const QString& name, TParams& params) {
    ProcInfo info = describe(c, name);
    TParams old = params;
    params.clear();
    for (const ProcParam& pp : info.params) {
        TParam& p = params.add(pp.name);
        p.setParamType(pp.mode == QLatin1String("OUT")     ? TParamType::ptOutput
                       : pp.mode == QLatin1String("INOUT") ? TParamType::ptInputOutput
                                                           : TParamType::ptInput);
        if (const TParam* was = old.findParam(pp.name)) {
            p.setDataType(was->dataType());
            p.setValue(was->value());
        } else {
            p.setDataType(pgTypeName(pp.type));
        }
    }
}

QString SqlProvider::scriptText(const TDataSet& ds) const {
    return kind_ == SourceKind::Query ? ds.commandText() : QString();
}

void SqlProvider::openDataSet(TDataSet& ds) {
    Connection& c = resolve_();
    c.ensureLive(scriptText(ds));
    if (!c.isOpen())
        throw SqlError(QStringLiteral("Соединение с базой данных не открыто"));
    // The query outlives the statement's savepoint: Qt frees a prepared
    // statement when its query goes, which a failed transaction refuses.
    QSqlQuery q(c.database());
    c.statement(scriptText(ds), [&] { open(c, ds, q); });
}

void SqlProvider::open(Connection& c, TDataSet& ds, QSqlQuery& q) {
    q.setForwardOnly(true);
    // A forward-only query reads no further than the rows of its text's
    // first statement: the later ones are watched once the rows are read.
    const TClientCopyWatch copyWatch(c.database().driver());
    // Reals and money are checked once the rows are read.
    TPgReadCheck read(c.database().driver());
    switch (kind_) {
    case SourceKind::Query: {
        if (ds.commandText().trimmed().isEmpty())
            throw SqlError(QStringLiteral("SQL text is empty"));
        const TSQLParamScan scan = ScanSQLParams(ds.commandText(), SqlDialectOf(c.database().driver()));
        const TBoundText st = scan.names.isEmpty() ? TBoundText{ds.commandText(), {}, {}} : boundText(c, ds, scan);
        if (c.isSqlite()) {
            loadSqliteDirect(c, st.text, st.values, ds);
            return;
        }
        if (!scan.names.isEmpty() && c.isPostgres()) {
            TBoundRowsLoader loader(ds);
            RunPgStatements(c.database().driver(), st, std::ref(loader));
            readResultOfRun([&] { read.check(); });
            return;
        }
        ExecBound(q, st.text, st.values);
        break;
    }
    case SourceKind::Table: {
        QString text = QStringLiteral("select * from ") + CheckObjectName(ds.commandText());
        if (c.isSqlite()) {
            loadSqliteDirect(c, text, {}, ds);
            return;
        }
        ExecBound(q, text, {});
        break;
    }
    case SourceKind::StoredProc: {
        TBoundRowsLoader loader(ds);
        callProcedure(c, ds, std::ref(loader));
        readResultOfRun([&] { read.check(); });
        return;
    }
    }
    if (!q.isSelect()) {
        copyWatch.checkRest();
        throw SqlError(QStringLiteral("The statement returned no result set")).markResultUnread();
    }
    readResultOfRun([&] { loadRows(q, ds, c); });
    copyWatch.checkRest();
    readResultOfRun([&] { read.check(); });
}

void SqlProvider::executeDataSet(TDataSet& ds) {
    Connection& c = resolve_();
    c.ensureLive(scriptText(ds));
    if (!c.isOpen())
        throw SqlError(QStringLiteral("Соединение с базой данных не открыто"));
    if (kind_ == SourceKind::Table)
        return;
    QSqlQuery q(c.database());
    c.statement(scriptText(ds), [&] { execute(c, ds, q); });
}

void SqlProvider::execute(Connection& c, TDataSet& ds, QSqlQuery& q) {
    if (kind_ == SourceKind::StoredProc) {
        // The out values are those of the first row, all read (and their
        // reals and money checked) before any is set: a value that cannot
        // be read leaves every parameter as it was.
        TPgReadCheck read(c.database().driver());
        bool first = true;
        std::vector<std::pair<TParam*, QVariant>> out;
        callProcedure(c, ds, [&](const PgResultPart& part) {
            if (!first || part.rowCount() == 0)
                return;
            first = false;
            readResultOfRun([&] {
                for (int i = 0; i < part.columnCount(); ++i) {
                    TParam* p = ds.params().findParam(part.columnName(i));
                    if (p && (p->paramType() == TParamType::ptOutput || p->paramType() == TParamType::ptInputOutput))
                        out.emplace_back(p, part.value(0, i));
                }
            });
        });
        readResultOfRun([&] { read.check(); });
        for (auto& [p, v] : out)
            p->setValue(v);
        return;
    }
    const QString& text = ds.commandText();
    if (text.trimmed().isEmpty())
        throw SqlError(QStringLiteral("SQL text is empty"));
    const TSQLParamScan scan = ScanSQLParams(text, SqlDialectOf(c.database().driver()));
    if (c.isSqlite() && c.hasSeveralStatements(text)) {
        std::vector<std::pair<QString, QVariant>> named;
        for (const QString& n : scan.names) {
            const TParam* p = ds.params().findParam(n);
            if (!p)
                throw SqlError(QStringLiteral("Параметр '%1' не найден").arg(n));
            named.emplace_back(n, p->value());
        }
        c.execSqliteScript(text, named);
        return;
    }
    if (scan.names.isEmpty()) {
        ExecBound(q, text, {});
        return;
    }
    execBoundText(q, boundText(c, ds, scan));
}

// ---- writing back -------------------------------------------------------

namespace {

int fieldIndex(const TRowUpdate& u, const QString& name) {
    for (int i = 0; i < u.fieldNames.size(); ++i)
        if (u.fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The columns of a table, as a statement that reads them names them (as a
// catalogue would not: a name with a "_" is a pattern to ODBC's); empty
// when the table has none.
QStringList tableColumns(Connection& c, const QString& table) {
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    ExecBound(q, QStringLiteral("select * from %1 where 1 = 0").arg(table), {});
    const QSqlRecord rec = q.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    q.finish();
    return names;
}

// The fields that find the row; *byOldValues tells that there is no key, so
// that they are every column of the table, matched by the values read (which
// a key's index does not serve). A row without a key is told from the others
// only by all its columns: where the dataset did not read some of them,
// another row that differs in them alone could be taken for it, and the
// change is refused. Fields that are no columns of the table (expressions)
// take no part.
QStringList keyFieldsFor(Connection& c, const QString& table, const TRowUpdate& u, bool* byOldValues) {
    *byOldValues = false;
    QStringList keys;
    for (const QString& k : u.keyFields)
        if (fieldIndex(u, k) >= 0)
            keys << k;
    if (!keys.isEmpty())
        return keys;
    QSqlIndex pk = c.database().primaryIndex(c.reachesPostgres() ? table.toLower() : table);
    for (int i = 0; i < pk.count(); ++i)
        if (fieldIndex(u, pk.fieldName(i)) >= 0)
            keys << pk.fieldName(i);
    if (!keys.isEmpty())
        return keys;
    *byOldValues = true;
    QStringList unread;
    for (const QString& column : tableColumns(c, table)) {
        const int f = fieldIndex(u, column);
        if (f < 0)
            unread << column;
        else
            keys << u.fieldNames[f];
    }
    if (!unread.isEmpty())
        throw SqlError(QStringLiteral("У таблицы %1 нет ключа, и ее строку находят по всем ее столбцам, а набор данных не "
                                      "прочитал столбцов: %2; строку не отличить от других, ничего не изменено")
                           .arg(table, unread.join(QStringLiteral(", "))));
    return keys;
}

// The placeholder of a value written to a field: on PostgreSQL money goes
// as a numeric, which the server converts to money whatever its
// lc_monetary (a text of the number would have to be written in the
// server's own money format: "-1234.56" is no money under a Russian one).
QString moneyValue(bool postgres, TFieldDataType type) {
    return postgres && type == ftCurrency ? QStringLiteral("cast(? as numeric)") : QStringLiteral("?");
}

// "column = ?" for a value read from the row. On SQLite, whose columns keep
// what they were given, each with its own storage class, a value is
// compared as the field read it (mx_read_as, sqlitecells.h): a date held as
// an ISO text in any of its forms, as a REAL day number or an INTEGER, a
// currency at the four decimals the dataset holds it with, a text in a
// number's column; a key of another type is compared as it is, which its
// index serves. On PostgreSQL (through its own driver or ODBC) a text field
// of a column that is no key is compared as the text the server wrote for
// it, which is what was read: its type may have no equality (json, xml,
// point), and a cast to text may write it otherwise (an inet with its mask).
// A time is compared as it was read: to the millisecond, or as the text the
// server wrote (finer digits, a `timetz` with its zone). Money is compared
// as the number it is (moneyValue). An interval is compared as the interval
// its text is: the program reads intervals in PostgreSQL's own style,
// whatever style the session writes them in now (pgintervaltext.h).
QString comparison(const Connection& c, bool postgres, const QString& column, TFieldDataType type, bool key,
                   unsigned serverType) {
    if (c.isSqlite()) {
        const bool asIs = key && type != ftDate && type != ftTime && type != ftDateTime && type != ftTimeStamp &&
                          type != ftCurrency;
        if (asIs)
            return column + QStringLiteral(" = ?");
        return QStringLiteral("%1(%2, %3) = ?").arg(QLatin1String(kSqliteReadAs), column).arg(int(type));
    }
    constexpr unsigned kInterval = 1186;
    if (postgres && !key && serverType != kInterval &&
        (type == ftString || type == ftMemo || type == ftWideString || type == ftFmtMemo))
        return QStringLiteral("format('%s', %1) = ?").arg(column);
    if (postgres && type == ftCurrency)
        return QStringLiteral("%1::numeric = %2").arg(column, moneyValue(postgres, type));
    return column + QStringLiteral(" = ?");
}

// An old value compared: an empty text or bytes goes as such, where the
// drivers would bind a null QString or QByteArray as NULL, which nothing
// equals.
QVariant compared(const QVariant& v) {
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(QString(QLatin1String("")));
    if (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull())
        return QVariant(QByteArray("", 0));
    return v;
}

// A value as the statement binds it. PostgreSQL is given date-times as
// texts (PgDateTimeText): Qt's driver would send them as points in time,
// which the session turns into its own clock's reading for a column without
// a zone, so that a reading its zone skips moves by an hour. Times go as
// texts with their milliseconds (the ODBC driver drops the fraction). Through
// ODBC every other value the ODBC driver would write otherwise than it was
// read goes as the text the server reads for it, which the server reads as
// the column's type: reals with the digits that give them back (it writes
// seventeen, so 1.2345 would go as 1.2344999999999999 and match no numeric
// 1.2345).
QVariant bindable(const Connection& c, bool postgres, const QVariant& v) {
    if (!postgres || IsNullValue(v))
        return v;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return PgDateTimeText(VariantToDateTime(v));
    case QMetaType::QTime:
        return QVariant(v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    case QMetaType::Double: case QMetaType::Float:
        return c.isOdbc() ? QVariant(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)) : v;
    default:
        return v;
    }
}

// Money is written as the session has it now: a number with more decimals
// than the session's money holds would be stored rounded.
void checkMoney(const Connection& c, const TRowUpdate& u) {
    QSqlDatabase db = c.database();
    SettlePgOutputSettings(db);
    const int decimals = MoneyDecimalsOf(db.driver());
    for (int i = 0; i < u.fieldNames.size(); ++i)
        if (u.changed[size_t(i)] && u.fieldTypes[size_t(i)] == ftCurrency &&
            !PgMoneyHolds(u.newValues[size_t(i)], decimals))
            throw SqlError(QStringLiteral("Поле \"%1\" не записано: знаков после запятой у денег сеанса (по его настройке "
                                          "lc_monetary) %2, а у числа их больше.")
                               .arg(u.fieldNames[i])
                               .arg(decimals));
}

} // namespace

void SqlWriter::applyCustom(const QString& text, const TRowUpdate& u, QSqlQuery& q) {
    const TSQLParamScan scan = ScanSQLParams(text, SqlDialectOf(q.driver()));
    if (scan.names.isEmpty()) {
        ExecBound(q, text, {});
        return;
    }
    // The fields' values, bound as a script's parameters are.
    std::vector<TPgParam> params;
    for (int idx : scan.placeholderParams) {
        QString name = scan.names.at(idx);
        bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        int f = fieldIndex(u, old ? name.mid(4) : name);
        const std::vector<QVariant>& row =
            (old || u.kind == TUpdateKind::ukDelete) ? u.oldValues : u.newValues;
        const bool known = f >= 0 && size_t(f) < row.size();
        params.push_back({known ? row[size_t(f)] : QVariant(), known ? u.fieldTypes[size_t(f)] : ftUnknown, name});
    }
    execBoundText(q, BindText(q.driver(), scan.positionalText, scan.placeholderOffsets, params));
}

void SqlWriter::beginBatch() {
    Connection& c = resolve_();
    c.ensureLive();
    if (!c.isOpen())
        throw SqlError(QStringLiteral("Соединение с базой данных не открыто"));
    batch_ = c.beginAtomic();
}

void SqlWriter::commitBatch() {
    if (!batch_)
        return;
    const Connection::AtomicScope scope = *batch_;
    batch_.reset();
    resolve_().commitAtomic(scope);
}

void SqlWriter::rollbackBatch() noexcept {
    if (!batch_)
        return;
    const Connection::AtomicScope scope = *batch_;
    batch_.reset();
    try {
        resolve_().rollbackAtomic(scope);
    } catch (...) {
        // the connection is gone; so is what the batch wrote
    }
}

void SqlWriter::applyUpdate(TDataSet& ds, TRowUpdate& u) {
    Connection& c = resolve_();
    c.ensureLive();
    if (!c.isOpen())
        throw SqlError(QStringLiteral("Соединение с базой данных не открыто"));
    // All of it or nothing: a write that touches another number of rows
    // than one is undone before it is reported.
    // The query outlives the savepoint (see SqlProvider::openDataSet).
    QSqlQuery q(c.database());
    c.atomically([&] { write(c, ds, u, q); });
}

void SqlWriter::write(Connection& c, const TDataSet& ds, TRowUpdate& u, QSqlQuery& q) {
    const QString& custom = custom_[size_t(u.kind)];
    if (!custom.trimmed().isEmpty()) {
        applyCustom(custom, u, q);
        return;
    }
    QString table = tableName_();
    if (table.trimmed().isEmpty())
        throw SqlError(QStringLiteral("Cannot tell which table to update"));
    table = CheckObjectName(table);
    QSqlDriver* drv = c.database().driver();
    auto col = [&](const QString& f) { return drv->escapeIdentifier(f, QSqlDriver::FieldName); };
    const bool postgres = c.reachesPostgres();
    if (postgres)
        checkMoney(c, u);
    QVariantList values;

    if (u.kind == TUpdateKind::ukInsert) {
        // The fields given a value (Null too); the others take the column's
        // default.
        QStringList names, marks;
        for (int i = 0; i < u.fieldNames.size(); ++i) {
            if (!u.changed[size_t(i)])
                continue;
            names << col(u.fieldNames[i]);
            marks << moneyValue(postgres, u.fieldTypes[size_t(i)]);
            values << bindable(c, postgres, u.newValues[size_t(i)]);
        }
        bool returning = c.isSqlite() || c.isPostgres();
        QString text = names.isEmpty()
                           ? QStringLiteral("insert into %1 default values").arg(table)
                           : QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), marks.join(','));
        if (returning)
            text += QStringLiteral(" returning *");
        TPgReadCheck read(c.database().driver());
        ExecBound(q, text, values);
        // What the server made of the row (defaults, triggers) replaces the
        // values sent: never by a text that cannot be read, nor by reals or
        // money read otherwise than the server holds them, which undoes the
        // insert.
        std::vector<std::pair<int, QVariant>> made;
        if (returning && NextRow(q)) {
            const PgTextCheck texts(q.driver());
            QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                int f = fieldIndex(u, rec.fieldName(i));
                if (f >= 0)
                    made.emplace_back(f, PgQueryValue(q, i, texts));
            }
        }
        // SQLite cannot end a transaction or savepoint while a statement
        // still has rows to give.
        q.finish();
        read.check();
        for (auto& [f, v] : made)
            u.newValues[size_t(f)] = std::move(v);
        return;
    }

    // The row is found by its key and, for an update, by the old values of
    // the fields it changes: a change another session made to one of them
    // since the row was read leaves no row to update, and the update is
    // refused (below) instead of overwriting it. Without a key, by the old
    // values of all its columns: a change to any of them is refused.
    QStringList where;
    QVariantList whereValues;
    bool byOldValues = false;
    const QStringList keys = keyFieldsFor(c, table, u, &byOldValues);
    const auto match = [&](int f, bool key) {
        const QVariant& old = u.oldValues[size_t(f)];
        if (IsNullValue(old)) {
            where << col(u.fieldNames[f]) + QStringLiteral(" is null");
            return;
        }
        const int def = ds.fieldDefs().indexOf(u.fieldNames[f]);
        where << comparison(c, postgres, col(u.fieldNames[f]), u.fieldTypes[size_t(f)], key,
                            def >= 0 ? ds.fieldDefs().at(def).serverType : 0);
        whereValues << bindable(c, postgres, compared(old));
    };
    for (const QString& k : keys)
        match(fieldIndex(u, k), !byOldValues);
    if (u.kind == TUpdateKind::ukModify)
        for (int i = 0; i < u.fieldNames.size(); ++i)
            if (u.changed[size_t(i)] && !keys.contains(u.fieldNames[i], Qt::CaseInsensitive))
                match(i, false);
    QString text;
    if (u.kind == TUpdateKind::ukModify) {
        QStringList sets;
        for (int i = 0; i < u.fieldNames.size(); ++i) {
            if (!u.changed[size_t(i)])
                continue;
            sets << col(u.fieldNames[i]) + QStringLiteral(" = ") + moneyValue(postgres, u.fieldTypes[size_t(i)]);
            values << bindable(c, postgres, u.newValues[size_t(i)]);
        }
        if (sets.isEmpty())
            return;
        text = QStringLiteral("update %1 set %2").arg(table, sets.join(','));
    } else {
        text = QStringLiteral("delete from %1").arg(table);
    }
    if (!where.isEmpty())
        text += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    values += whereValues;
    ExecBound(q, text, values);
    const int affected = q.numRowsAffected();
    if (affected == 0)
        throw SqlError(QStringLiteral("Record not found or changed by another user"));
    // Rows alike in every column read cannot be told apart: which of them
    // the script read is not known, so none is changed.
    if (affected != 1 && byOldValues)
        throw SqlError(QStringLiteral("У таблицы %1 нет ключа, а все прочитанные значения строки совпадают у нескольких ее "
                                      "строк (%2): какую из них изменить, не определить; ничего не изменено")
                           .arg(table)
                           .arg(affected));
    if (affected != 1)
        throw SqlError(QStringLiteral("The key matches %1 records; nothing was changed").arg(affected));
}

} // namespace tamsel::sqldb
