#include "platform/sqldb/pgodbcsession.h"

#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pggetresult.h"
#include "platform/sqldb/pgservererror.h"
#include "platform/sqldb/pgtextcheck.h"

#include <cstring>
#include <libpq-fe.h>
#include <vector>

namespace tamsel::sqldb {

namespace {

// Drivers and sessions live on the thread that opened them, and so do the
// records of them.
struct TTiedSession {
    const QSqlDriver* driver;
    PGconn* session;
    // The last call gave no result: the next result starts a statement.
    bool between = true;
    std::optional<SqlError> refusal;
    // The session was freed while tied (the driver found it lost), and the
    // server's error of its last statement then, if there was one.
    bool lost = false;
    std::optional<PgServerError> lastError;
};

thread_local std::vector<TTiedSession> tiedSessions;
thread_local PGconn** capturing = nullptr;

TTiedSession* tiedTo(const PGconn* session) {
    for (TTiedSession& t : tiedSessions)
        if (t.session == session)
            return &t;
    return nullptr;
}

TTiedSession* tiedTo(const QSqlDriver* driver) {
    if (!driver)
        return nullptr;
    for (TTiedSession& t : tiedSessions)
        if (t.driver == driver)
            return &t;
    return nullptr;
}

// The fields of a server's error that carry texts.
constexpr int kMessageFields[] = {
    PG_DIAG_SEVERITY,          PG_DIAG_SEVERITY_NONLOCALIZED, PG_DIAG_SQLSTATE,       PG_DIAG_MESSAGE_PRIMARY,
    PG_DIAG_MESSAGE_DETAIL,    PG_DIAG_MESSAGE_HINT,          PG_DIAG_INTERNAL_QUERY, PG_DIAG_CONTEXT,
    PG_DIAG_SCHEMA_NAME,       PG_DIAG_TABLE_NAME,            PG_DIAG_COLUMN_NAME,    PG_DIAG_DATATYPE_NAME,
    PG_DIAG_CONSTRAINT_NAME,   PG_DIAG_SOURCE_FILE,           PG_DIAG_SOURCE_FUNCTION,
};

// The refusal for a result that holds a text that cannot be read: a server
// message, a column name, a value in text form (values in binary form are
// no texts). Texts of ASCII read alike in every encoding; the session's
// encoding is looked at only for another text.
std::optional<SqlError> refusalFor(PGconn* session, const PGresult* res) {
    std::optional<PgTextCheck> texts;
    const auto readable = [&](const char* p, qsizetype n) {
        if (QtPrivate::isAscii(QLatin1StringView(p, n)))
            return true;
        if (!texts)
            texts.emplace(session);
        return texts->readable(p, n);
    };
    const ExecStatusType status = PQresultStatus(res);
    if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) {
        // The ODBC driver words the message from the error's fields, not
        // from the client library's text (whose labels are translated into
        // the program's language, in the session's encoding).
        bool all = true;
        for (const int f : kMessageFields) {
            const char* value = PQresultErrorField(res, f);
            all = all && (!value || readable(value, qsizetype(std::strlen(value))));
        }
        if (all)
            return std::nullopt;
        const char* code = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        const QString sqlState = QString::fromLatin1(code ? code : "");
        return SqlError(texts->unreadableMessage(sqlState), sqlState);
    }
    const int columns = PQnfields(res);
    for (int c = 0; c < columns; ++c) {
        const char* name = PQfname(res, c);
        if (!readable(name, qsizetype(std::strlen(name))))
            return SqlError(texts->unreadableText()).markResultUnread();
    }
    const int rows = PQntuples(res);
    for (int c = 0; c < columns; ++c) {
        if (PQfformat(res, c) != 0)
            continue;
        for (int r = 0; r < rows; ++r)
            if (!PQgetisnull(res, r, c) && !readable(PQgetvalue(res, r, c), PQgetlength(res, r, c)))
                return SqlError(texts->unreadableText()).markResultUnread();
    }
    return std::nullopt;
}

} // namespace

TOdbcSessionCapture::TOdbcSessionCapture() : outer_(capturing) { capturing = &session_; }

TOdbcSessionCapture::~TOdbcSessionCapture() { capturing = outer_; }

void AttachOdbcSession(const QSqlDriver* driver, pg_conn* session) {
    if (!driver || !session)
        return;
    DetachOdbcSession(driver);
    tiedSessions.push_back({driver, session, true, std::nullopt, false, std::nullopt});
}

void DetachOdbcSession(const QSqlDriver* driver) {
    std::erase_if(tiedSessions, [&](const TTiedSession& t) { return t.driver == driver; });
}

pg_conn* PgOdbcSessionOf(const QSqlDriver* driver) {
    const TTiedSession* t = tiedTo(driver);
    return t ? t->session : nullptr;
}

bool IsOdbcSession(const pg_conn* session) { return session && tiedTo(session); }

void ForgetOdbcSession(const PGconn* session) {
    for (TTiedSession& t : tiedSessions)
        if (t.session == session) {
            t.lastError = LatestPgServerErrorAny(session);
            t.session = nullptr;
            t.lost = true;
        }
}

bool OdbcSessionLost(const QSqlDriver* driver, std::optional<PgServerError>* lastError) {
    const TTiedSession* t = tiedTo(driver);
    if (!t || !t->lost)
        return false;
    *lastError = t->lastError;
    return true;
}

PGresult* ScreenOdbcResult(PGconn* session, PGresult* res) {
    if (capturing && !*capturing)
        *capturing = session;
    TTiedSession* tied = tiedTo(session);
    if (!tied)
        return res;
    if (!res) {
        tied->between = true;
        return res;
    }
    if (tied->between) {
        tied->between = false;
        // The driver's undoing of the refused statement keeps its reason
        // for the failure it reports next.
        if (!(tied->refusal && PgResultUndoes(res)))
            tied->refusal.reset();
    }
    std::optional<SqlError> refusal = refusalFor(session, res);
    if (!refusal)
        return res;
    PQclear(res);
    // The statement ends here: what it (and the later statements of its
    // text) still sends is read and dropped.
    while (PGresult* rest = EndClientCopy(session, LibpqGetResult(session)))
        PQclear(rest);
    tied->refusal = std::move(refusal);
    return PQmakeEmptyPGresult(nullptr, PGRES_FATAL_ERROR);
}

std::optional<SqlError> TakeOdbcRefusal(const QSqlDriver* driver) {
    TTiedSession* tied = tiedTo(driver);
    if (!tied || !tied->refusal)
        return std::nullopt;
    std::optional<SqlError> refusal = std::move(tied->refusal);
    tied->refusal.reset();
    return refusal;
}

} // namespace tamsel::sqldb
