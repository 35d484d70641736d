/*
 * Finds the libpq session behind a Qt SQL driver, asks it about its state, and checks a
 * statement's text or bound values before they reach the server. The session comes from Qt's
 * PostgreSQL driver's handle, or else from the ODBC driver; SettledPgSession drops unread results
 * of the former first. PQstatus and PQparameterStatus are looked up at run time in the libpq
 * already loaded, and when a symbol is not found the callers answer as if nothing were known. The
 * checks throw SqlError or ClientCopyError in three cases: text outside ASCII in a session whose
 * encoding is not UTF8, backslashes after standard_conforming_strings changed, and COPY through
 * the client.
 */
#include "platform/sqldb/pgsession.h"

#include "platform/sqldb/copystatement.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgoutputsettings.h"
#include "platform/sqldb/pgparamtypes.h"
#include "platform/sqldb/pgtextcheck.h"
#include "platform/sqldb/pgtexteffects.h"
#include "platform/sqldb/sqlerror.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QVariant>
#include <dlfcn.h>
#include <libpq-fe.h>

namespace tamsel::sqldb {

namespace {

// The libpq functions used, looked up once in the library Qt's driver loaded.
struct TLibPq {
    using Status = int (*)(const void*);
    using ParameterStatus = const char* (*)(const void*, const char*);
    Status status = nullptr;
    ParameterStatus parameterStatus = nullptr;

    static const TLibPq& instance() {
        static const TLibPq lib = [] {
            TLibPq l;
            // RTLD_NOLOAD only finds a library already loaded and never loads one; if it is
            // absent, both pointers stay null. The function-local static runs this once.
            if (void* h = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD)) {
                l.status = reinterpret_cast<Status>(dlsym(h, "PQstatus"));
                l.parameterStatus = reinterpret_cast<ParameterStatus>(dlsym(h, "PQparameterStatus"));
            }
            return l;
        }();
        return lib;
    }
};

} // namespace

pg_conn* SettledPgSession(const QSqlDriver* driver) {
    pg_conn* session = PgSessionOf(driver);
    if (session)
        DropUnreadResults(session);
    else
        // The ODBC driver reads every result of a statement as it runs it.
        session = PgOdbcSessionOf(driver);
    return session;
}

pg_conn* PgSessionOf(const QSqlDriver* driver) {
    if (!driver)
        return nullptr;
    // Qt names the handle's type by libpq's struct (pg_conn*), or by its
    // typedef (PGconn*).
    const QVariant handle = driver->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so its data is read as a pg_conn*.
    return *static_cast<pg_conn* const*>(handle.constData());
}

bool SessionAlive(const QSqlDriver* driver) {
    if (!driver || !driver->isOpen())
        return false;
    void* session = PgSessionOf(driver);
    // A driver with no libpq handle counts as alive once it is open.
    if (!session)
        return true;
    // 0 is libpq's CONNECTION_OK. Without PQstatus found, an open session counts as alive.
    constexpr int kConnectionOk = 0;
    const TLibPq& pq = TLibPq::instance();
    return !pq.status || pq.status(session) == kConnectionOk;
}

QString PgParameterStatus(const QSqlDriver* driver, const char* name) {
    const TLibPq& pq = TLibPq::instance();
    if (!pq.parameterStatus)
        return {};
    pg_conn* session = SettledPgSession(driver);
    if (!session)
        return {};
    const char* value = pq.parameterStatus(session, name);
    // PQparameterStatus gives null for a parameter the server never reported, which becomes an
    // empty string.
    return value ? QString::fromUtf8(value) : QString();
}

std::optional<bool> PgTransactionOpen(const QSqlDriver* driver) {
    PGconn* session = SettledPgSession(driver);
    if (!session)
        return std::nullopt;
    const PGTransactionStatusType status = PQtransactionStatus(session);
    // A transaction block, or a failed one awaiting ROLLBACK, counts as open; idle, active and
    // unknown states do not.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void CheckClientEncoding(const QSqlDriver* driver) {
    const QString encoding = PgParameterStatus(driver, "client_encoding");
    // An unknown encoding (empty) is let through, as is any spelling of UTF8.
    if (encoding.isEmpty() || PgTextCheck::IsUtf8Name(encoding))
        return;
    throw SqlError(QStringLiteral("Текст нельзя передать серверу: кодировка сеанса (client_encoding = %1) не UTF8, "
                                  "и сервер прочел бы его другими символами. Верните кодировку командой "
                                  "set client_encoding = 'UTF8' или подключитесь заново.")
                       .arg(encoding));
}

void CheckStatementText(const QSqlDriver* driver, const QString& text) {
    if (const pg_conn* session = PgOutputSession(driver)) {
        // What the text may change of what is kept for the session.
        const TPgEffects effects =
            PgTextEffects(text, PgParameterStatus(driver, "standard_conforming_strings") != QLatin1String("off"));
        NotePgTypesText(session, effects);
        NotePgOutputText(session, effects);
    }
    // Only text outside ASCII is checked against the session's encoding.
    if (!QtPrivate::isAscii(QStringView(text)))
        CheckClientEncoding(driver);
    if (driver && driver->dbmsType() == QSqlDriver::PostgreSQL &&
        CopiesThroughClient(text, PgParameterStatus(driver, "standard_conforming_strings") != QLatin1String("off")))
        throw ClientCopyError();
}

void CheckTextBinding(const QSqlDriver* driver, const QVariantList& values) {
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return;
    bool outsideAscii = false, backslash = false;
    for (const QVariant& v : values)
        if (v.typeId() == QMetaType::QString && !v.isNull()) {
            const QString t = v.toString();
            outsideAscii = outsideAscii || !QtPrivate::isAscii(QStringView(t));
            backslash = backslash || t.contains(QLatin1Char('\\'));
        }
    if (outsideAscii)
        CheckClientEncoding(driver);
    // The property holds the setting as it was when the session opened; when it is absent,
    // backslashes are not checked. A changed setting would make the server read a backslash
    // differently than at open, so such text is refused.
    const QVariant atOpen = driver->property(kStandardStringsAtOpen);
    if (backslash && atOpen.isValid() &&
        PgParameterStatus(driver, "standard_conforming_strings") != atOpen.toString())
        throw SqlError(QStringLiteral("Текст с обратной косой чертой нельзя передать серверу: настройка сеанса "
                                      "standard_conforming_strings изменилась после подключения, и сервер прочел "
                                      "бы его иначе. Верните прежнее значение настройки или подключитесь заново."));
}

} // namespace tamsel::sqldb
