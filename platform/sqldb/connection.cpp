#include "platform/sqldb/connection.h"

#include "platform/sqldb/boundrun.h"
#include "platform/sqldb/odbcpgrows.h"
#include "platform/sqldb/odbcwarnings.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgservererror.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/pgsessionwatch.h"
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/sqliteapi.h"
#include "platform/sqldb/sqlitecells.h"
#include "platform/sqldb/sqlitewatch.h"
#include "platform/sqldb/transactioncontrol.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <atomic>
#include <optional>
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

// The value text of key in a ";"-separated option text (key=value); none
// when the text does not set the key.
std::optional<QString> optionText(const QString& options, const QString& key) {
    for (const QString& item : options.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (item.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return item.section(QLatin1Char('='), 1).trimmed();
    return std::nullopt;
}

// The whole-number value of key in a ";"-separated option text, or fallback.
int optionValue(const QString& options, const QString& key, int fallback) {
    const std::optional<QString> text = optionText(options, key);
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? value : fallback;
}

// Why a transaction failed, as the user reads it.
const char kLostReason[] = "Соединение с сервером было потеряно во время транзакции: сервер отменил ее, и ничего из "
                           "сделанного в ней не сохранено.";
const char kThrownAwayReason[] = "Транзакция отменена целиком после ошибки команды (так отменяет ее, например, драйвер "
                                 "ODBC с параметром Protocol=7.4-1): ничего из сделанного в ней не сохранено.";
const char kRolledBackBySqlReason[] =
    "Транзакция, начатая StartTransaction, отменена командой SQL скрипта (ROLLBACK или COMMIT отмененной "
    "транзакции): ничего из сделанного в ней до этой команды не сохранено.";
const char kCommitRolledBack[] = "Транзакция не подтверждена: сервер отменил ее вместо подтверждения (ROLLBACK), так "
                                 "как одна из ее команд не выполнилась. Ничего из сделанного в ней не сохранено.";
const char kCommitRefused[] = "Транзакция не подтверждена: сервер отказался ее подтвердить, и ничего из сделанного в "
                              "ней не сохранено.";
const char kRefusedBySqlReason[] = "Транзакция, начатая StartTransaction, отменена: сервер отказался подтвердить ее по "
                                   "команде SQL скрипта (COMMIT), и ничего из сделанного в ней не сохранено.";
const char kUntilEnded[] = "Команды не выполняются, пока транзакция не будет завершена: RollBack (или rollback, если "
                           "ее начала команда SQL скрипта).";

// A COMMIT the server refused, told with its reason and SQLSTATE (the
// server's error, as the driver reported it).
SqlError commitRefused(const SqlError& server) {
    return SqlError(QString::fromUtf8(kCommitRefused) + QLatin1Char('\n') + server.message(), server.nativeCode());
}

// The error being handled, its message followed by note (a SqlError keeps
// its code and kind).
[[noreturn]] void rethrowWithNote(const QString& note) {
    try {
        throw;
    } catch (const SqlError& e) {
        throw SqlError(e.message() + QLatin1Char('\n') + note, e.nativeCode(), e.busy(), e.stopped());
    } catch (const std::exception& e) {
        throw SqlError(QString::fromUtf8(e.what()) + QLatin1Char('\n') + note);
    }
}

// Hands the connection's statements back to the driver alone before it closes.
void unwatch(const QSqlDatabase& db) {
    if (sqlite3* h = SqliteHandle(db))
        UnwatchSqliteStatements(h);
}

// Adds key=value to a ";"-separated option text unless the text sets the key.
void addDefault(QString& options, const QString& key, const QString& value) {
    if (optionText(options, key))
        return;
    if (!options.trimmed().isEmpty() && !options.trimmed().endsWith(QLatin1Char(';')))
        options += QLatin1Char(';');
    options += key + QLatin1Char('=') + value;
}

} // namespace

QString EffectiveConnectOptions(const ConnectParams& params) {
    QString options = params.options;
    const QString& driver = params.qtDriver;
    if (driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0) {
        // Several programs drawing ids from one file wait for each other's
        // write lock; 30 s covers heavy contention on a slow disk.
        addDefault(options, QStringLiteral("QSQLITE_BUSY_TIMEOUT"), QStringLiteral("30000"));
        if (params.readOnly && !options.contains(QLatin1String("QSQLITE_OPEN_READONLY"), Qt::CaseInsensitive))
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    } else if (driver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0) {
        // A server that cannot be reached, or stops answering, is noticed:
        // the connect gives up, and a dead peer is found by keepalives (and
        // by unacknowledged data) within about a minute.
        addDefault(options, QStringLiteral("connect_timeout"), QStringLiteral("15"));
        addDefault(options, QStringLiteral("keepalives"), QStringLiteral("1"));
        addDefault(options, QStringLiteral("keepalives_idle"), QStringLiteral("30"));
        addDefault(options, QStringLiteral("keepalives_interval"), QStringLiteral("10"));
        addDefault(options, QStringLiteral("keepalives_count"), QStringLiteral("3"));
        addDefault(options, QStringLiteral("tcp_user_timeout"), QStringLiteral("60000"));
    }
    return options;
}

Connection::Connection(const ConnectParams& params) : params_(params) {
    name_ = QStringLiteral("tamsel_connection_%1").arg(++connectionCounter);
    if (isOdbc())
        KeepOdbcDriverWarningsInside();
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
                closeDriver(db);
            }
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

QSqlDatabase Connection::database() const { return QSqlDatabase::database(name_, false); }

void Connection::setDatabaseName(const QString& name) { params_.database = name; }

bool Connection::isSqlite() const { return params_.qtDriver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0; }
bool Connection::isPostgres() const { return params_.qtDriver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0; }
bool Connection::isOdbc() const { return params_.qtDriver.compare(QLatin1String("QODBC"), Qt::CaseInsensitive) == 0; }
bool Connection::isPgOdbc() const { return isOdbc() && IsOdbcToPostgres(database().driver()); }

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
    db.setConnectOptions(EffectiveConnectOptions(params_));
    db.setUserName(user);
    db.setPassword(password);
    std::optional<TOdbcSessionCapture> capture;
    if (isOdbc())
        capture.emplace();
    bool ok = db.open();
    // The password stays with the driver only as long as logging on takes.
    db.setPassword(QString());
    if (!ok) {
        QString text = RemoveParameterValues(db.lastError().text());
        if (!password.isEmpty())
            text.replace(password, QStringLiteral("***"));
        lastError_ = text.isEmpty() ? QStringLiteral("Connection failed") : text;
        return false;
    }
    inTransaction_ = false;
    joined_ = false;
    failed_.reset();
    failedByLoss_ = false;
    lossNoted_ = false;
    if (capture)
        tieOdbcSession(*capture);
    else
        session_ = WatchPgSession(PgSessionOf(db.driver()));
    if (isPostgres())
        WordPgNotices(PgSessionOf(db.driver()));
    try {
        applySessionSettings();
    } catch (const SqlError& e) {
        lastError_ = e.message();
        closeDriver(db);
        return false;
    }
    if (isPostgres())
        db.driver()->setProperty(kStandardStringsAtOpen,
                                 PgParameterStatus(db.driver(), "standard_conforming_strings"));
    // Qt's driver's own default wait for a lock is 5 s. The write-back
    // finds rows through the program's reading of SQLite's values.
    if (sqlite3* h = SqliteHandle(db)) {
        WatchSqliteStatements(h, optionValue(db.connectOptions(), QStringLiteral("QSQLITE_BUSY_TIMEOUT"), 5000));
        RegisterSqliteReadAs(h);
    }
    opened_ = true;
    return true;
}

