#include "script/host/lib_sqlevent_channels.h"

#include "platform/sqldb/connection.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/sqlerror.h"
#include "script/host/lib_sqlevent.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <vector>

namespace tamsel::host {

namespace {

class TChannelHub : public QObject {
public:
    explicit TChannelHub(const std::shared_ptr<sqldb::Connection>& connection)
        : connection_(connection), driver_(connection->database().driver()) {
        if (driver_)
            QObject::connect(driver_.data(), &QSqlDriver::notification, this, &TChannelHub::Notified);
        watch_.setInterval(1000);
        QObject::connect(&watch_, &QTimer::timeout, this, &TChannelHub::Watch);
        watch_.start();
    }

    bool serves(const sqldb::Connection* c) const { return !dead_ && connection_.lock().get() == c; }
    bool empty() const { return channels_.isEmpty(); }

    bool subscribe(TMxEvent* listener, const QStringList& channels, QString* error) {
        QStringList added;
        for (const QString& channel : channels) {
            QList<QPointer<TMxEvent>>& list = channels_[channel];
            if (list.isEmpty() && !listen(channel, error)) {
                channels_.remove(channel);
                for (const QString& undo : added)
                    drop(listener, undo);
                return false;
            }
            if (!list.contains(listener))
                list << listener;
            added << channel;
        }
        return true;
    }

    void unsubscribe(TMxEvent* listener) {
        const QStringList names = channels_.keys();
        for (const QString& channel : names)
            drop(listener, channel);
    }

    // Leaves the hub list at once; the object goes when nothing runs in it.
    void retire();

private:
    bool listen(const QString& channel, QString* error) {
        const std::shared_ptr<sqldb::Connection> c = connection_.lock();
        if (!c || !driver_ || !c->isOpen()) {
            *error = QStringLiteral("The connection is not open");
            return false;
        }
        if (driver_->subscribedToNotifications().contains(channel))
            return true;
        // The name goes into the statement that listens: a session that
        // would read it as another name is refused, not listened to.
        try {
            sqldb::CheckStatementText(driver_, channel);
        } catch (const sqldb::SqlError& e) {
            *error = QStringLiteral("The channel \"%1\" cannot be listened to: %2").arg(channel, e.message());
            return false;
        }
        if (driver_->subscribeToNotification(channel))
            return true;
        *error = QStringLiteral("The channel \"%1\" cannot be listened to: %2")
                     .arg(channel, driver_->lastError().text().trimmed());
        return false;
    }

    void drop(TMxEvent* listener, const QString& channel) {
        auto it = channels_.find(channel);
        if (it == channels_.end())
            return;
        it->removeAll(QPointer<TMxEvent>(listener));
        it->removeAll(QPointer<TMxEvent>());
        if (!it->isEmpty())
            return;
        channels_.erase(it);
        const std::shared_ptr<sqldb::Connection> c = connection_.lock();
        if (c && driver_ && c->isOpen())
            driver_->unsubscribeFromNotification(channel);
        if (channels_.isEmpty())
            retire();
    }

    void Notified(const QString& channel, QSqlDriver::NotificationSource, const QVariant& payload) {
        const QList<QPointer<TMxEvent>> listeners = channels_.value(channel);
        ++dispatching_;
        for (const QPointer<TMxEvent>& l : listeners)
            if (l)
                l->Notified(channel, payload.toString());
        --dispatching_;
        finishIfRetired();
    }

    void Watch() {
        const std::shared_ptr<sqldb::Connection> c = connection_.lock();
        if (c && driver_ && c->isOpen() && sqldb::SessionAlive(driver_))
            return;
        QList<QPointer<TMxEvent>> listeners;
        for (const QList<QPointer<TMxEvent>>& list : std::as_const(channels_))
            for (const QPointer<TMxEvent>& l : list)
                if (l && !listeners.contains(l))
                    listeners << l;
        channels_.clear();
        retire();
        ++dispatching_;
        for (const QPointer<TMxEvent>& l : listeners)
            if (l)
                l->ConnectionLost(QStringLiteral("The connection of the event listener has been lost"));
        --dispatching_;
        finishIfRetired();
    }

    void finishIfRetired() {
        if (dead_ && dispatching_ == 0)
            deleteLater();
    }

    std::weak_ptr<sqldb::Connection> connection_;
    QPointer<QSqlDriver> driver_;
    QHash<QString, QList<QPointer<TMxEvent>>> channels_;
    QTimer watch_;
    int dispatching_ = 0;
    bool dead_ = false;
};

std::vector<TChannelHub*>& Hubs() {
    static std::vector<TChannelHub*> hubs;
    return hubs;
}

void TChannelHub::retire() {
    if (dead_)
        return;
    dead_ = true;
    watch_.stop();
    if (driver_)
        QObject::disconnect(driver_.data(), nullptr, this, nullptr);
    std::erase(Hubs(), this);
    finishIfRetired();
}

} // namespace

bool SubscribeChannels(TMxEvent* listener, const std::shared_ptr<sqldb::Connection>& connection,
                       const QStringList& channels, QString* error) {
    TChannelHub* hub = nullptr;
    for (TChannelHub* h : Hubs())
        if (h->serves(connection.get()))
            hub = h;
    if (!hub) {
        hub = new TChannelHub(connection);
        Hubs().push_back(hub);
    }
    const bool ok = hub->subscribe(listener, channels, error);
    if (hub->empty())
        hub->retire();
    return ok;
}

void UnsubscribeChannels(TMxEvent* listener) {
    const std::vector<TChannelHub*> hubs = Hubs();
    for (TChannelHub* h : hubs)
        h->unsubscribe(listener);
}

} // namespace tamsel::host
