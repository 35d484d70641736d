// The notifications of a PostgreSQL session (LISTEN, NOTIFY), read by the
// program itself.
//
// Qt's PostgreSQL driver can listen too, but it reads a notification's
// channel name as Latin-1, so a channel named outside ASCII ("канал" comes
// as "ÐºÐ°Ð½Ð°Ð»") matches no channel it listens to and its notifications
// are dropped; and it reads payloads as UTF-8 whatever the session's
// encoding. So the program listens itself: LISTEN and UNLISTEN run as
// statements of the connection, the name quoted as an identifier (as
// every statement, one holding a name outside ASCII is refused while the
// session is not UTF-8), and the reader takes the session's notifications
// from libpq on the thread of the connection, from the event loop: when
// the session's socket has data, and after each statement of the session
// (libpq keeps the notifications that come while a statement runs). A
// channel name and a payload are texts of the session, read only when
// their bytes can be (pgtextcheck.h).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

class QSqlDriver;
struct pg_conn;

namespace tamsel::sqldb {

class Connection;

class PgNotificationReader : public QObject {
public:
    // Reads the notifications of the connection's session as it is now
    // (Qt's PostgreSQL driver; a reader of any other connection is never
    // attached). Notifications the session received before are dropped.
    explicit PgNotificationReader(Connection& c);
    ~PgNotificationReader() override;
    PgNotificationReader(const PgNotificationReader&) = delete;
    PgNotificationReader& operator=(const PgNotificationReader&) = delete;

    // The connection still has the session the reader was made for, open
    // and reaching its server, and the reader has not been detached.
    bool attached() const;
    // Reads nothing more: the session's notifications are left to the next
    // reader made for it. Can be called from the reader's own handlers.
    void detach();

    // Listens to the channel on the connection (whose session the reader
    // reads); SqlError with the reason when the channel cannot be heard: a
    // name the session would read otherwise, a name longer than the
    // server's identifiers (the server would listen under a shorter name),
    // a statement the server refuses.
    void listen(Connection& c, const QString& channel);
    // Stops listening to the channel; false when the statement was refused
    // (the session goes on listening, and its notifications are dropped
    // unless a channel of that name is listened to again).
    bool unlisten(Connection& c, const QString& channel);
    // Stops listening to every channel (a statement of ASCII, never
    // refused for the session's encoding).
    void unlistenAll(Connection& c);

    // A notification of a channel.
    std::function<void(const QString& channel, const QString& payload)> onNotification;
    // A notification whose payload cannot be read (the channel given), or
    // whose channel name cannot be read (an empty channel): the reason.
    std::function<void(const QString& channel, const QString& reason)> onUnreadable;

private:
    friend void WakeNotificationReader(pg_conn* session);
    void wake();
    void readPending();
    bool unlistenBy(Connection& c, const QString& statement);

    QPointer<QSqlDriver> driver_;
    pg_conn* session_ = nullptr;
    int backendPid_ = 0;
    std::unique_ptr<QSocketNotifier> socket_;
    bool woken_ = false;
    int maxNameBytes_ = 0; // the server's identifiers, learned at the first listen
};

// For the program's PQgetResult: a statement of the session has given its
// last result; its reader, if any, reads what came meanwhile once the
// event loop runs.
void WakeNotificationReader(pg_conn* session);

} // namespace tamsel::sqldb
