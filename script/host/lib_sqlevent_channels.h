// Notification channels of the event listeners, shared per connection.
//
// A session listens to a channel once, so one hub per connection keeps,
// for each channel, the started listeners that want it: the first one
// subscribes (LISTEN), the last one to go unsubscribes (UNLISTEN), and
// every notification of a channel reaches each of its listeners. The hub
// reads the session's notifications itself (pgnotifications.h), so that
// channels named outside ASCII are heard; a notification that cannot be
// read (the session's encoding) reaches the listeners it may be for as an
// error. A hub also watches its session about once a second while it has
// listeners: when the connection is freed, closed, broken or opened again
// on a new session, its listeners are told (their error reaction runs) and
// the hub goes.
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
// a channel cannot be heard (pgnotifications.h).
bool SubscribeChannels(TMxEvent* listener, const std::shared_ptr<sqldb::Connection>& connection,
                       const QStringList& channels, QString* error);
// Drops every subscription of listener (nothing when it has none).
void UnsubscribeChannels(TMxEvent* listener);

} // namespace tamsel::host
