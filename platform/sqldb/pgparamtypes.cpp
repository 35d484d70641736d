#include "platform/sqldb/pgparamtypes.h"

#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgsessionrecords.h"
#include "platform/sqldb/pgtexteffects.h"

#include <QByteArray>
#include <QHash>
#include <cstring>
#include <libpq-fe.h>
#include <memory>

namespace tamsel::sqldb {

namespace {

using TResult = std::unique_ptr<PGresult, void (*)(PGresult*)>;
using TTypes = std::optional<std::vector<unsigned>>;

// Types made at run time (a database's own, the information schema's) have
// OIDs from this one on; the built-in types below it are no domains.
constexpr Oid kFirstMadeOid = 10000;

// More statement texts than this on one session (a script that writes its
// values into the text) and the oldest knowledge goes.
constexpr qsizetype kMostTexts = 1000;

// What is kept of one session.
struct TKept {
    const PGconn* session = nullptr;
    QHash<QString, TTypes> texts;
    // Something that may change the types ran since the session was last
    // seen outside a transaction block: the end of the transaction (or a
    // roll-back inside it) may undo it.
    bool changedInTransaction = false;
};

thread_local TPgSessionRecords<TKept> kept;

void drop(const PGconn* session) {
    if (TKept* k = kept.find(session)) {
        k->texts.clear();
        k->changedInTransaction = true;
    }
}

// The base type of a domain (of a domain ...); any other type as it is.
Oid BaseType(PGconn* session, Oid oid) {
    for (int depth = 0; depth < 16 && oid >= kFirstMadeOid; ++depth) {
        const QByteArray text = QByteArray::number(oid);
        const char* values[] = {text.constData()};
        const TResult res(PQexecParams(session, "select typbasetype from pg_type where oid = $1 and typtype = 'd'", 1,
                                       nullptr, values, nullptr, nullptr, 0),
                          PQclear);
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) == 0)
            break;
        oid = Oid(QByteArray(PQgetvalue(res.get(), 0, 0)).toUInt());
    }
    return oid;
}

// A failure the statement's text itself causes (a name that is not there,
// a type nothing tells): the server says the same until something changes
// the catalogue or the settings.
bool lastingFailure(const PGresult* res) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return state && std::strncmp(state, "42", 2) == 0;
}

// Prepares and describes the statement; *lasting tells whether a failure
// is one to keep.
TTypes describe(PGconn* session, const QString& statement, bool* lasting) {
    *lasting = true;
    const QByteArray sql = statement.toUtf8();
    const TResult prepared(PQprepare(session, "", sql.constData(), 0, nullptr), PQclear);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
        *lasting = lastingFailure(prepared.get());
        return std::nullopt;
    }
    const TResult described(PQdescribePrepared(session, ""), PQclear);
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) {
        *lasting = false;
        return std::nullopt;
    }
    std::vector<unsigned> types;
    const int n = PQnparams(described.get());
    for (int i = 0; i < n; ++i)
        types.push_back(PQparamtype(described.get(), i));
    for (unsigned& t : types)
        t = BaseType(session, t);
    return types;
}

bool run(PGconn* session, const char* sql) {
    const TResult res(PQexec(session, sql), PQclear);
    return PQresultStatus(res.get()) == PGRES_COMMAND_OK;
}

// describe(), which inside a transaction block runs under a savepoint of
// its own: a statement the server refuses to prepare would fail the whole
// transaction.
TTypes describeInPlace(PGconn* session, const QString& statement, bool* lasting) {
    switch (PQtransactionStatus(session)) {
    case PQTRANS_IDLE: return describe(session, statement, lasting);
    case PQTRANS_INTRANS: break;
    default:
        // A failed transaction refuses everything; a busy or broken
        // session answers nothing.
        *lasting = false;
        return std::nullopt;
    }
    static const char savepoint[] = "SAVEPOINT tamsel_describe";
    if (!run(session, savepoint)) {
        *lasting = false;
        return std::nullopt;
    }
    const TTypes types = describe(session, statement, lasting);
    if (!types)
        run(session, "ROLLBACK TO SAVEPOINT tamsel_describe");
    run(session, "RELEASE SAVEPOINT tamsel_describe");
    return types;
}

} // namespace

TTypes PgParamTypes(const QSqlDriver* driver, const QString& statement) {
    // What an earlier statement left unread goes first, as Qt's driver
    // drops it before a statement of its own.
    PGconn* session = SettledPgSession(driver);
    if (!session)
        return std::nullopt;
    TKept* k = &kept.get(session);
    if (const auto found = k->texts.constFind(statement); found != k->texts.constEnd())
        return *found;
    bool lasting = true;
    const TTypes types = describeInPlace(session, statement, &lasting);
    // The describing may have dropped what was kept (a roll-back to the
    // savepoint after a change); the record is found again.
    k = kept.find(session);
    if (k && lasting) {
        if (k->texts.size() >= kMostTexts)
            k->texts.clear();
        k->texts.insert(statement, types);
    }
    return types;
}

void NotePgParamTypesResult(PGconn* session, const PGresult* res) {
    TKept* k = kept.find(session);
    if (!k)
        return;
    if (!res) {
        // A statement has ended: outside a transaction block, what it
        // changed stays.
        if (PQtransactionStatus(session) == PQTRANS_IDLE)
            k->changedInTransaction = false;
        return;
    }
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return;
    const char* tag = PQcmdStatus(const_cast<PGresult*>(res));
    const TPgEffects effects = PgTagEffects(tag);
    if (effects.endsTransaction) {
        // COMMIT PREPARED and ROLLBACK PREPARED end another transaction,
        // which may have changed anything.
        if (k->changedInTransaction || std::strstr(tag, "PREPARED"))
            drop(session);
        return;
    }
    if (effects.types)
        drop(session);
}

void NotePgTypesText(const pg_conn* session, const TPgEffects& effects) {
    if (effects.types)
        drop(session);
}

void ForgetPgParamTypes(const PGconn* session) {
    kept.forget(session);
}

} // namespace tamsel::sqldb
