#include "platform/sqldb/pgoutputsettings.h"

#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgsessionrecords.h"
#include "platform/sqldb/pgtexteffects.h"

#include <QByteArray>
#include <cstring>
#include <libpq-fe.h>

namespace tamsel::sqldb {

namespace {

// The settings, the decimals of money being the digits of one unit's text
// less one (ASCII in every client encoding), and whether a reload of the
// server's configuration may change either.
constexpr char kSettingsQuestion[] =
    "select pg_catalog.current_setting('extra_float_digits')::int, "
    "pg_catalog.length(pg_catalog.regexp_replace((1::numeric)::money::text, '[^0-9]', '', 'g')) - 1, "
    "exists (select from pg_catalog.pg_settings where name in ('extra_float_digits', 'lc_monetary') "
    "and source in ('default', 'environment variable', 'configuration file'))";

// Whether the database holds code that may change the settings without a
// statement of the session naming them (see the notes at the top). Objects
// made with the cluster (OIDs below 16384) are the server's own.
constexpr char kCodeQuestion[] =
    ", exists (select from pg_catalog.pg_proc p join pg_catalog.pg_language l on l.oid = p.prolang "
    "where p.oid >= 16384 and (l.lanname not in ('sql', 'plpgsql', 'c', 'internal') "
    "or (l.lanname = 'internal' and p.prosrc = 'set_config_by_name') "
    "or (l.lanname in ('sql', 'plpgsql') and p.prokind in ('f', 'p') and pg_catalog.pg_get_functiondef(p.oid) ~* "
    "E'set_config|pg_settings|extra_float_digits|lc_monetary|\\\\mreset\\\\M|\\\\mdiscard\\\\M|\\\\mexecute\\\\M|"
    "u&\"'))) "
    "or exists (select from pg_catalog.pg_rewrite where oid >= 16384 and "
    "pg_catalog.pg_get_ruledef(oid) ~* 'set_config|pg_settings') "
    "or exists (select from pg_catalog.pg_attrdef where oid >= 16384 and "
    "pg_catalog.pg_get_expr(adbin, adrelid) ~* 'set_config|pg_settings') "
    "or exists (select from pg_catalog.pg_constraint where oid >= 16384 and conbin is not null and "
    "pg_catalog.pg_get_constraintdef(oid) ~* 'set_config|pg_settings') "
    "or exists (select from pg_catalog.pg_policy where oid >= 16384 and pg_catalog.concat("
    "pg_catalog.pg_get_expr(polqual, polrelid), ' ', pg_catalog.pg_get_expr(polwithcheck, polrelid)) ~* "
    "'set_config|pg_settings') "
    "or exists (select from pg_catalog.pg_trigger where oid >= 16384 and tgqual is not null and "
    "pg_catalog.pg_get_triggerdef(oid) ~* 'set_config|pg_settings') "
    "or exists (select from pg_catalog.pg_aggregate where aggfnoid >= 16384 and "
    "'pg_catalog.set_config(text,text,boolean)'::pg_catalog.regprocedure::oid in "
    "(aggtransfn, aggfinalfn, aggcombinefn, aggmtransfn, aggminvtransfn, aggmfinalfn))";

// What is known of one session.
struct TKnown {
    const PGconn* session = nullptr;
    std::optional<TPgOutputSettings> learned;
    // A statement seen since they were learned may have changed them.
    bool stale = true;
    // What the text sent last may change, noted once it has run: a
    // question asked before it runs answers for the session as it is.
    bool announcedOutput = false;
    bool announcedCode = false;
    // Something that may change them ran since the session was last seen
    // outside a transaction block: the block's end may undo it.
    bool changeInTransaction = false;
    // The stored code is to be looked at (at the next question), or may
    // change them unseen.
    bool codeUnchecked = true;
    bool codeChanges = false;
    // A setting comes from the server's configuration.
    bool followsReload = false;
    quint64 transientChanges = 0;
};

thread_local TPgSessionRecords<TKnown> known;
// The program's own question is under way: its results change nothing.
thread_local bool asking = false;

void note(TKnown& k, const TPgEffects& effects) {
    if (effects.output) {
        k.stale = true;
        k.changeInTransaction = true;
    }
    if (effects.outputForTransaction)
        ++k.transientChanges;
    if (effects.code)
        k.codeUnchecked = true;
}

// A transaction ended, or was rolled back to a savepoint.
void transactionEnded(TKnown& k) {
    if (k.changeInTransaction)
        k.stale = true;
}

bool yes(const PGresult* res, int column) {
    return PQgetvalue(res, 0, column)[0] == 't';
}

// Sends a text of the program's own and reads all its results: that of its
// query, or its first failure; null when none came (a lost session).
TPgResultHandle answer(PGconn* session, const QByteArray& text) {
    TPgResultHandle kept(nullptr, PQclear);
    if (!PQsendQuery(session, text.constData()))
        return kept;
    const auto failure = [](const PGresult* res) {
        return PQresultStatus(res) != PGRES_TUPLES_OK && PQresultStatus(res) != PGRES_COMMAND_OK;
    };
    while (PGresult* res = PQgetResult(session)) {
        const bool keep =
            failure(res) ? !kept || !failure(kept.get()) : !kept && PQresultStatus(res) == PGRES_TUPLES_OK;
        if (keep)
            kept.reset(res);
        else
            PQclear(res);
    }
    return kept;
}

} // namespace

pg_conn* PgOutputSession(const QSqlDriver* driver) {
    pg_conn* session = PgSessionOf(driver);
    return session ? session : PgOdbcSessionOf(driver);
}

std::optional<TPgOutputSettings> KnownPgOutputSettings(const pg_conn* session) {
    const TKnown* k = known.find(session);
    if (!k || k->stale || k->announcedOutput || k->codeUnchecked || k->announcedCode || k->codeChanges ||
        k->followsReload)
        return std::nullopt;
    return k->learned;
}

std::optional<TPgOutputSettings> LastPgOutputSettings(const pg_conn* session) {
    const TKnown* k = known.find(session);
    return k ? k->learned : std::nullopt;
}

bool PgOutputSettingsStale(const pg_conn* session) {
    const TKnown* k = known.find(session);
    return !k || k->stale || !k->learned;
}

std::optional<TPgOutputSettings> AskPgOutputSettings(pg_conn* session, TPgResultHandle* failed) {
    // What a statement of Qt's driver left unread goes first (the ODBC
    // driver reads every result of a statement as it runs it).
    if (!IsOdbcSession(session))
        DropUnreadResults(session);
    // Inside a transaction block the look at the code runs under a
    // savepoint of its own: should it fail, the transaction goes on.
    const PGTransactionStatusType status = PQtransactionStatus(session);
    const bool code = known.get(session).codeUnchecked && (status == PQTRANS_IDLE || status == PQTRANS_INTRANS);
    const bool savepoint = code && status == PQTRANS_INTRANS;
    QByteArray question = QByteArray(kSettingsQuestion) + (code ? kCodeQuestion : "");
    if (savepoint)
        question = "SAVEPOINT tamsel_settings; " + question + "; RELEASE SAVEPOINT tamsel_settings";
    TPgResultHandle res(nullptr, PQclear);
    {
        const struct Asking {
            Asking() { asking = true; }
            ~Asking() { asking = false; }
        } under;
        res = answer(session, question);
        if (savepoint && PQtransactionStatus(session) == PQTRANS_INERROR)
            answer(session, "ROLLBACK TO SAVEPOINT tamsel_settings; RELEASE SAVEPOINT tamsel_settings");
    }
    TKnown& k = known.get(session);
    if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) != 1) {
        const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
        if (code && PQstatus(session) == CONNECTION_OK && state && std::strcmp(state, "57014") != 0) {
            // The look at the code failed (but for a stop): the settings
            // alone, asked after every read from now on, until the code
            // is looked at again.
            k.codeUnchecked = false;
            k.codeChanges = true;
            return AskPgOutputSettings(session, failed);
        }
        *failed = std::move(res);
        return std::nullopt;
    }
    k.learned = TPgOutputSettings{QByteArray(PQgetvalue(res.get(), 0, 0)).toInt(),
                                  QByteArray(PQgetvalue(res.get(), 0, 1)).toInt()};
    k.stale = false;
    k.followsReload = yes(res.get(), 2);
    if (code) {
        k.codeUnchecked = false;
        k.codeChanges = yes(res.get(), 3);
    }
    return k.learned;
}

