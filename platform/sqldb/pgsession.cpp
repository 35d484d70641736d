#include "platform/sqldb/pgsession.h"

#include "platform/sqldb/sqlerror.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QVariant>
#include <dlfcn.h>

namespace tamsel::sqldb {

namespace {

// The libpq functions used, looked up once in the library Qt's driver loaded.
struct TLibPq {
    using Status = int (*)(const void*);
    using ParameterStatus = const char* (*)(const void*, const char*);
    using EscapeStringConn = size_t (*)(void*, char*, const char*, size_t, int*);
    Status status = nullptr;
    ParameterStatus parameterStatus = nullptr;
    EscapeStringConn escapeStringConn = nullptr;

    static const TLibPq& instance() {
        static const TLibPq lib = [] {
            TLibPq l;
            if (void* h = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD)) {
                l.status = reinterpret_cast<Status>(dlsym(h, "PQstatus"));
                l.parameterStatus = reinterpret_cast<ParameterStatus>(dlsym(h, "PQparameterStatus"));
                l.escapeStringConn = reinterpret_cast<EscapeStringConn>(dlsym(h, "PQescapeStringConn"));
            }
            return l;
        }();
        return lib;
    }
};

} // namespace

pg_conn* PgSessionOf(const QSqlDriver* driver) {
    if (!driver)
        return nullptr;
    // Qt names the handle's type by libpq's struct (pg_conn*), or by its
    // typedef (PGconn*).
    const QVariant handle = driver->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn* const*>(handle.constData());
}

bool SessionAlive(const QSqlDriver* driver) {
    if (!driver || !driver->isOpen())
        return false;
    void* session = PgSessionOf(driver);
    if (!session)
        return true;
    constexpr int kConnectionOk = 0;
    const TLibPq& pq = TLibPq::instance();
    return !pq.status || pq.status(session) == kConnectionOk;
}

QString PgParameterStatus(const QSqlDriver* driver, const char* name) {
    void* session = PgSessionOf(driver);
    const TLibPq& pq = TLibPq::instance();
    if (!session || !pq.parameterStatus)
        return {};
    const char* value = pq.parameterStatus(session, name);
    return value ? QString::fromUtf8(value) : QString();
}

void CheckClientEncoding(const QSqlDriver* driver) {
    const QString encoding = PgParameterStatus(driver, "client_encoding");
    // The server compares encoding names by their letters and digits only;
    // UNICODE is its other name of UTF8 (and the one Qt's driver sets).
    QString letters;
    for (QChar ch : encoding)
        if (ch.isLetterOrNumber())
            letters += ch.toLower();
    if (encoding.isEmpty() || letters == QLatin1String("utf8") || letters == QLatin1String("unicode"))
        return;
    throw SqlError(QStringLiteral("Текст нельзя передать серверу: кодировка сеанса (client_encoding = %1) не UTF8, "
                                  "и сервер прочел бы его другими символами. Верните кодировку командой "
                                  "set client_encoding = 'UTF8' или подключитесь заново.")
                       .arg(encoding));
}

QString QuotedTextLiteral(const QSqlDriver* driver, const QString& text) {
    void* session = PgSessionOf(driver);
    const TLibPq& pq = TLibPq::instance();
    if (session && pq.escapeStringConn) {
        CheckClientEncoding(driver);
        const QByteArray from = text.toUtf8();
        QByteArray to(from.size() * 2 + 1, Qt::Uninitialized);
        int error = 0;
        const size_t n = pq.escapeStringConn(session, to.data(), from.constData(), size_t(from.size()), &error);
        if (error)
            throw SqlError(QStringLiteral("The text cannot be quoted for the server: it is not valid in the "
                                          "connection's encoding"));
        return QLatin1Char('\'') + QString::fromUtf8(to.constData(), qsizetype(n)) + QLatin1Char('\'');
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace tamsel::sqldb
