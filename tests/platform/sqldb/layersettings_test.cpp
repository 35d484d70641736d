// How each layer's connection section maps onto a Qt driver and database,
// and the keys each layer reads with their defaults.
#include "platform/sqldb/adostring.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/layersettings.h"
#include "platform/sqldb/sqlerror.h"

#include <gtest/gtest.h>

using namespace tamsel::sqldb;

namespace {

// Wraps the section lines and the optional driver section into SectionKeys. The driver section is
// empty unless given.
LayerSettings read(int type, const QStringList& lines, const QStringList& driver = {}) {
    return readLayerSettings(type, SectionKeys(lines), SectionKeys(driver));
}

} // namespace

TEST(SqldbLayerMapping, EachLayerPicksItsDriverAndDatabase) {
    struct Case {
        int type;
        QStringList lines;
        QStringList driver;
        const char* qtDriver;
        const char* database;
        const char* host;
        // -1 stands for no port.
        int port;
    };
    // The cases show that DATABASE NAME wins over PATH, MXQt keys override driver, host and port,
    // a driver-section MXQtDriver overrides the layer's own, LogonDatabase splits as
    // host[:port]/database, and the MSDASQL provider matches in any case.
    const Case cases[] = {
        {dtBDE, {"DATABASE NAME=/tmp/a.db", "PATH=/tmp/b.db"}, {}, "QSQLITE", "/tmp/a.db", "", -1},
        {dtBDE, {"PATH=/tmp/b.db"}, {}, "QSQLITE", "/tmp/b.db", "", -1},
        {dtBDE, {"PATH=/tmp/b.db", "MXQtDriver=QPSQL", "MXQtHost=db1", "MXQtPort=5433"}, {}, "QPSQL", "/tmp/b.db", "db1", 5433},
        {dtDbExpress, {"DriverName=SQLite", "Database=/tmp/x.db", "HostName=h"}, {}, "QSQLITE", "/tmp/x.db", "h", -1},
        {dtDbExpress, {"DriverName=Oracle", "Database=orcl"}, {"MXQtDriver=QPSQL"}, "QPSQL", "orcl", "", -1},
        {dtADS, {"ConnectionPath=/data/ads.db"}, {}, "QSQLITE", "/data/ads.db", "", -1},
        {dtDOA, {"LogonDatabase=pg.local:6543/sales"}, {}, "QPSQL", "sales", "pg.local", 6543},
        {dtDOA, {"LogonDatabase=pg.local/sales"}, {}, "QPSQL", "sales", "pg.local", -1},
        {dtDOA, {"LogonDatabase=sales", "MXQtDatabase=other"}, {}, "QPSQL", "other", "", -1},
        {dtADO, {"ConnectionString=Provider=MSDASQL.1;Data Source=x"}, {}, "QODBC", "", "", -1},
        {dtADO, {"Provider=msdasql", "ConnectionString=DSN=x"}, {}, "QODBC", "", "", -1},
    };
    for (const Case& c : cases) {
        LayerSettings ls = read(c.type, c.lines, c.driver);
        SCOPED_TRACE(c.lines.join(';').toStdString());
        // An empty unavailable text means the layer can run here.
        EXPECT_TRUE(ls.params.unavailable.isEmpty()) << ls.params.unavailable.toStdString();
        EXPECT_EQ(ls.params.qtDriver, QString(c.qtDriver));
        EXPECT_EQ(ls.params.database, QString(c.database));
        EXPECT_EQ(ls.params.host, QString(c.host));
        EXPECT_EQ(ls.params.port, c.port);
    }
}

TEST(SqldbLayerMapping, LayersThatCannotRunHereSaySo) {
    EXPECT_FALSE(read(dtADO, {"ConnectionString=Provider=SQLOLEDB;Data Source=x"}).params.unavailable.isEmpty());
    EXPECT_FALSE(read(dtDbExpress, {"DriverName=Interbase"}).params.unavailable.isEmpty());
    EXPECT_FALSE(read(9, {}).params.unavailable.isEmpty());
    // A ConnectionPath that names a folder is refused, with a reason mentioning the folder.
    EXPECT_TRUE(read(dtADS, {"ConnectionPath=/tmp"}).params.unavailable.contains("folder"));
    // MXQtDriver makes any of them runnable.
    EXPECT_TRUE(read(dtADO, {"Provider=SQLOLEDB", "MXQtDriver=QSQLITE"}).params.unavailable.isEmpty());
}

