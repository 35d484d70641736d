// What each layer's connection section selects.
//
// Every layer reads its own keys with its own defaults and spellings; this
// module turns a section into one LayerSettings record and, from it, the Qt
// SQL driver and database that stand in for the layer here (ConnectParams).
// Settings that no Qt driver can honour (Advantage server types, Oracle
// optimizer goals, ADO cursor locations, ...) are still read and kept, so a
// section reads the same here as it did for its own layer.
//
// Any section may carry MXQtDriver, MXQtDatabase, MXQtHost, MXQtPort and
// MXQtOptions, which override what the layer's keys derive, and
// MXStatementTimeout, the seconds a statement may run on PostgreSQL before
// the server cancels it (0 or missing: no limit).
#pragma once

#include "platform/sqldb/sectionkeys.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tamsel::sqldb {

enum class Isolation { Unchanged, ReadUncommitted, ReadCommitted, RepeatableRead, Serializable };

struct BdeSettings {
    bool exclusive = false;
    bool readOnly = false;
    Isolation transIsolation = Isolation::ReadCommitted;
};

struct DbxSettings {
    QString driverName;
    QString getDriverFunc, vendorLib, libraryName; // from the drivers-file section
};

struct AdsSettings {
    enum ServerType : unsigned { Local = 1, Remote = 2, Internet = 4 };
    bool storedProcedureConnection = false;
    bool middleTierConnection = false;
    unsigned serverTypes = 0;
    QString connectionPath;
    bool readOnly = false;
    // Unset when the value is not one of the spellings: the connection slot
    // then keeps the byte it had.
    std::optional<std::uint8_t> charType;  // 0 ANSI, 1 OEM
    std::optional<std::uint8_t> tableType; // 0 CDX, 1 NTX, 2 ADT
    std::uint8_t lockType = 1;             // 0 proprietary, 1 compatible
};

struct OracleSettings {
    enum Mts : unsigned { Implicit = 1, UniqueServer = 2 };
    enum class ConnectAs { Normal, SysDba, SysOper };
    enum class NullValue { Unassigned, Null };
    bool rollbackOnDisconnect = true;
    unsigned mtsOptions = 0;
    QString logonDatabase;
    ConnectAs connectAs = ConnectAs::Normal;
    Isolation isolation = Isolation::Unchanged;
    NullValue nullValue = NullValue::Unassigned;
    QString optimizerGoal; // empty: unchanged
    QString pooling;       // "none", "MTS" or "internal"
    bool convertCRLF = true;
    int floatPrecision = 0;
    int integerPrecision = 0;
    int maxStringFieldSize = 0;
    int smallIntPrecision = -1;
    bool nullLOBIsEmpty = false;
    bool trimStringFields = true;
    bool useOCI7 = false;
    bool zeroDateIsNull = true;
    bool threadSafe = false;
};

struct AdoSettings {
    bool commitRetaining = false;
    bool abortRetaining = false;
    int commandTimeout = 30;
    QString connectionString;
    bool asyncConnect = true;
    bool serverCursor = false;
    QString defaultDatabase;
    QString isolationLevel = QStringLiteral("ilUnspecified");
    bool keepConnection = false;
    QString mode = QStringLiteral("cmUnknown");
    QString provider;
};

// The Qt side of a connection: which driver, which database.
struct ConnectParams {
    QString qtDriver;   // QSQLITE, QPSQL, QODBC, ...
    QString database;
    QString host;
    int port = -1;
    QString options;    // QSqlDatabase::setConnectOptions (the section's; see EffectiveConnectOptions)
    bool readOnly = false;
    int statementTimeout = 0; // seconds; 0 = no limit
    Isolation isolation = Isolation::Unchanged;
    // Not empty when the section cannot run here; opening then fails with it.
    QString unavailable;
};

struct LayerSettings {
    int driverType = 0;
    BdeSettings bde;
    DbxSettings dbx;
    AdsSettings ads;
    OracleSettings oracle;
    AdoSettings ado;
    ConnectParams params;
};

// Reads the section of a layer. dbxDriver is the drivers-file section named
// by the section's DriverName (dbExpress only). A malformed ADO
// CommandTimeout throws SqlError, as the layer's own conversion does.
LayerSettings readLayerSettings(int driverType, const SectionKeys& section,
                                const SectionKeys& dbxDriver = SectionKeys());

// The Qt driver for a dbExpress driver: the drivers section's MXQtDriver, or
// one derived from the driver's name; empty when none fits.
QString qtDriverForDbx(const QString& driverName, const SectionKeys& dbxDriver);

} // namespace tamsel::sqldb
