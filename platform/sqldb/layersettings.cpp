/*
 * Turns one connection section into a LayerSettings record. readLayerSettings dispatches on the
 * driver type to a reader that fills that layer's settings struct. It then derives the Qt driver,
 * database, host, port, read-only flag and isolation into ConnectParams. The section's MX keys are
 * applied last, over whatever was derived. An unknown driver type returns early with only an
 * unavailable message, skipping the overrides.
 */
#include "platform/sqldb/layersettings.h"

#include <algorithm>

#include "base/conversionmessages.h"
#include "platform/sqldb/adostring.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/sqlerror.h"

#include <QFileInfo>

namespace tamsel::sqldb {

namespace {

// Splits a comma list and reports each trimmed item.
template <class F> void forEachItem(const QString& list, F f) {
    // QString::split keeps empty parts, so an empty list yields one empty item that matches no
    // spelling and sets no flag.
    for (const QString& item : list.split(','))
        f(item.trimmed());
}

// Only readOnly and transIsolation are carried into ConnectParams later; exclusive is kept but not
// used for the connection.
BdeSettings readBde(const SectionKeys& s) {
    BdeSettings b;
    b.exclusive = s.boolean(QStringLiteral("Exclusive"), false);
    b.readOnly = s.boolean(QStringLiteral("ReadOnly"), false);
    // A missing key or any value other than the two spellings falls to ReadCommitted, the struct's
    // default.
    QString ti = s.text(QStringLiteral("TransIsolation"));
    if (sameWord(ti, QStringLiteral("tiDirtyRead")))
        b.transIsolation = Isolation::ReadUncommitted;
    else if (sameWord(ti, QStringLiteral("tiRepeatableRead")))
        b.transIsolation = Isolation::RepeatableRead;
    else
        b.transIsolation = Isolation::ReadCommitted;
    return b;
}

AdsSettings readAds(const SectionKeys& s) {
    AdsSettings a;
    a.storedProcedureConnection = s.boolean(QStringLiteral("StoredProcedureConnection"), false);
    a.middleTierConnection = s.boolean(QStringLiteral("MiddleTierConnection"), false);
    // The default list names all three server types, so a section without the key gets 1|2|4 = 7.
    forEachItem(s.enumerated(QStringLiteral("AdsServerTypes"),
                             QStringLiteral("stADS_LOCAL,stADS_REMOTE,stADS_AIS")),
                [&](const QString& item) {
                    if (sameWord(item, QStringLiteral("stADS_LOCAL")))
                        a.serverTypes |= AdsSettings::Local;
                    else if (sameWord(item, QStringLiteral("stADS_REMOTE")))
                        a.serverTypes |= AdsSettings::Remote;
                    else if (sameWord(item, QStringLiteral("stADS_AIS")))
                        a.serverTypes |= AdsSettings::Internet;
                });
    a.connectionPath = s.text(QStringLiteral("ConnectionPath"));
    a.readOnly = s.boolean(QStringLiteral("ReadOnly"), false);
    QString ct = s.enumerated(QStringLiteral("DefaultCharType"), QStringLiteral("ANSI"));
    if (sameWord(ct, QStringLiteral("ANSI")))
        a.charType = 0;
    else if (sameWord(ct, QStringLiteral("OEM")))
        a.charType = 1;
    QString tt = s.enumerated(QStringLiteral("DefaultTableType"), QStringLiteral("TTADSADT"));
    if (sameWord(tt, QStringLiteral("TTADSADT")))
        a.tableType = 2;
    else if (sameWord(tt, QStringLiteral("TTADSCDX")))
        a.tableType = 0;
    else if (sameWord(tt, QStringLiteral("TTADSNTX")))
        a.tableType = 1;
    QString lt = s.enumerated(QStringLiteral("ADSLockType"), QStringLiteral("Compatible"));
    // Every value but Proprietary, including unknown spellings, gives 1.
    a.lockType = sameWord(lt, QStringLiteral("Proprietary")) ? 0 : 1;
    return a;
}

// Only two spellings map to a level; ilUnchanged and anything unrecognised leave the session's
// isolation alone.
Isolation oracleIsolation(const QString& v) {
    if (sameWord(v, QStringLiteral("ilReadCommitted")))
        return Isolation::ReadCommitted;
    if (sameWord(v, QStringLiteral("ilSerializable")))
        return Isolation::Serializable;
    return Isolation::Unchanged;
}

// Of these settings, only logonDatabase and isolation reach ConnectParams.
OracleSettings readOracle(const SectionKeys& s) {
    OracleSettings o;
    // The default list names both options, giving Implicit|UniqueServer = 3.
    forEachItem(s.enumerated(QStringLiteral("MTSOptions"), QStringLiteral("moImplicit,moUniqueServer")),
                [&](const QString& item) {
                    if (sameWord(item, QStringLiteral("moImplicit")))
                        o.mtsOptions |= OracleSettings::Implicit;
                    else if (sameWord(item, QStringLiteral("moUniqueServer")))
                        o.mtsOptions |= OracleSettings::UniqueServer;
                });
    // Trimmed so that splitLogonDatabase does not carry spaces into host or database.
    o.logonDatabase = s.text(QStringLiteral("LogonDataBase")).trimmed();
    QString ca = s.enumerated(QStringLiteral("ConnectAs"), QStringLiteral("caNormal"));
    if (sameWord(ca, QStringLiteral("caSYSDBA")))
        o.connectAs = OracleSettings::ConnectAs::SysDba;
    else if (sameWord(ca, QStringLiteral("caSYSOPER")))
        o.connectAs = OracleSettings::ConnectAs::SysOper;
    // The key is spelled so in the connection files.
    o.isolation = oracleIsolation(s.enumerated(QStringLiteral("IsolationLever"), QStringLiteral("ilUnchanged")));
    // Any value but nvNull, including a missing key, keeps Unassigned.
    if (sameWord(s.enumerated(QStringLiteral("NulValue"), QStringLiteral("nvUnAssigned")), QStringLiteral("nvNull")))
        o.nullValue = OracleSettings::NullValue::Null;
    QString goal = s.enumerated(QStringLiteral("OptimizerGoal"), QStringLiteral("ogUnchanged"));
    // The stored goal takes the list's spelling, not the section's; an unmatched value leaves it
    // empty (unchanged).
    for (const char* g : {"ogAllRows", "ogChoose", "ogFirstRows", "ogRule"})
        if (sameWord(goal, QLatin1String(g)))
            o.optimizerGoal = QLatin1String(g);
    QString pool = s.enumerated(QStringLiteral("Pooling"), QStringLiteral("spNone"));
    // Unrecognised pool values fall through to "none".
    o.pooling = sameWord(pool, QStringLiteral("spMTS"))        ? QStringLiteral("MTS")
                : sameWord(pool, QStringLiteral("spInternal")) ? QStringLiteral("internal")
                                                                : QStringLiteral("none");
    o.convertCRLF = s.boolean(QStringLiteral("Pref_ConvertCRLF"), true);
    o.floatPrecision = s.integer(QStringLiteral("Pref_FloatPrecision"), 0);
    o.integerPrecision = s.integer(QStringLiteral("Pref_IntegerPrecision"), 0);
    o.maxStringFieldSize = s.integer(QStringLiteral("Pref_MaxStringFieldSize"), 0);
    // The one precision whose default is -1 rather than 0.
    o.smallIntPrecision = s.integer(QStringLiteral("Pref_SmallIntPrecision"), -1);
    o.nullLOBIsEmpty = s.boolean(QStringLiteral("Pref_NullLOBIsEmpty"), false);
    o.trimStringFields = s.boolean(QStringLiteral("Pref_TrimStringFields"), true);
    o.useOCI7 = s.boolean(QStringLiteral("Pref_UseOCI7"), false);
    o.zeroDateIsNull = s.boolean(QStringLiteral("Pref_ZeroDateIsNull"), true);
    o.threadSafe = s.boolean(QStringLiteral("ThreadSafe"), false);
    return o;
}

// Keys are matched line by line rather than looked up, so a repeated key overwrites the earlier
// one, and keys not listed are skipped; a missing key keeps the struct default (commandTimeout 30,
// asyncConnect true).
AdoSettings readAdo(const SectionKeys& s) {
    static const char* const levels[] = {"ilUnspecified", "ilChaos", "ilReadUncommitted",
                                         "ilBrowse", "ilCursorStability", "ilReadCommitted",
                                         "ilRepeatableRead", "ilSerializable", "ilIsolated"};
    static const char* const modes[] = {"cmUnknown", "cmRead", "cmWrite", "cmShareDenyRead",
                                        "cmShareExclusive", "cmShareDenyNone"};
    AdoSettings a;
    for (const QString& line : s.lines()) {
        auto [key, value] = SectionKeys::split(line);
        if (sameWord(key, QStringLiteral("Attributes"))) {
            // Upper-cased before the substring tests, so "xaCommitRetaining,xaAbortRetaining" in
            // any case sets both flags; each Attributes line resets both.
            QString v = value.toUpper();
            a.commitRetaining = v.contains(QLatin1String("XACOMMITRETAINING"));
            a.abortRetaining = v.contains(QLatin1String("XAABORTRETAINING"));
        } else if (sameWord(key, QStringLiteral("CommandTimeout"))) {
            bool ok = false;
            // An empty or non-integer value such as "30s" leaves ok false and throws.
            a.commandTimeout = value.toInt(&ok);
            if (!ok)
                throw SqlError(base::NotAValueMessage(value, base::TValueKind::Integer));
        } else if (sameWord(key, QStringLiteral("ConnectionString"))) {
            a.connectionString = value;
        } else if (sameWord(key, QStringLiteral("ConnectOptions"))) {
            // Any value but coConnectUnspecified, for example coAsyncConnect, counts as
            // asynchronous.
            a.asyncConnect = !sameWord(value, QStringLiteral("coConnectUnspecified"));
        } else if (sameWord(key, QStringLiteral("CursorLocation"))) {
            a.serverCursor = sameWord(value, QStringLiteral("clUseServer"));
        } else if (sameWord(key, QStringLiteral("DefaultDataBase"))) {
            a.defaultDatabase = value;
        } else if (sameWord(key, QStringLiteral("IsolationLevel"))) {
            // Reset first so that an unmatched value ends as ilUnspecified; a match stores the
            // list's spelling, which adoIsolation compares exactly.
            a.isolationLevel = QStringLiteral("ilUnspecified");
            for (const char* l : levels)
                if (sameWord(value, QLatin1String(l)))
                    a.isolationLevel = QLatin1String(l);
        } else if (sameWord(key, QStringLiteral("KeepConnection"))) {
            // A one-line SectionKeys reuses boolean()'s reading of the value instead of parsing it
            // here.
            a.keepConnection = SectionKeys({QStringLiteral("k=") + value}).boolean(QStringLiteral("k"), false);
        } else if (sameWord(key, QStringLiteral("Mode"))) {
            a.mode = QStringLiteral("cmUnknown");
            for (const char* m : modes)
                if (sameWord(value, QLatin1String(m)))
                    a.mode = QLatin1String(m);
        } else if (sameWord(key, QStringLiteral("Provider"))) {
            a.provider = value;
        }
    }
    return a;
}

// "host[:port]/database"; without "/" the whole value is the database.
void splitLogonDatabase(const QString& logon, ConnectParams& params) {
    // Only the first slash splits; for "db1:5433/sales", host is "db1", port 5433 and database
    // "sales".
    int slash = logon.indexOf('/');
    if (slash < 0) {
        params.database = logon;
        return;
    }
    QString server = logon.left(slash);
    params.database = logon.mid(slash + 1);
    // The last colon splits, so "a:b:5432" keeps host "a:b"; a non-numeric port still has its
    // ":..." cut off but leaves params.port as it was.
    int colon = server.lastIndexOf(':');
    if (colon >= 0) {
        bool ok = false;
        int port = server.mid(colon + 1).toInt(&ok);
        if (ok)
            params.port = port;
        server = server.left(colon);
    }
    params.host = server;
}

// Exact comparisons suffice because readAdo stores only spellings from its list; ilUnspecified and
// a missing level give Unchanged.
Isolation adoIsolation(const QString& level) {
    if (level == QLatin1String("ilReadUncommitted") || level == QLatin1String("ilBrowse") ||
        level == QLatin1String("ilChaos"))
        return Isolation::ReadUncommitted;
    if (level == QLatin1String("ilReadCommitted") || level == QLatin1String("ilCursorStability"))
        return Isolation::ReadCommitted;
    if (level == QLatin1String("ilRepeatableRead"))
        return Isolation::RepeatableRead;
    if (level == QLatin1String("ilSerializable") || level == QLatin1String("ilIsolated"))
        return Isolation::Serializable;
    return Isolation::Unchanged;
}

} // namespace

QString qtDriverForDbx(const QString& driverName, const SectionKeys& dbxDriver) {
    // The drivers section's MXQtDriver wins over the name.
    QString explicitDriver = dbxDriver.text(QStringLiteral("MXQtDriver"));
    if (!explicitDriver.isEmpty())
        return explicitDriver;
    // Tested in order on the upper-cased name, so a name holding both SQLITE and ODBC gives
    // QSQLITE; "PG" must be the whole name.
    QString n = driverName.trimmed().toUpper();
    if (n.contains(QLatin1String("SQLITE")))
        return QStringLiteral("QSQLITE");
    if (n.contains(QLatin1String("POSTGRES")) || n.contains(QLatin1String("PGSQL")) || n == QLatin1String("PG"))
        return QStringLiteral("QPSQL");
    if (n.contains(QLatin1String("ODBC")))
        return QStringLiteral("QODBC");
    // An empty result makes readLayerSettings mark the section unavailable.
    return {};
}

LayerSettings readLayerSettings(int driverType, const SectionKeys& s, const SectionKeys& dbxDriver) {
    LayerSettings ls;
    ls.driverType = driverType;
    ConnectParams& params = ls.params;
    switch (driverType) {
    case dtBDE:
        ls.bde = readBde(s);
        params.qtDriver = QStringLiteral("QSQLITE");
        // DATABASE NAME is preferred, with PATH as the fallback when it is empty or missing.
        params.database = s.text(QStringLiteral("DATABASE NAME"));
        if (params.database.isEmpty())
            params.database = s.text(QStringLiteral("PATH"));
        params.readOnly = ls.bde.readOnly;
        params.isolation = ls.bde.transIsolation;
        break;
    case dtDbExpress:
        ls.dbx.driverName = s.text(QStringLiteral("DriverName"));
        ls.dbx.getDriverFunc = dbxDriver.text(QStringLiteral("GetDriverFunc"));
        ls.dbx.vendorLib = dbxDriver.text(QStringLiteral("VendorLib"));
        ls.dbx.libraryName = dbxDriver.text(QStringLiteral("LibraryName"));
        params.qtDriver = qtDriverForDbx(ls.dbx.driverName, dbxDriver);
        if (params.qtDriver.isEmpty())
            params.unavailable = QStringLiteral("dbExpress driver \"%1\" has no database driver here (set MXQtDriver)")
                                   .arg(ls.dbx.driverName);
        params.database = s.text(QStringLiteral("Database"));
        params.host = s.text(QStringLiteral("HostName"));
        break;
    case dtADS:
        ls.ads = readAds(s);
        params.qtDriver = QStringLiteral("QSQLITE");
        params.database = ls.ads.connectionPath;
        params.readOnly = ls.ads.readOnly;
        // Advantage paths often name a folder of table files; here the
        // path must name the database file.
        if (!params.database.isEmpty() && QFileInfo(params.database).isDir())
            params.unavailable = QStringLiteral("ConnectionPath \"%1\" is a folder; it must name a database file")
                                   .arg(params.database);
        break;
    case dtDOA:
        ls.oracle = readOracle(s);
        params.qtDriver = QStringLiteral("QPSQL");
        // Host, port and database come from LogonDataBase; for a value without "/", host and port
        // stay unset.
        splitLogonDatabase(ls.oracle.logonDatabase, params);
        params.isolation = ls.oracle.isolation;
        break;
    case dtADO: {
        ls.ado = readAdo(s);
        QString provider = ls.ado.provider;
        // An explicit Provider key takes precedence over the Provider attribute inside
        // ConnectionString.
        if (provider.isEmpty())
            provider = adoAttribute(parseAdoString(ls.ado.connectionString), QStringLiteral("Provider"));
        params.isolation = adoIsolation(ls.ado.isolationLevel);
        // Only an ODBC provider gets a driver; otherwise qtDriver stays empty and opening fails
        // with the message.
        if (isOdbcProvider(provider))
            params.qtDriver = QStringLiteral("QODBC");
        else
            params.unavailable = QStringLiteral("ADO provider \"%1\" is not available here (set MXQtDriver)").arg(provider);
        break;
    }
    default:
        // Returning here skips the MX overrides, so no section key can make an unknown type
        // usable.
        params.unavailable = QStringLiteral("Unknown driver type %1").arg(driverType);
        return ls;
    }
    // Overrides, whatever the layer derived.
    if (s.has(QStringLiteral("MXQtDriver"))) {
        params.qtDriver = s.text(QStringLiteral("MXQtDriver"));
        params.unavailable.clear();
    }
    if (s.has(QStringLiteral("MXQtDatabase")))
        params.database = s.text(QStringLiteral("MXQtDatabase"));
    if (s.has(QStringLiteral("MXQtHost")))
        params.host = s.text(QStringLiteral("MXQtHost"));
    if (s.has(QStringLiteral("MXQtPort")))
        params.port = s.integer(QStringLiteral("MXQtPort"), params.port);
    if (s.has(QStringLiteral("MXQtOptions")))
        params.options = s.text(QStringLiteral("MXQtOptions"));
    // Negative timeouts clamp to 0, so -5 means no limit.
    params.statementTimeout = std::max(0, s.integer(QStringLiteral("MXStatementTimeout"), 0));
    return ls;
}

} // namespace tamsel::sqldb
