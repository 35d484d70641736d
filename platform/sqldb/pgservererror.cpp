/*
 * Keeps, per thread, a note for each session whose latest statement failed on the server.
 * NotePgResult fills the notes from every result the program's PQgetResult sees, and the
 * LatestPgServerError functions read them back. PgServerError::Of draws the severity, SQLSTATE,
 * primary message and hint from a failed result, and text() words them. WordPgNotices words
 * notices the same way before printing them. A null result marks a statement's end, so the next
 * result decides whether the note is kept; a note left without an error is removed.
 */
#include "platform/sqldb/pgservererror.h"

#include "platform/sqldb/pgtextcheck.h"
#include "platform/sqldb/sqlerror.h"

#include <cstdio>
#include <cstring>
#include <libpq-fe.h>
#include <vector>

namespace tamsel::sqldb {

namespace {

// Sessions live on the thread that opened them, and so do the notes of
// them. Only a session whose latest statement failed has one.
struct TSessionNote {
    const PGconn* session;
    bool between; // the last call gave no result: the next one starts a statement
    std::optional<PgServerError> error;
};

// Thread-local, so the list is read and changed without a lock; it is searched linearly by session
// address.
thread_local std::vector<TSessionNote> notes;

TSessionNote* noteOf(const PGconn* session) {
    for (TSessionNote& n : notes)
        if (n.session == session)
            return &n;
    return nullptr;
}

QByteArray field(const PGresult* res, int code) {
    const char* value = PQresultErrorField(res, code);
    return value ? QByteArray(value) : QByteArray();
}

} // namespace

std::optional<PgServerError> PgServerError::Of(const PGresult* res) {
    if (!res)
        return std::nullopt;
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_FATAL_ERROR && status != PGRES_NONFATAL_ERROR)
        return std::nullopt;
    PgServerError e;
    e.sqlState = field(res, PG_DIAG_SQLSTATE);
    if (e.sqlState.isEmpty())
        return std::nullopt;
    e.severity = field(res, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (e.severity.isEmpty())
        e.severity = QByteArrayLiteral("ERROR"); // servers before 9.6 send only the translated one
    e.primary = field(res, PG_DIAG_MESSAGE_PRIMARY);
    e.hint = field(res, PG_DIAG_MESSAGE_HINT);
    return e;
}

// Compares against the untranslated severity, which Of falls back to as ERROR when the server
// sends none.
bool PgServerError::endsSession() const { return severity == "FATAL" || severity == "PANIC"; }

bool PgServerError::readable(const PgTextCheck& texts) const {
    for (const QByteArray* f : {&severity, &sqlState, &primary, &hint})
        if (!texts.readable(f->constData(), f->size()))
            return false;
    return true;
}

QString PgServerError::text() const {
    QString t = QString::fromUtf8(severity) + QStringLiteral(":  ") + QString::fromUtf8(primary);
    if (!hint.isEmpty())
        t += QStringLiteral("\nHINT:  ") + QString::fromUtf8(hint);
    return RemoveParameterValues(t);
}

void NotePgResult(PGconn* session, const PGresult* res) {
    TSessionNote* note = noteOf(session);
    if (!res) {
        if (note)
            note->between = true;
        return;
    }
    std::optional<PgServerError> error = PgServerError::Of(res);
    // Only an error creates a note, so a session that never failed is never listed.
    if (!note) {
        if (error)
            notes.push_back({session, false, std::move(error)});
        return;
    }
    // Trace: a statement fails and its error is noted, then a null result sets between; if the
    // next result is the ODBC driver's ROLLBACK, the error is kept, while any other successful
    // result drops it.
    if (note->between) {
        note->between = false;
        // A FATAL error ended the session: it stays the session's last
        // word, whatever fails on it after (the client library's own
        // failures, as the ODBC driver meets them cleaning up).
        if (!(note->error && (PgResultUndoes(res) || note->error->endsSession())))
            note->error.reset();
    }
    if (error)
        note->error = std::move(error);
    // Dropping the emptied note keeps the list to failing sessions only.
    if (!note->error)
        ForgetPgSession(session);
}

bool PgResultUndoes(const PGresult* res) {
    return PQresultStatus(res) == PGRES_COMMAND_OK &&
           std::strcmp(PQcmdStatus(const_cast<PGresult*>(res)), "ROLLBACK") == 0;
}

std::optional<PgServerError> LatestPgServerErrorWorded(const PGconn* session, const QString& driverText) {
    const TSessionNote* note = session ? noteOf(session) : nullptr;
    // Without a SQLSTATE to match, the note counts only when the driver's text contains the
    // server's primary message; an empty primary never matches.
    if (!note || !note->error || note->error->primary.isEmpty() ||
        !driverText.contains(QString::fromUtf8(note->error->primary)))
        return std::nullopt;
    return note->error;
}

std::optional<PgServerError> LatestPgServerErrorAny(const PGconn* session) {
    const TSessionNote* note = session ? noteOf(session) : nullptr;
    return note ? note->error : std::nullopt;
}

std::optional<PgServerError> LatestPgServerError(const PGconn* session, const QString& sqlState) {
    const TSessionNote* note = session ? noteOf(session) : nullptr;
    if (!note || !note->error || QString::fromLatin1(note->error->sqlState) != sqlState)
        return std::nullopt;
    return note->error;
}

void WordPgNotices(PGconn* session) {
    if (!session)
        return;
    PQsetNoticeReceiver(
        session,
        [](void* arg, const PGresult* res) {
            const std::optional<PgServerError> notice = PgServerError::Of(res);
            if (!notice)
                return;
            // The receiver's arg is the session passed below. An unreadable notice prints only its
            // severity and SQLSTATE, so no unreadable bytes are written.
            const QString text = notice->readable(PgTextCheck(static_cast<const PGconn*>(arg)))
                                     ? notice->text()
                                     : QString::fromUtf8(notice->severity + " (" + notice->sqlState + ')');
            std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
        },
        session);
}

void ForgetPgSession(const PGconn* session) {
    // Removes every note at that address, so a later session at the same address inherits no
    // error.
    std::erase_if(notes, [&](const TSessionNote& n) { return n.session == session; });
}

} // namespace tamsel::sqldb
