/*
 * Keeps one hub per database connection that owns the session's notification reader and maps each
 * channel name to the listeners that want it, passing notifications, unreadable notifications and
 * connection loss on to them. SubscribeChannels reuses a hub that still serves the connection or
 * makes one and records it in Hubs(). The first listener of a channel sends the listen, and the
 * last one to go sends the unlisten. Callbacks run with dispatching_ raised, so a hub retired
 * inside a listener's reaction is deleted only after the outermost dispatch returns. A hub retires
 * when its map empties or when its watch finds the session unusable.
 */
#include "script/host/lib_sqlevent_channels.h"

#include "platform/sqldb/connection.h"
#include "platform/sqldb/pgnotifications.h"
#include "platform/sqldb/sqlerror.h"
#include "script/host/lib_sqlevent.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace tamsel::host {

namespace {

class TChannelHub : public QObject {
public:
    // The hub holds the connection only weakly, so it never keeps it alive; a freed connection
    // shows up as a failed lock in Watch or listen.
    explicit TChannelHub(const std::shared_ptr<sqldb::Connection>& connection)
        : connection_(connection), reader_(*connection) {
        reader_.onNotification = [this](const QString& channel, const QString& payload) {
            Notified(channel, payload);
        };
        reader_.onUnreadable = [this](const QString& channel, const QString& reason) { Unreadable(channel, reason); };
        // Polls once every 1000 ms; each tick only checks the session in Watch.
        watch_.setInterval(1000);
        QObject::connect(&watch_, &QTimer::timeout, this, &TChannelHub::Watch);
        watch_.start();
    }

    // A retired hub, a hub built for another connection object, or one whose reader is detached is
    // passed over, so SubscribeChannels then builds a fresh hub.
    bool serves(const sqldb::Connection* c) const {
        return !dead_ && connection_.lock().get() == c && reader_.attached();
    }
    bool empty() const { return channels_.isEmpty(); }

    // If any channel fails, its new empty entry is removed and listener is dropped from every
    // channel this call already handled, so the call returns false with the reason in error.
    bool subscribe(TMxEvent* listener, const QStringList& channels, QString* error) {
        QStringList added;
        for (const QString& channel : channels) {
            QList<QPointer<TMxEvent>>& list = channels_[channel];
            // operator[] inserts an empty list for an unknown name, so an empty list means a
            // channel not yet listened to: channels {"a","b"} on a new hub send listen("a") and
            // then listen("b").
            if (list.isEmpty() && !listen(channel, error)) {
                // Removes the entry operator[] just made, so the map holds only channels that are
                // actually listened to.
                channels_.remove(channel);
                for (const QString& undo : added)
                    drop(listener, undo);
                return false;
            }
            // A repeated name or a repeated subscribe does not add listener twice, so it gets each
            // notification once.
            if (!list.contains(listener))
                list << listener;
            added << channel;
        }
        return true;
    }

    // Takes a copy of the keys, because drop erases entries from channels_ and may retire the hub
    // while the loop runs.
    void unsubscribe(TMxEvent* listener) {
        const QStringList names = channels_.keys();
        for (const QString& channel : names)
            drop(listener, channel);
    }

    // Leaves the hub list at once; the object goes when nothing runs in it.
    void retire();

private:
    // Fails with kNotOpen when the connection is freed or closed or the reader is detached. A
    // SqlError from the listen becomes a message with the channel and the trimmed server text;
    // other exceptions pass through.
    bool listen(const QString& channel, QString* error) {
        const std::shared_ptr<sqldb::Connection> c = connection_.lock();
        if (!c || !c->isOpen() || !reader_.attached()) {
            *error = kNotOpen;
            return false;
        }
        try {
            reader_.listen(*c, channel);
        } catch (const sqldb::SqlError& e) {
            *error = QStringLiteral("Канал \"%1\" нельзя прослушивать: %2").arg(channel, e.message().trimmed());
            return false;
        }
        return true;
    }

    void drop(TMxEvent* listener, const QString& channel) {
        auto it = channels_.find(channel);
        if (it == channels_.end())
            return;
        it->removeAll(QPointer<TMxEvent>(listener));
        // Also clears the null pointers that destroyed listeners leave behind.
        it->removeAll(QPointer<TMxEvent>());
        if (!it->isEmpty())
            return;
        channels_.erase(it);
        const std::shared_ptr<sqldb::Connection> c = connection_.lock();
        // A name the session cannot be sent now (its encoding) stays
        // listened to until the last channel goes, which ends them all.
        if (c && c->isOpen() && !reader_.unlisten(*c, channel) && channels_.isEmpty())
            reader_.unlistenAll(*c);
        // A hub with no channels left retires at once rather than waiting for Watch.
        if (channels_.isEmpty())
            retire();
    }