TEST(SqldbLayerMapping, AdvantageKeysAndDefaults) {
    // An empty ADS section yields table type 2, char type 0, lock type 1 and all three server
    // types.
    LayerSettings d = read(dtADS, {});
    EXPECT_EQ(d.ads.tableType, std::optional<std::uint8_t>(2));
    EXPECT_EQ(d.ads.charType, std::optional<std::uint8_t>(0));
    EXPECT_EQ(d.ads.lockType, 1);
    EXPECT_EQ(d.ads.serverTypes, unsigned(AdsSettings::Local | AdsSettings::Remote | AdsSettings::Internet));
    // Values are trimmed, so " proprietary " gives lock type 0. ttAdsNtx and OEM both map to 1,
    // and the unknown bogus entry in the server list is dropped, leaving only Remote.
    LayerSettings s = read(dtADS, {"ADSLockType= proprietary ", "DefaultTableType=ttAdsNtx", "DefaultCharType=OEM",
                                   "AdsServerTypes=stADS_REMOTE, bogus"});
    EXPECT_EQ(s.ads.lockType, 0);
    EXPECT_EQ(s.ads.tableType, std::optional<std::uint8_t>(1));
    EXPECT_EQ(s.ads.charType, std::optional<std::uint8_t>(1));
    EXPECT_EQ(s.ads.serverTypes, unsigned(AdsSettings::Remote));
    // Unknown spellings leave the slot's bytes unchanged.
    LayerSettings u = read(dtADS, {"DefaultTableType=foo", "DefaultCharType=bar", "ADSLockType=baz"});
    EXPECT_FALSE(u.ads.tableType.has_value());
    EXPECT_FALSE(u.ads.charType.has_value());
    // An unknown lock spelling leaves the default of 1.
    EXPECT_EQ(u.ads.lockType, 1);
}

TEST(SqldbLayerMapping, OracleAndBdeKeys) {
    // The key is spelt IsolationLever and still sets the Serializable isolation. The other keys
    // show the defaults: both MTS options set, precision -1 for the unparsable x, and trimming on.
    LayerSettings o = read(dtDOA, {"ConnectAs=casysdba", "IsolationLever=ilSerializable", "Pref_SmallIntPrecision=x"});
    EXPECT_EQ(o.oracle.connectAs, OracleSettings::ConnectAs::SysDba);
    EXPECT_EQ(o.oracle.mtsOptions, unsigned(OracleSettings::Implicit | OracleSettings::UniqueServer));
    EXPECT_EQ(o.params.isolation, Isolation::Serializable);
    EXPECT_EQ(o.oracle.smallIntPrecision, -1);
    EXPECT_TRUE(o.oracle.trimStringFields);
    LayerSettings b = read(dtBDE, {"TransIsolation=tiRepeatableRead", "ReadOnly= true "});
    EXPECT_EQ(b.bde.transIsolation, Isolation::RepeatableRead);
    EXPECT_TRUE(b.params.readOnly);
    // An unknown TransIsolation falls back to ReadCommitted.
    EXPECT_EQ(read(dtBDE, {"TransIsolation=nonsense"}).bde.transIsolation, Isolation::ReadCommitted);
}

TEST(SqldbLayerMapping, AdoCommandTimeoutMustBeAnInteger) {
    EXPECT_EQ(read(dtADO, {"CommandTimeout=15"}).ado.commandTimeout, 15);
    // A CommandTimeout that is not an integer throws instead of falling back to a default.
    EXPECT_THROW(read(dtADO, {"CommandTimeout=abc"}), SqlError);
}

TEST(SqldbAdoString, QuotedValuesStayWholeInTheOdbcForm) {
    QString user = quoteAdoValue("bob");
    QString pass = quoteAdoValue("p;w\"d=1");
    QString ado = "Provider=MSDASQL;Data Source=sales;User ID=" + user + ";Password=" + pass;
    // The quoted password with ';', '"' and '=' stays one attribute, so the string parses to four.
    // The lookup of "password" matches the key "Password".
    Attributes a = parseAdoString(ado);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(adoAttribute(a, "password"), "p;w\"d=1");
    // Provider is dropped and the keys become DSN, UID and PWD. The password is braced in the ODBC
    // form.
    EXPECT_EQ(adoToOdbc(ado), "DSN=sales;UID=bob;PWD={p;w\"d=1}");
    EXPECT_EQ(adoToOdbc("Provider=MSDASQL;Extended Properties=\"DSN=x;UID=u\""), "DSN=x;UID=u");
    // A '}' inside a braced value is doubled, so a}b becomes {a}}b}.
    EXPECT_EQ(adoToOdbc("Password=a}b;"), "PWD={a}}b}");
}