void Connection::tieOdbcSession(TOdbcSessionCapture& capture) {
    QSqlDatabase db = database();
    // The ODBC driver of PostgreSQL reads a few settings as it logs on; a
    // statement shows the session where it read none.
    if (!capture.session() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("select 1"));
    }
    AttachOdbcSession(db.driver(), capture.session());
    session_ = WatchPgSession(capture.session());
}

void Connection::closeDriver(QSqlDatabase& db) {
    ForgetPgSession(PgSessionOf(db.driver()));
    ForgetPgSession(PgOdbcSessionOf(db.driver()));
    DetachOdbcSession(db.driver());
    unwatch(db);
    db.close();
    session_.reset();
}

void Connection::applySessionSettings() {
    QSqlDatabase db = database();
    QSqlQuery q(db);
    // A PostgreSQL server reached through ODBC runs its sessions as the
    // program's own driver's: the ODBC driver writes and reads date-times
    // without a zone, in the session's.
    if (isPgOdbc())
        ApplyPgSessionSettings(db);
    if (isPostgres()) {
        ApplyPgSessionSettings(db);
        QString level = isolationName(params_.isolation);
        if (!level.isEmpty() &&
            !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") + level))
            fail(QStringLiteral("Setting the isolation level failed"), q.lastError());
        if (params_.readOnly && !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))
            fail(QStringLiteral("Setting read-only mode failed"), q.lastError());
        if (params_.statementTimeout > 0 &&
            !q.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(params_.statementTimeout) * 1000)))
            fail(QStringLiteral("Setting the statement time limit failed"), q.lastError());
    } else if (isSqlite() && params_.isolation == Isolation::ReadUncommitted) {
        q.exec(QStringLiteral("PRAGMA read_uncommitted = 1"));
    }
}