    // Runs fn for each started listener of the channels that pass, once
    // each, then lets a retired hub go.
    template <class Fn> void forListeners(const std::function<bool(const QString&)>& channelPasses, Fn fn) {
        // Collects the listeners first, without duplicates, so a listener on two passing channels
        // runs once and callbacks that change channels_ do not disturb this walk.
        QList<QPointer<TMxEvent>> listeners;
        for (auto it = channels_.cbegin(); it != channels_.cend(); ++it)
            if (channelPasses(it.key()))
                for (const QPointer<TMxEvent>& l : it.value())
                    if (l && !listeners.contains(l))
                        listeners << l;
        // While dispatching_ is above zero, finishIfRetired does not delete the hub, so a listener
        // that stops itself returns into an object that still exists.
        ++dispatching_;
        // Checks each pointer again, because an earlier callback may have destroyed a later
        // listener.
        for (const QPointer<TMxEvent>& l : listeners)
            if (l)
                fn(*l);
        --dispatching_;
        finishIfRetired();
    }

    void Notified(const QString& channel, const QString& payload) {
        forListeners([&](const QString& c) { return c == channel; },
                     [&](TMxEvent& l) { l.Notified(channel, payload); });
    }

    // A notification that cannot be read reaches the listeners of its
    // channel as an error; one whose channel name cannot be read, those of
    // every channel named outside ASCII (a name of ASCII reads alike in
    // every encoding).
    void Unreadable(const QString& channel, const QString& reason) {
        // An empty channel means the name itself could not be read, which picks the message
        // without a name.
        const QString message =
            channel.isEmpty()
                ? QStringLiteral("Уведомление канала с именем вне ASCII не принято: %1").arg(reason)
                : QStringLiteral("Уведомление канала \"%1\" не принято: %2").arg(channel, reason);
        forListeners(
            [&](const QString& c) { return channel.isEmpty() ? !QtPrivate::isAscii(QStringView(c)) : c == channel; },
            [&](TMxEvent& l) { l.NotificationRefused(message); });
    }

    // Returns at once while the session is usable. Otherwise it empties the map and retires before
    // telling the listeners, so their ConnectionLost finds no subscriptions and no unlisten is
    // sent on the lost session.
    void Watch() {
        const std::shared_ptr<sqldb::Connection> c = connection_.lock();
        if (c && c->isOpen() && reader_.attached())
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
                l->ConnectionLost(QStringLiteral("Соединение прослушивателя событий потеряно"));
        --dispatching_;
        finishIfRetired();
    }

    // Uses deleteLater, so even a retire called from inside Watch or a dispatch leaves the object
    // alive until control returns to the event loop.
    void finishIfRetired() {
        if (dead_ && dispatching_ == 0)
            deleteLater();
    }

    static inline const QString kNotOpen = QStringLiteral("Соединение прослушивателя событий не открыто");

    std::weak_ptr<sqldb::Connection> connection_;
    sqldb::PgNotificationReader reader_;
    // An entry exists only while its channel is listened to; drop erases a channel once its list
    // empties.
    QHash<QString, QList<QPointer<TMxEvent>>> channels_;
    QTimer watch_;
    int dispatching_ = 0;
    // Set once by retire and never cleared.
    bool dead_ = false;
};

// Hubs that have not retired; retire removes a hub before its deletion is scheduled.
std::vector<TChannelHub*>& Hubs() {
    static std::vector<TChannelHub*> hubs;
    return hubs;
}

// dead_ makes repeated calls do nothing. Stopping the watch and detaching the reader end all
// callbacks, and erasing the hub from Hubs() keeps SubscribeChannels from finding it.
void TChannelHub::retire() {
    if (dead_)
        return;
    dead_ = true;
    watch_.stop();
    reader_.detach();
    std::erase(Hubs(), this);
    finishIfRetired();
}

} // namespace

bool SubscribeChannels(TMxEvent* listener, const std::shared_ptr<sqldb::Connection>& connection,
                       const QStringList& channels, QString* error) {
    // A session lost since the last statement is opened again first, as
    // for any statement.
    try {
        // A failure is ignored here, because listen then reports the session as not open or
        // returns the server's error.
        connection->ensureLive();
    } catch (const std::exception&) {
        // the listen below meets what is left
    }
    TChannelHub* hub = nullptr;
    // If more than one hub serves the connection, the last one in the list is used.
    for (TChannelHub* h : Hubs())
        if (h->serves(connection.get()))
            hub = h;
    if (!hub) {
        hub = new TChannelHub(connection);
        Hubs().push_back(hub);
    }
    const bool ok = hub->subscribe(listener, channels, error);
    // A new hub whose subscribe failed, or that got an empty channel list, would otherwise keep
    // polling with nothing to serve.
    if (hub->empty())
        hub->retire();
    return ok;
}

void UnsubscribeChannels(TMxEvent* listener) {
    // Loops over a copy, because unsubscribe can retire a hub, which erases it from Hubs() during
    // the loop.
    const std::vector<TChannelHub*> hubs = Hubs();
    for (TChannelHub* h : hubs)
        h->unsubscribe(listener);
}

} // namespace tamsel::host
