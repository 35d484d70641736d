#include "platform/sqldb/pgparamtypes.h"

#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgscanner.h"
#include "platform/sqldb/pgsession.h"

#include <QByteArray>
#include <libpq-fe.h>
#include <memory>

namespace tamsel::sqldb {

namespace {

using TResult = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Types made at run time (a database's own, the information schema's) have
// OIDs from this one on; the built-in types below it are no domains.
constexpr Oid kFirstMadeOid = 10000;

// The base type of a domain (of a domain ...); any other type as it is.
Oid BaseType(const QSqlDriver* driver, PGconn* session, Oid oid) {
    for (int depth = 0; depth < 16 && oid >= kFirstMadeOid; ++depth) {
        const QByteArray text = QByteArray::number(oid);
        const char* values[] = {text.constData()};
        const TResult res(PQexecParams(session, "select typbasetype from pg_type where oid = $1 and typtype = 'd'", 1,
                                       nullptr, values, nullptr, nullptr, 0),
                          PQclear);
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throw PgStatementError(driver, session, res.get());
        if (PQntuples(res.get()) == 0)
            break;
        oid = Oid(QByteArray(PQgetvalue(res.get(), 0, 0)).toUInt());
    }
    return oid;
}

// Appends the types of the parameters of one statement.
void describe(const QSqlDriver* driver, PGconn* session, const QString& statement, std::vector<unsigned>& types) {
    const QByteArray sql = statement.toUtf8();
    const TResult prepared(PQprepare(session, "", sql.constData(), 0, nullptr), PQclear);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        throw PgStatementError(driver, session, prepared.get());
    const TResult described(PQdescribePrepared(session, ""), PQclear);
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
        throw PgStatementError(driver, session, described.get());
    const int n = PQnparams(described.get());
    for (int i = 0; i < n; ++i)
        types.push_back(PQparamtype(described.get(), i));
}

} // namespace

std::vector<unsigned> PgParamTypes(const QSqlDriver* driver, const QString& text,
                                   const std::vector<qsizetype>& offsets) {
    PGconn* session = PgSessionOf(driver);
    if (session)
        // What an earlier statement left unread goes first, as Qt's driver
        // drops it before a statement of its own.
        DropUnreadResults(session);
    else
        session = PgOdbcSessionOf(driver);
    if (!session)
        return {};
    CheckStatementText(driver, text);
    // The statements of the text, as the server's scanner ends them.
    std::vector<qsizetype> ends;
    TPgScanner scanner(text, PgParameterStatus(driver, "standard_conforming_strings") != QLatin1String("off"));
    for (TPgScanner::Kind kind; scanner.next(kind);)
        if (kind == TPgScanner::End)
            ends.push_back(scanner.position());
    ends.push_back(text.size());
    std::vector<unsigned> types;
    types.reserve(offsets.size());
    size_t next = 0;
    qsizetype start = 0;
    for (const qsizetype end : ends) {
        QString statement;
        qsizetype copied = start;
        int count = 0;
        for (; next < offsets.size() && offsets[next] < end; ++next) {
            statement += QStringView(text).mid(copied, offsets[next] - copied);
            statement += QStringLiteral("$%1").arg(++count);
            copied = offsets[next] + 1;
        }
        if (count > 0) {
            statement += QStringView(text).mid(copied, end - copied);
            describe(driver, session, statement, types);
        }
        start = end;
    }
    for (unsigned& t : types)
        t = BaseType(driver, session, t);
    return types;
}

} // namespace tamsel::sqldb
