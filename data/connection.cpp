/*
 * Sets up, opens and frees database connections kept in the data module's connection registry.
 * CreateConnectionFromLines checks the name, reads the login keys and layer settings, and fills a
 * free slot. ConnectDatabase then opens the connection, registers the SQLite functions and
 * installs a reconnector; FreeConnection empties the slot again. Failed log-ons go to one
 * module-wide last error and an optional sink. The login keys live in one shared settings object
 * that every set-up overwrites.
 */
#include "data/connection.h"

#include "data/datamd.h"
#include "data/localsettings.h"
#include "data/messagewindow.h"
#include "data/secretbox.h"
#include "data/sqlitefunctions.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "data/transaction.h"
#include "platform/sqldb/adostring.h"
#include "platform/sqldb/drivertype.h"

#include <QRegularExpression>

namespace tamsel::data {

namespace {

// Cleared by each successful open and set by each failed one; shared by all connections.
QString lastError;
std::function<void(const QString&)> errorSink;

// The key that the passwords kept for reconnecting are enciphered with while
// the program runs: made at random, never written anywhere.
const QByteArray& ProcessKey() {
    // Made once on first use and kept for the process, so a password enciphered by any reconnector
    // can be deciphered later.
    static const QByteArray key = GenerateCipherKey();
    return key;
}

void Report(const QString& line) {
    if (TMessageLog* log = MessageLog())
        log->AddLine(line);
}

// Installs on an opened connection what opens it again, once, when it is
// found lost: the same account, its password kept enciphered. The message
// window says what happened either way.
void KeepReconnect(sqldb::Connection& c, const QString& name, const QString& user, const QString& password) {
    // Only the enciphered password is captured; the reconnector deciphers it on each reopen and,
    // for SQLite, registers the program's functions again.
    const QString kept = EncryptPassword(password, ProcessKey());
    c.setReconnector([name, user, kept](sqldb::Connection& lost) {
        if (lost.reopen(user, DecryptPassword(kept, ProcessKey()))) {
            if (lost.isSqlite())
                RegisterSqliteFunctions(lost.database());
            Report(QStringLiteral("Соединение %1 было потеряно и установлено заново").arg(name));
        } else {
            Report(QStringLiteral("Соединение %1 потеряно; установить его заново не удалось: %2")
                       .arg(name, lost.lastError()));
        }
    });
}

// Overwrites the shared settings on each set-up, so LogOnAsZeroUser and the ID SQL copied below
// see the section read last.
void ReadLoginKeys(const sqldb::SectionKeys& s) {
    TConnectionLoginSettings& l = ConnectionLoginSettings();
    l.ZeroUser = s.text(QStringLiteral("MXZeroUser"));
    l.ZeroUserPassword = s.text(QStringLiteral("MXZeroUserPassword"));
    l.SQLGetUserInfo = s.text(QStringLiteral("MXSQLGetUserInfo"));
    l.CipherPassword = s.boolean(QStringLiteral("MxCipherPassword"), false);
    l.SQLGetId = s.text(QStringLiteral("MXSQLGetId"));
    l.SQLUpdateId = s.text(QStringLiteral("MXSQLUpdateId")).trimmed();
}

// A database file that holds the program's users (their password hashes
// and database accounts) is for its owner's eyes only, as connection files
// are.
void warnIfUsersReadableByOthers(sqldb::Connection& c) {
    try {
        // Only databases holding an MX_US table, matched case-insensitively, are checked.
        if (!c.database().tables().contains(QStringLiteral("MX_US"), Qt::CaseInsensitive))
            return;
        WarnIfReadableByOthers(c.params().database,
                               QStringLiteral("Файл базы данных \"%1\" могут читать другие пользователи "
                                              "компьютера, а в нём хранятся данные паролей пользователей. "
                                              "Оставьте право чтения только владельцу (chmod 600)."));
    } catch (...) {
        // a warning that cannot be made does not stop the login
    }
}

} // namespace

TConnectionLoginSettings& ConnectionLoginSettings() {
    static TConnectionLoginSettings settings;
    return settings;
}

const QString& LastConnectionError() { return lastError; }
void SetConnectionErrorSink(std::function<void(const QString&)> sink) { errorSink = std::move(sink); }

int CreateConnection(int driverType, const QString& name, const QString& dataName) {
    QStringList lines, driverLines;
    // Validates the raw name before any file is read; dbExpress also reads the driver parameters
    // named by the section's DriverName key.
    if (!sqldb::isDriverType(driverType) || !IsConnectNameUnique(name) || RegistryName(name).isEmpty())
        return -1;
    ReadConnectionSection(dataName, lines, driverType);
    if (driverType == sqldb::dtDbExpress)
        ReadDbxDriverParams(sqldb::SectionKeys(lines).text(QStringLiteral("DriverName")), driverLines);
    return CreateConnectionFromLines(driverType, name, dataName, lines, driverLines);
}

int CreateConnection(int driverType, const QString& name, const QString& dataName, const ini::IniFile& connectionFile,
                     const ini::IniFile* driversFile) {
    QStringList lines = connectionFile.sectionValues(dataName);
    QStringList driverLines;
    // Without a drivers file dbExpress gets no driver lines; all validation is left to
    // CreateConnectionFromLines.
    if (driverType == sqldb::dtDbExpress && driversFile)
        driverLines = driversFile->sectionValues(sqldb::SectionKeys(lines).text(QStringLiteral("DriverName")));
    return CreateConnectionFromLines(driverType, name, dataName, lines, driverLines);
}

int CreateConnectionFromLines(int driverType, const QString& name, const QString& dataName,
                              const QStringList& sectionLines, const QStringList& driverLines) {
    TDataMd& md = DataMd();
    QString n = RegistryName(name);
    // Uniqueness is checked on the name as RegistryName returns it.
    if (n.isEmpty() || !IsConnectNameUnique(n) || !sqldb::isDriverType(driverType))
        return -1;
    if (!IsSqlIdentifier(n))
        throw EDataError(QStringLiteral("'%1' is not a valid component name").arg(n));
    sqldb::SectionKeys keys(sectionLines);
    // The login keys are stored before the layer settings are read and a slot is found, so a
    // creation that throws or finds no free slot still replaces them.
    ReadLoginKeys(keys);
    // A malformed value (an ADO CommandTimeout) fails the creation here.
    sqldb::LayerSettings settings = sqldb::readLayerSettings(driverType, keys, sqldb::SectionKeys(driverLines));
    int slot = FindFreeSlot(rkConnections);
    if (slot < 0)
        return -1;
    TConnectionEntry& e = md.Connections[slot];
    e.Connection = std::make_shared<sqldb::Connection>(settings.params);
    e.Name = n;
    e.DriverType = quint8(driverType);
    e.DataName = dataName;
    e.Settings = settings;
    e.InTransaction = 0;
    e.AdoCommand = false;
    switch (driverType) {
    case sqldb::dtDbExpress:
        // Slot 0 gets transaction ID 1, slot 5 gets 6.
        e.TransDesc.TransactionID = quint32(slot + 1);
        e.TransDesc.IsolationLevel = 0;
        break;
    case sqldb::dtADS:
        // Character and table types are set only when the section gives them; otherwise the slot
        // keeps its earlier values.
        if (settings.ads.charType)
            e.AdsCharType = *settings.ads.charType;
        if (settings.ads.tableType)
            e.AdsTableType = *settings.ads.tableType;
        e.AdsLockType = settings.ads.lockType;
        break;
    case sqldb::dtADO:
        // ConnectDatabase fills this template with the user name and password on each log-on.
        e.AdoConnectionTemplate = settings.ado.connectionString;
        e.AdoCommand = true;
        break;
    default:
        break;
    }
    e.GetIdSQL = ConnectionLoginSettings().SQLGetId;
    e.UpdateIdSQL = ConnectionLoginSettings().SQLUpdateId;
    return slot;
}

bool ConnectDatabase(int handle, const QString& userName, const QString& password) {
    TDataMd& md = DataMd();
    if (!md.Connections.isLive(handle) || !md.Connections[handle].Connection)
        return true;
    TConnectionEntry& e = md.Connections[handle];
    sqldb::Connection& c = *e.Connection;
    if (c.isOpen())
        return true;
    QString user = userName, pass = password;
    // Only ADO over the QODBC driver is rewritten; the credentials then travel in the connection
    // string, and open receives empty ones.
    if (e.DriverType == sqldb::dtADO && c.params().qtDriver.compare(QLatin1String("QODBC"), Qt::CaseInsensitive) == 0) {
        // The user name and password go into the connection string, quoted
        // so that neither can end its value and add attributes.
        QString filled = e.AdoConnectionTemplate;
        ReplaceMacroText(filled, QStringLiteral("USERNAME"), sqldb::quoteAdoValue(userName));
        ReplaceMacroText(filled, QStringLiteral("PASSWORD"), sqldb::quoteAdoValue(password));
        c.setDatabaseName(sqldb::adoToOdbc(filled));
        user.clear();
        pass.clear();
    }
    if (c.open(user, pass)) {
        lastError.clear();
        // The program's own SQL functions (password checks of the user-info
        // SQL) exist on every SQLite connection it opens.
        if (c.isSqlite()) {
            RegisterSqliteFunctions(c.database());
            warnIfUsersReadableByOthers(c);
        }
        // For ADO over QODBC user and pass are empty here, so a reconnect relies on the
        // credentials already in the database name.
        KeepReconnect(c, e.Name, user, pass);
        return true;
    }
    lastError = c.lastError();
    // Masking runs only for a non-empty password.
    if (!password.isEmpty())
        lastError.replace(password, QStringLiteral("***"));
    if (errorSink)
        errorSink(lastError);
    return false;
}

bool DisconnectDatabase(int handle) {
    if (!IsRegistryHandle(handle))
        return false;
    TConnectionEntry& e = DataMd().Connections[handle];
    if (!e.Connection)
        return false;
    if (e.Connection->isOpen())
        e.Connection->close();
    e.InTransaction = 0;
    // Reports the open state after closing, so false means closed; the transaction counter is
    // reset either way.
    return e.Connection->isOpen();
}

bool LogOnAsZeroUser(int handle) {
    const TConnectionLoginSettings& login = ConnectionLoginSettings();
    // With CipherPassword set, the stored password goes through CipheredPassword first; otherwise
    // it is used as read.
    const QString password = login.CipherPassword ? CipheredPassword(login.ZeroUserPassword, login.ZeroUser, true)
                                                  : login.ZeroUserPassword;
    return ConnectDatabase(handle, login.ZeroUser, password);
}

bool IsDatabaseConnected(int handle) {
    if (!IsRegistryHandle(handle))
        return false;
    TConnectionEntry& e = DataMd().Connections[handle];
    return e.Connection && e.Connection->isOpen();
}

bool FreeConnection(int handle) {
    TDataMd& md = DataMd();
    if (!md.Connections.isLive(handle))
        return false;
    // The transaction is discarded while the connection still exists; DataName and Settings stay
    // in the slot after the reset.
    DiscardTransaction(handle);
    TConnectionEntry& e = md.Connections[handle];
    e.Connection.reset();
    e.AdoCommand = false;
    e.Name.clear();
    e.DriverType = 0;
    return true;
}

int FindConnectionByName(const QString& name) { return DataMd().Connections.find(name); }
bool IsConnectNameUnique(const QString& name) { return FindConnectionByName(name) < 0; }
int GetFreeConnectionArea() { return FindFreeSlot(rkConnections); }

} // namespace tamsel::data
