// The exception the database layers raise: a database's own message, or a
// layer's message for something it cannot do.
#pragma once

#include <QString>
#include <stdexcept>

namespace tamsel::sqldb {

class SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace tamsel::sqldb
