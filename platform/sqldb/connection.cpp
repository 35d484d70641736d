#include "platform/sqldb/connection.h"

#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/sqliteapi.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <atomic>
#include <sqlite3.h>

namespace tamsel::sqldb {

namespace {

std::atomic<int> connectionCounter{0};

QString isolationName(Isolation i) {
    switch (i) {
    case Isolation::ReadUncommitted: return QStringLiteral("READ UNCOMMITTED");
    case Isolation::ReadCommitted: return QStringLiteral("READ COMMITTED");
    case Isolation::RepeatableRead: return QStringLiteral("REPEATABLE READ");
    case Isolation::Serializable: return QStringLiteral("SERIALIZABLE");
    case Isolation::Unchanged: break;
    }
    return {};
}

} // namespace

Connection::Connection(const ConnectParams& params) : params_(params) {
    name_ = QStringLiteral("tamsel_connection_%1").arg(++connectionCounter);
    if (params_.unavailable.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(params_.qtDriver, name_);
        if (!db.isValid())
            params_.unavailable = QStringLiteral("Database driver \"%1\" is not available").arg(params_.qtDriver);
    }
}

Connection::~Connection() {
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen()) {
                if (inTransaction())
                    db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

QSqlDatabase Connection::database() const { return QSqlDatabase::database(name_, false); }

void Connection::setDatabaseName(const QString& name) { params_.database = name; }

bool Connection::isSqlite() const { return params_.qtDriver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0; }
bool Connection::isPostgres() const { return params_.qtDriver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0; }

bool Connection::open(const QString& user, const QString& password) {
    lastError_.clear();
    if (!params_.unavailable.isEmpty()) {
        lastError_ = params_.unavailable;
        return false;
    }
    QSqlDatabase db = database();
    if (db.isOpen())
        return true;
    db.setDatabaseName(params_.database);
    db.setHostName(params_.host);
    db.setPort(params_.port);
    QString options = params_.options;
    if (isSqlite() && params_.readOnly)
        options += (options.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    db.setUserName(user);
    db.setPassword(password);
    bool ok = db.open();
    // The password stays with the driver only as long as logging on takes.
    db.setPassword(QString());
    if (!ok) {
        QString text = db.lastError().text();
        if (!password.isEmpty())
            text.replace(password, QStringLiteral("***"));
        lastError_ = text.isEmpty() ? QStringLiteral("Connection failed") : text;
        return false;
    }
    inTransaction_ = false;
    try {
        applySessionSettings();
    } catch (const SqlError& e) {
        lastError_ = e.message();
        db.close();
        return false;
    }
    return true;
}

void Connection::applySessionSettings() {
    QSqlDatabase db = database();
    QSqlQuery q(db);
    if (isPostgres()) {
        QString level = isolationName(params_.isolation);
        if (!level.isEmpty() &&
            !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") + level))
            fail(QStringLiteral("Setting the isolation level failed"), q.lastError().text());
        if (params_.readOnly && !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))
            fail(QStringLiteral("Setting read-only mode failed"), q.lastError().text());
    } else if (isSqlite() && params_.isolation == Isolation::ReadUncommitted) {
        q.exec(QStringLiteral("PRAGMA read_uncommitted = 1"));
    }
}

void Connection::close() {
    QSqlDatabase db = database();
    if (db.isOpen()) {
        if (inTransaction())
            db.rollback();
        db.close();
    }
    inTransaction_ = false;
}

bool Connection::isOpen() const { return database().isOpen(); }

void Connection::fail(const QString& what, const QString& driverText) {
    throw SqlError(driverText.trimmed().isEmpty() ? what : driverText.trimmed());
}

void Connection::begin() {
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw SqlError(QStringLiteral("Cannot start a transaction: the connection is not open"));
    if (!db.transaction())
        fail(QStringLiteral("Cannot start a transaction"), db.lastError().text());
    inTransaction_ = true;
}

void Connection::commit() {
    QSqlDatabase db = database();
    if (!db.commit())
        fail(QStringLiteral("Commit failed"), db.lastError().text());
    inTransaction_ = false;
}

void Connection::rollback() {
    QSqlDatabase db = database();
    if (!db.rollback())
        fail(QStringLiteral("Rollback failed"), db.lastError().text());
    inTransaction_ = false;
}

void Connection::beginImmediate() {
    if (!isSqlite()) {
        begin();
        return;
    }
    execDirect(QStringLiteral("BEGIN IMMEDIATE"));
    inTransaction_ = true;
}

void Connection::lockKey(const QString& key) {
    if (!isPostgres())
        return;
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))")))
        fail(QStringLiteral("Lock failed"), q.lastError().text());
    q.addBindValue(key);
    if (!q.exec())
        fail(QStringLiteral("Lock failed"), q.lastError().text());
}

bool Connection::inTransaction() const {
    QSqlDatabase db = database();
    if (!db.isOpen())
        return false;
    if (sqlite3* h = SqliteHandle(db))
        return sqlite3_get_autocommit(h) == 0;
    return inTransaction_;
}

bool Connection::hasSeveralStatements(const QString& text) const {
    sqlite3* h = SqliteHandle(database());
    if (!h)
        return false;
    QByteArray sql = text.toUtf8();
    const char* tail = sql.constData();
    const char* end = tail + sql.size();
    int statements = 0;
    while (tail < end) {
        sqlite3_stmt* st = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(h, tail, int(end - tail), &st, &next) != SQLITE_OK) {
            // A later statement may depend on an earlier one (a table created
            // first), so a failure after a complete statement still counts.
            return statements > 0;
        }
        if (st) {
            ++statements;
            sqlite3_finalize(st);
        }
        if (statements > 1)
            return true;
        if (!next || next == tail)
            break;
        tail = next;
    }
    return statements > 1;
}

void Connection::execSqliteScript(const QString& text, const std::vector<std::pair<QString, QVariant>>& params) {
    sqlite3* h = SqliteHandle(database());
    if (!h)
        throw SqlError(QStringLiteral("The connection is not an open SQLite database"));
    QByteArray sql = text.toUtf8();
    const char* tail = sql.constData();
    const char* end = tail + sql.size();
    while (tail < end) {
        sqlite3_stmt* st = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(h, tail, int(end - tail), &st, &next) != SQLITE_OK)
            throw SqlError(QString::fromUtf8(sqlite3_errmsg(h)));
        if (st) {
            for (int i = 1, n = sqlite3_bind_parameter_count(st); i <= n; ++i) {
                const char* pname = sqlite3_bind_parameter_name(st, i);
                if (!pname)
                    continue;
                QString name = QString::fromUtf8(pname + 1);
                for (const auto& [k, v] : params)
                    if (k.compare(name, Qt::CaseInsensitive) == 0) {
                        BindSqliteValue(st, i, v);
                        break;
                    }
            }
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                QString msg = QString::fromUtf8(sqlite3_errmsg(h));
                sqlite3_finalize(st);
                throw SqlError(msg);
            }
            sqlite3_finalize(st);
        }
        if (!next || next == tail)
            break;
        tail = next;
    }
}

void Connection::execDirect(const QString& text) {
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw SqlError(QStringLiteral("The connection is not open"));
    if (isSqlite()) {
        execSqliteScript(text, {});
        return;
    }
    QSqlQuery q(db);
    if (!q.exec(text))
        fail(QStringLiteral("Statement failed"), q.lastError().text());
}

} // namespace tamsel::sqldb
