// One open-able database connection of Qt SQL, as a layer's connection
// component stands for it.
//
// Each Connection owns a QSqlDatabase under a name of its own. Opening keeps
// the failure's message (never the password) for the caller. Transactions
// are tracked here: SQLite is asked through its own API whether one is open,
// the other drivers are tracked by what was begun, committed and rolled back.
// Texts without parameters may hold several statements; on SQLite, whose Qt
// driver refuses that, they run statement by statement through the SQLite
// API.
#pragma once

#include "platform/sqldb/layersettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <vector>

namespace tamsel::sqldb {

class Connection {
public:
    explicit Connection(const ConnectParams& params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectParams& params() const { return params_; }
    // The database name handed to the driver (ADO sets its ODBC string here).
    void setDatabaseName(const QString& name);

    // Logs on; false keeps the failure in lastError(), the password removed.
    bool open(const QString& user, const QString& password);
    void close();
    bool isOpen() const;
    const QString& lastError() const { return lastError_; }

    QSqlDatabase database() const;
    const QString& connectionName() const { return name_; }
    bool isSqlite() const;
    bool isPostgres() const;

    void begin();    // SqlError when the driver refuses
    void commit();   // SqlError when the driver refuses
    void rollback(); // SqlError when the driver refuses
    bool inTransaction() const;
    // Begins a transaction that takes the write lock at once (SQLite's
    // BEGIN IMMEDIATE; a plain begin elsewhere).
    void beginImmediate();
    // Inside a transaction: waits for, then holds until the transaction
    // ends, a lock on the key that every other session asking for the same
    // key waits for (PostgreSQL advisory lock; SQLite's write lock already
    // serializes, other databases nothing).
    void lockKey(const QString& key);

    // Runs a text that needs no parameters and returns no rows; SqlError on failure.
    void execDirect(const QString& text);

    // True when the text holds more than one statement (SQLite only; others false).
    bool hasSeveralStatements(const QString& text) const;
    // Runs every statement of a text on SQLite, binding ":NAME" parameters
    // from the given names (compared without regard to case) and values.
    void execSqliteScript(const QString& text, const std::vector<std::pair<QString, QVariant>>& params);

private:
    void applySessionSettings();
    [[noreturn]] void fail(const QString& what, const QString& driverText);

    ConnectParams params_;
    QString name_;
    QString lastError_;
    bool inTransaction_ = false;
};

} // namespace tamsel::sqldb
