#include "platform/sqldb/pgnotifications.h"

#include "platform/sqldb/connection.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgtextcheck.h"
#include "platform/sqldb/rowfetch.h"
#include "platform/sqldb/sqlerror.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <vector>

namespace tamsel::sqldb {

namespace {

// Readers live on the thread of their connection, as the sessions do.
thread_local std::vector<PgNotificationReader*> readers;

QString quotedName(const QString& channel) {
    QString name = channel;
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

PgNotificationReader::PgNotificationReader(Connection& c) : driver_(c.database().driver()) {
    PGconn* session = PgSessionOf(driver_);
    if (!session || PQstatus(session) != CONNECTION_OK || PQsocket(session) < 0)
        return;
    session_ = session;
    backendPid_ = PQbackendPID(session);
    // One notifier watches a socket: one left by a reader of a session that
    // had the same socket number is silenced.
    const int socket = PQsocket(session);
    for (PgNotificationReader* r : readers)
        if (r->socket_ && r->socket_->socket() == socket)
            r->socket_->setEnabled(false);
    readers.push_back(this);
    // What came before anyone listened through this reader is nobody's.
    PQconsumeInput(session);
    while (PGnotify* n = PQnotifies(session))
        PQfreemem(n);
    socket_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    QObject::connect(socket_.get(), &QSocketNotifier::activated, this, [this] { readPending(); });
}

PgNotificationReader::~PgNotificationReader() { std::erase(readers, this); }

void PgNotificationReader::detach() {
    std::erase(readers, this);
    if (socket_)
        socket_->setEnabled(false);
    session_ = nullptr;
}

bool PgNotificationReader::attached() const {
    // The session is looked into only while the driver still has it: a
    // session the driver closed is freed.
    if (!session_ || !driver_ || !driver_->isOpen() || PgSessionOf(driver_) != session_)
        return false;
    return PQstatus(session_) == CONNECTION_OK && PQbackendPID(session_) == backendPid_;
}

void PgNotificationReader::listen(Connection& c, const QString& channel) {
    if (!attached())
        throw SqlError(QStringLiteral("соединение не открыто или потеряно"));
    if (maxNameBytes_ <= 0) {
        QSqlQuery q(c.database());
        maxNameBytes_ = q.exec(QStringLiteral("show max_identifier_length")) && NextRow(q) ? q.value(0).toInt() : 0;
        if (maxNameBytes_ <= 0)
            maxNameBytes_ = 63; // the server's default
    }
    if (channel.toUtf8().size() > maxNameBytes_)
        throw SqlError(QStringLiteral("имя длиннее %1 байт (в UTF-8), сервер укоротил бы его и слушал бы другой канал")
                           .arg(maxNameBytes_));
    c.execDirect(QStringLiteral("LISTEN ") + quotedName(channel));
}

bool PgNotificationReader::unlisten(Connection& c, const QString& channel) {
    return unlistenBy(c, QStringLiteral("UNLISTEN ") + quotedName(channel));
}

void PgNotificationReader::unlistenAll(Connection& c) { unlistenBy(c, QStringLiteral("UNLISTEN *")); }

bool PgNotificationReader::unlistenBy(Connection& c, const QString& statement) {
    if (!attached())
        return true; // the session that listened is gone
    try {
        c.execDirect(statement);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void PgNotificationReader::wake() {
    if (woken_)
        return;
    woken_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            woken_ = false;
            readPending();
        },
        Qt::QueuedConnection);
}

void PgNotificationReader::readPending() {
    if (!attached() || !PQconsumeInput(session_)) {
        // A socket that stays readable (the server closed it) must not
        // wake the reader again and again; the connection's loss is
        // noticed by its owner.
        if (socket_)
            socket_->setEnabled(false);
        return;
    }
    struct TReceived {
        QByteArray channel, payload;
    };
    std::vector<TReceived> received;
    while (PGnotify* n = PQnotifies(session_)) {
        received.push_back({QByteArray(n->relname), QByteArray(n->extra ? n->extra : "")});
        PQfreemem(n);
    }
    if (received.empty())
        return;
    // The texts came in the encoding the session has now; a reaction run
    // below may change it.
    const PgTextCheck texts(session_);
    // A reaction may end the reader's use; the handlers stay for the rest.
    const auto notified = onNotification;
    const auto unreadable = onUnreadable;
    for (const TReceived& r : received) {
        if (!texts.readable(r.channel.constData(), r.channel.size())) {
            if (unreadable)
                unreadable(QString(), texts.unreadableText());
            continue;
        }
        const QString channel = texts.read(r.channel.constData(), r.channel.size());
        if (!texts.readable(r.payload.constData(), r.payload.size())) {
            if (unreadable)
                unreadable(channel, texts.unreadableText());
            continue;
        }
        if (notified)
            notified(channel, texts.read(r.payload.constData(), r.payload.size()));
    }
}

void WakeNotificationReader(pg_conn* session) {
    for (PgNotificationReader* r : readers)
        if (r->session_ == session)
            r->wake();
}

} // namespace tamsel::sqldb