void Connection::close() {
    QSqlDatabase db = database();
    if (db.isOpen()) {
        if (inTransaction() && !lost())
            db.rollback();
        closeDriver(db);
    }
    inTransaction_ = false;
    joined_ = false;
    failed_.reset();
    failedByLoss_ = false;
    opened_ = false;
}

bool Connection::isOpen() const { return database().isOpen(); }

bool Connection::lost() const {
    if (!opened_)
        return false;
    // The watch knows of a session the ODBC driver freed while Qt's driver
    // still stands open; nothing looks into a freed session.
    if (session_)
        return session_->gone();
    const QSqlDatabase db = database();
    return !SessionAlive(db.driver());
}

bool Connection::reopen(const QString& user, const QString& password) {
    {
        QSqlDatabase db = database();
        if (db.isOpen())
            closeDriver(db);
    }
    inTransaction_ = false;
    joined_ = false;
    failed_.reset();
    failedByLoss_ = false;
    savepoints_ = 0;
    // A failed attempt leaves the connection lost, so the next statement
    // tries again.
    return open(user, password);
}

quint64 Connection::transactionsEnded() const { return session_ ? session_->transactionsEnded() : 0; }

void Connection::noteLostTransaction() {
    if (lossNoted_ || !lost())
        return;
    lossNoted_ = true;
    if (!inTransaction_ && !(session_ && session_->inTransaction()) && !failed_)
        return;
    failed_ = QString::fromUtf8(kLostReason);
    failedByLoss_ = true;
    lostUntold_ = true;
}

void Connection::failTransaction(const QString& reason) {
    if (!failed_)
        failed_ = reason;
}