quint64 PgTransientOutputChanges(const pg_conn* session) {
    const TKnown* k = known.find(session);
    return k ? k->transientChanges : 0;
}

void NotePgOutputText(const pg_conn* session, const TPgEffects& effects) {
    TKnown* k = known.find(session);
    if (!k)
        return;
    k->announcedOutput = k->announcedOutput || effects.output;
    k->announcedCode = k->announcedCode || effects.code;
    if (effects.outputForTransaction)
        ++k->transientChanges;
}

void NotePgOutputResult(pg_conn* session, const pg_result* res) {
    TKnown* k = known.find(session);
    if (!k || asking)
        return;
    if (!res) {
        // The text sent last has run (or failed, or was described only).
        if (k->announcedOutput)
            k->stale = k->changeInTransaction = true;
        if (k->announcedCode)
            k->codeUnchecked = true;
        k->announcedOutput = k->announcedCode = false;
        // Outside a transaction block after the statement: every
        // transaction it ran in has ended (one of several statements that
        // the server ran as one, one the server ended by its failure).
        if (PQtransactionStatus(session) == PQTRANS_IDLE) {
            transactionEnded(*k);
            k->changeInTransaction = false;
        }
        return;
    }
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return;
    const TPgEffects effects = PgTagEffects(PQcmdStatus(const_cast<PGresult*>(res)));
    if (effects.endsTransaction)
        transactionEnded(*k);
    else
        note(*k, effects);
}

void ForgetPgOutputSettings(const pg_conn* session) {
    known.forget(session);
}

} // namespace tamsel::sqldb
