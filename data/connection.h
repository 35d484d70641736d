// Connections: named slots of the connection registry, each holding one
// database connection set up from a section of its layer's connection file.
//
// Set-up reads the section's keys the way the layer reads them
// (platform/sqldb/layersettings.h) and leaves the six login keys of the
// section in ConnectionLoginSettings, overwritten by every set-up. Logging on
// keeps a failure's message, without the password, in
// LastConnectionError() and hands it to the installed error sink (the
// message window). ADO user names and passwords are quoted before they are
// put into the connection string, so neither can add attributes.
#pragma once

#include "platform/ini/inifile.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tamsel::data {

struct TConnectionLoginSettings {
    QString ZeroUser;
    QString ZeroUserPassword;
    QString SQLGetUserInfo;
    bool CipherPassword = false;
    QString SQLGetId;
    QString SQLUpdateId; // trimmed
};
TConnectionLoginSettings& ConnectionLoginSettings();

// Creates a connection from the section dataName of the driver type's
// connection file (ReadConnectionSection; dbExpress also reads its drivers
// file). -1 for a duplicate or empty name, an unknown driver type or a full
// table. A name that is no identifier raises before anything is created.
int CreateConnection(int driverType, const QString& name, const QString& dataName);
// The same from a connection file and drivers file given directly.
int CreateConnection(int driverType, const QString& name, const QString& dataName, const ini::IniFile& connectionFile,
                     const ini::IniFile* driversFile = nullptr);
// The same from the section's lines.
int CreateConnectionFromLines(int driverType, const QString& name, const QString& dataName,
                              const QStringList& sectionLines, const QStringList& driverLines = {});

// True unless logging on failed; an already open connection or an empty slot
// gives True without doing anything.
bool ConnectDatabase(int handle, const QString& userName, const QString& password);
// Logs the connection on with the default account of the section it was
// just set up from (MXZeroUser and MXZeroUserPassword, the password
// deciphered when the section says MxCipherPassword=True): the account the
// program uses before anyone has logged in. Reads ConnectionLoginSettings,
// so it belongs right after the set-up. False when logging on failed.
bool LogOnAsZeroUser(int handle);
// The connected state after the attempt (True: still connected).
bool DisconnectDatabase(int handle);
bool IsDatabaseConnected(int handle);
// Rolls back, frees the connection and empties the slot; SQL objects made
// on it raise from then on. False for a bad handle or an empty slot.
bool FreeConnection(int handle);
int FindConnectionByName(const QString& name);
bool IsConnectNameUnique(const QString& name);
int GetFreeConnectionArea();

// The message of the last failed log-on (no password in it).
const QString& LastConnectionError();
// Where failed log-ons are reported besides (the message window).
void SetConnectionErrorSink(std::function<void(const QString&)> sink);

} // namespace tamsel::data