void Connection::endFailedTransaction() noexcept {
    const bool live = !lost();
    failed_.reset();
    failedByLoss_ = false;
    const bool own = inTransaction_ && !joined_;
    inTransaction_ = false;
    joined_ = false;
    if (!live)
        return;
    try {
        // What the session holds open (the rest of an aborted transaction,
        // or the ODBC driver's next one) goes; the ODBC driver commits
        // each statement again.
        QSqlDatabase db = database();
        if (own && isOdbc())
            db.rollback();
        if (transactionOpen())
            execPlain(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

void Connection::forgetTransaction() {
    if (inTransaction_ || failedByLoss_)
        lostUntold_ = true;
    inTransaction_ = false;
    joined_ = false;
    failed_.reset();
    failedByLoss_ = false;
}

bool Connection::takeLostTransaction() {
    noteLostTransaction();
    // A failed transaction of the script's own SQL has nobody else to end it.
    if (failedByLoss_ && !inTransaction_) {
        failed_.reset();
        failedByLoss_ = false;
    }
    return std::exchange(lostUntold_, false);
}

void Connection::ensureLive(const QString& text) {
    noteLostTransaction();
    if (failed_) {
        const QString reason = *failed_;
        const TTransactionControl control = ScanTransactionControl(text);
        // The script ends a transaction its own SQL began; the program's is
        // ended by Commit or RollBack.
        if (!inTransaction_ && (control.commits || control.rollsBack)) {
            const bool byLoss = failedByLoss_;
            endFailedTransaction();
            if (control.commits)
                throw SqlError(QStringLiteral("Транзакция не подтверждена. ") + reason);
            if (byLoss)
                throw SqlError(reason);
            return;
        }
        // A reason that quotes the server's message gets a line of its own.
        throw SqlError(reason + (reason.contains(QLatin1Char('\n')) ? QLatin1Char('\n') : QLatin1Char(' ')) +
                       QString::fromUtf8(kUntilEnded));
    }
    if (!reconnector_ || reconnecting_ || inTransaction_ || !lost())
        return;
    reconnecting_ = true;
    try {
        reconnector_(*this);
    } catch (...) {
        reconnecting_ = false;
        throw;
    }
    reconnecting_ = false;
}

void Connection::fail(const QString& what, const QSqlError& error) {
    throw DriverError(error, what, database().driver());
}

void Connection::begin() {
    ensureLive();
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw SqlError(QStringLiteral("Cannot start a transaction: the connection is not open"));
    // A transaction the script's own SQL began on a PostgreSQL session is
    // joined: the drivers would begin none of their own there (Qt's
    // PostgreSQL driver's BEGIN only warns), and the ODBC driver would
    // commit the script's work as it turns its autocommit off.
    if (!inTransaction_ && reachesPostgres() && transactionOpen()) {
        inTransaction_ = true;
        joined_ = true;
        return;
    }
    if (!db.transaction())
        fail(QStringLiteral("Cannot start a transaction"), db.lastError());
    inTransaction_ = true;
}

void Connection::commit() {
    QSqlDatabase db = database();
    noteLostTransaction();
    if (!db.isOpen() || failedByLoss_) {
        const bool lost = inTransaction_ || failedByLoss_;
        forgetTransaction();
        throw SqlError(lost ? QStringLiteral("The connection was lost: its transaction was not committed")
                            : QStringLiteral("Cannot commit: the connection is not open"));
    }
    if (failed_) {
        const QString reason = *failed_;
        endFailedTransaction();
        throw SqlError(QStringLiteral("Транзакция не подтверждена. ") + reason);
    }
    const quint64 endedBefore = transactionsEnded();
    // A joined transaction is the session's own: the statement ends it.
    const bool own = !joined_;
    bool committed;
    QSqlError error;
    if (joined_) {
        QSqlQuery q(db);
        committed = q.exec(QStringLiteral("COMMIT"));
        error = q.lastError();
    } else {
        committed = db.commit();
        error = db.lastError();
    }
    const bool ended = transactionsEnded() != endedBefore;
    if (!committed && !ended)
        fail(QStringLiteral("Commit failed"), error);
    inTransaction_ = false;
    joined_ = false;
    if (!ended || session_->lastEndStored())
        return;
    // The transaction is over, and nothing of it is stored. A COMMIT the
    // server refused (a deferred key broken, a serialization failure) is
    // told with the server's reason and SQLSTATE, so that the script can
    // tell a failure worth trying again; one of a transaction that had
    // failed is answered with ROLLBACK (Qt's PostgreSQL driver reports that
    // without a reason, the ODBC driver as a success).
    std::optional<SqlError> refusal;
    if (session_->lastEnd() == TPgSessionWatch::End::Refused)
        refusal = DriverError(error, QStringLiteral("Commit failed"), db.driver());
    // The ODBC driver turns its autocommit on again only after a commit that
    // succeeded: left off, the next statement would begin a transaction
    // nobody commits.
    if (!committed && own && isOdbc() && !db.rollback()) {
        inTransaction_ = true;
        failTransaction(QStringLiteral("Драйвер ODBC не вернулся к подтверждению каждой команды после неудавшегося "
                                       "подтверждения транзакции: ") +
                        db.lastError().text());
    }
    if (refusal)
        throw commitRefused(*refusal);
    throw SqlError(QString::fromUtf8(kCommitRolledBack));
}

void Connection::rollback() {
    QSqlDatabase db = database();
    noteLostTransaction();
    if (!db.isOpen() || failedByLoss_) {
        const bool lost = inTransaction_ || failedByLoss_;
        forgetTransaction();
        throw SqlError(lost ? QStringLiteral("The connection was lost: the server rolled its transaction back")
                            : QStringLiteral("Cannot roll back: the connection is not open"));
    }
    if (failed_) {
        endFailedTransaction();
        return;
    }
    // A joined transaction is the session's own, which the ROLLBACK below
    // ends.
    if (!joined_ && !db.rollback())
        fail(QStringLiteral("Rollback failed"), db.lastError());
    inTransaction_ = false;
    joined_ = false;
    // The drivers end only what they began themselves.
    if (transactionOpen())
        execPlain(QStringLiteral("ROLLBACK"));
}

bool Connection::transactionLost() const { return inTransaction_ && (!database().isOpen() || lost()); }

void Connection::execPlain(const QString& text) {
    QSqlQuery q(database());
    if (!q.exec(text))
        fail(QStringLiteral("Statement failed"), q.lastError());
}

Connection::AtomicScope Connection::beginAtomic() {
    AtomicScope scope;
    // A transaction the script's own SQL began is joined as the program's is:
    // a transaction of the program's own would end it.
    if (!transactionOpen()) {
        begin();
        scope.kind = AtomicScope::OwnTransaction;
    } else if (hasSavepoints()) {
        scope.endedBefore = transactionsEnded();
        scope.kind = AtomicScope::Savepoint;
        scope.savepoint = QStringLiteral("tamsel_sp_%1").arg(++savepoints_);
        execPlain(QStringLiteral("SAVEPOINT ") + scope.savepoint);
    }
    return scope;
}

void Connection::commitAtomic(const AtomicScope& scope) {
    switch (scope.kind) {
    case AtomicScope::OwnTransaction: commit(); break;
    case AtomicScope::Savepoint: execPlain(QStringLiteral("RELEASE SAVEPOINT ") + scope.savepoint); break;
    case AtomicScope::Joined: break;
    }
}

void Connection::rollbackAtomic(const AtomicScope& scope) noexcept {
    // The failure that brought us here is the one to report; a transaction
    // that could not be kept has failed, and says so from now on.
    undoAtomic(scope);
}

std::optional<QString> Connection::undoAtomic(const AtomicScope& scope) noexcept {
    try {
        switch (scope.kind) {
        case AtomicScope::OwnTransaction:
            if (transactionLost())
                forgetTransaction();
            else
                rollback();
            break;
        case AtomicScope::Savepoint:
            noteLostTransaction();
            if (failed_)
                return failed_;
            // The savepoint went with a transaction that ended under the
            // statement (the ODBC driver rolls the whole transaction back
            // after an error when so set): there is nothing to roll back
            // to, and the ODBC driver would begin a new transaction for it.
            if (transactionsEnded() != scope.endedBefore) {
                failTransaction(QString::fromUtf8(kThrownAwayReason));
                return failed_;
            }
            try {
                execPlain(QStringLiteral("ROLLBACK TO SAVEPOINT ") + scope.savepoint);
                execPlain(QStringLiteral("RELEASE SAVEPOINT ") + scope.savepoint);
            } catch (const std::exception& e) {
                failTransaction(QStringLiteral("Отменить неудавшуюся команду в транзакции не удалось (%1), и "
                                               "транзакция не может продолжаться: ничего из сделанного в ней не "
                                               "будет сохранено.")
                                    .arg(QString::fromUtf8(e.what())));
                return failed_;
            }
            break;
        case AtomicScope::Joined: break;
        }
    } catch (...) {
    }
    return std::nullopt;
}

void Connection::atomically(const std::function<void()>& work) {
    const AtomicScope scope = beginAtomic();
    try {
        work();
    } catch (...) {
        if (const std::optional<QString> problem = undoAtomic(scope))
            rethrowWithNote(*problem);
        throw;
    }
    commitAtomic(scope);
}

void Connection::statement(const QString& text, const std::function<void()>& work) {
    if (!reachesPostgres()) {
        work();
        return;
    }
    const TTransactionControl control = ScanTransactionControl(text);
    // Reals and money are read and written as the session has them now;
    // the question would be the transaction's first query, after which the
    // server refuses the transaction's own settings.
    if (!control.setsTransaction && !control.exportsSnapshot) {
        QSqlDatabase db = database();
        SettlePgOutputSettings(db);
    }
    // A prepared transaction is neither stored nor rolled back: it waits
    // for COMMIT PREPARED or ROLLBACK PREPARED of any session. The
    // program's transaction is ended by Commit or RollBack.
    if (control.prepares && inTransaction_)
        throw SqlError(QStringLiteral("PREPARE TRANSACTION не выполняется внутри транзакции, начатой "
                                      "StartTransaction: ее завершают Commit или RollBack. Подготовить транзакцию "
                                      "можно в транзакции, начатой командой SQL скрипта (begin)."));
    // The server refuses the transaction's own settings in a savepoint, and
    // takes them only before the transaction's first query.
    const bool outsideSavepoint =
        control.any || control.exportsSnapshot ||
        (control.setsTransaction && !(session_ && session_->queriedInTransaction()));
    if (!outsideSavepoint && transactionOpen()) {
        atomically(work);
        return;
    }
    const quint64 endedBefore = transactionsEnded();
    const bool openBefore = transactionOpen();
    try {
        work();
    } catch (const SqlError& e) {
        bool refused = false;
        try {
            refused = afterPlainStatement(control, endedBefore, openBefore, &e);
        } catch (const SqlError&) {
            // the statement's own failure is the one to report
        }
        if (refused)
            throw commitRefused(e);
        if (!e.resultUnread() || transactionOpen())
            throw;
        throw SqlError(QStringLiteral("Команда выполнена, и ее изменения сохранены (она шла вне транзакции), но ее "
                                      "результат прочесть нельзя. ") +
                           e.message(),
                       e.nativeCode());
    }
    afterPlainStatement(control, endedBefore, openBefore, nullptr);
}

bool Connection::afterPlainStatement(const TTransactionControl& control, quint64 endedBefore, bool openBefore,
                                     const SqlError* failure) {
    const bool failed = failure != nullptr;
    // A session lost under a statement that ran outside any transaction
    // lost none of the script's or the program's: what it had open was the
    // ODBC driver's own (for the cursor it reads rows through).
    if (!openBefore && !control.any && lost())
        lossNoted_ = true;
    if (transactionsEnded() == endedBefore)
        return false;
    const bool stored = session_->lastEndStored();
    // The server refused the script's COMMIT (or PREPARE TRANSACTION): the
    // transaction is over, nothing of it stored, and the statement fails
    // with the server's reason. A transaction the script's SQL began has
    // ended so; the program's fails with that reason until RollBack.
    if (failed && session_->lastEnd() == TPgSessionWatch::End::Refused) {
        if (inTransaction_)
            failTransaction(QString::fromUtf8(kRefusedBySqlReason) + QLatin1Char('\n') + failure->message());
        return true;
    }
    // The script's own statement ended the transaction as it meant to,
    // or the transaction went with a failure (the ODBC driver's roll-back).
    const bool meant = control.any && !failed;
    if (inTransaction_) {
        if (stored && meant) {
            // The script committed the work so far: the program's
            // transaction goes on (the ODBC driver begins the next one by
            // itself, but for a transaction the program joined, whose
            // autocommit it never turned off; the program's next one is a
            // driver's transaction as any).
            if ((isPostgres() || joined_) && !session_->inTransaction()) {
                joined_ = false;
                if (!database().transaction())
                    failTransaction(QStringLiteral("Транзакцию, начатую StartTransaction, после команды COMMIT "
                                                   "скрипта продолжить не удалось: ") +
                                    database().lastError().text());
            }
            return false;
        }
        failTransaction(QString::fromUtf8(meant ? kRolledBackBySqlReason : kThrownAwayReason));
    } else if (!stored && !meant && openBefore) {
        // The ODBC driver threw away a transaction the script's SQL began.
        // (One it began and ended under the statement by itself, for the
        // cursor it reads rows through, was nobody else's.)
        failTransaction(QString::fromUtf8(kThrownAwayReason));
    }
    if (control.commits && !stored && !failed)
        throw SqlError(QString::fromUtf8(kCommitRolledBack));
    return false;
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
    CheckTextBinding(database().driver(), {key});
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))")))
        fail(QStringLiteral("Lock failed"), q.lastError());
    q.addBindValue(key);
    if (!q.exec())
        fail(QStringLiteral("Lock failed"), q.lastError());
}

void Connection::lockKeyForSession(const QString& key, bool lock) {
    if (!isPostgres())
        return;
    if (lock)
        ensureLive();
    CheckTextBinding(database().driver(), {key});
    QSqlQuery q(database());
    if (!q.prepare(lock ? QStringLiteral("select pg_advisory_lock(hashtext(?))")
                        : QStringLiteral("select pg_advisory_unlock(hashtext(?))")))
        fail(QStringLiteral("Lock failed"), q.lastError());
    q.addBindValue(key);
    if (!q.exec())
        fail(QStringLiteral("Lock failed"), q.lastError());
}

bool Connection::inTransaction() const {
    QSqlDatabase db = database();
    if (!db.isOpen())
        return false;
    if (sqlite3* h = SqliteHandle(db))
        return sqlite3_get_autocommit(h) == 0;
    return inTransaction_;
}

bool Connection::transactionOpen() const {
    // A failed transaction stays until it is ended; then the server's word
    // (it also settles a statement still being read), then the
    // connection's own.
    if (failed_)
        return true;
    const QSqlDatabase db = database();
    return (db.isOpen() && PgTransactionOpen(db.driver()).value_or(false)) || inTransaction();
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
            throw SqliteError(h);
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
                SqlError error = SqliteError(h);
                sqlite3_finalize(st);
                throw error;
            }
            sqlite3_finalize(st);
        }
        if (!next || next == tail)
            break;
        tail = next;
    }
}

void Connection::execDirect(const QString& text) {
    ensureLive(text);
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw SqlError(QStringLiteral("Соединение с базой данных не открыто"));
    if (isSqlite()) {
        execSqliteScript(text, {});
        return;
    }
    CheckStatementText(db.driver(), text);
    QSqlQuery q(db); // outlives the savepoint of statement()
    statement(text, [&] {
        const TClientCopyWatch copyWatch(db.driver());
        const bool ok = q.exec(TextForDriver(db.driver(), text));
        copyWatch.check();
        if (!ok)
            fail(QStringLiteral("Statement failed"), q.lastError());
    });
}

} // namespace tamsel::sqldb
