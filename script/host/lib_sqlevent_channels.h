// Notification channels of the event listeners, shared per connection.
//
// The PostgreSQL driver subscribes a channel once per session, so one hub
// per connection keeps, for each channel, the started listeners that want
// it: the first one subscribes (LISTEN), the last one to go unsubscribes
// (UNLISTEN), and every notification of a channel reaches each of its
// listeners. A hub also watches its session about once a second while it
// has listeners: when the connection is freed, closed or broken, its
// listeners are told (their error reaction runs) and the hub goes.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace tamsel::sqldb {
class Connection;
}

namespace tamsel::host {

class TMxEvent;

// Subscribes listener to the channels on the connection's session. False,
// with the reason in error and nothing of this call left subscribed, when
// the server or the driver refuses a channel.
bool SubscribeChannels(TMxEvent* listener, const std::shared_ptr<sqldb::Connection>& connection,
                       const QStringList& channels, QString* error);
// Drops every subscription of listener (nothing when it has none).
void UnsubscribeChannels(TMxEvent* listener);

} // namespace tamsel::host
